// Text files "in the default code page": read by BOM, else valid UTF-8, else Windows-1252;
// written as UTF-8 without BOM. Failures raise EkzException with a German message.
#pragma once

#include "Common/commonexport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kz {

class ZT_COMMON_EXPORT TkzTextCodec
{
public:
    // BOM (UTF-8, UTF-16 LE/BE), else valid UTF-8, else Windows-1252.
    static QString Decode(const QByteArray &mBytes);
    static bool IsValidUtf8(const QByteArray &mBytes);
    static QString FromCp1252(const QByteArray &mBytes);
    // Characters Windows-1252 lacks become "?"; mLossless tells whether any did.
    static QByteArray ToCp1252(const QString &mText, bool *mLossless = nullptr);
};

class ZT_COMMON_EXPORT TkzTextFile
{
public:
    // "Fehler beim Laden der Datei: <name>" when the file cannot be read.
    static QString ReadAll(const QString &mFilename);
    // Lines split at CR LF, LF or CR; a final line break adds no empty line.
    static QStringList ReadLines(const QString &mFilename);
    // "Fehler beim Speichern der Datei: <name>" when the file cannot be written.
    static void WriteAll(const QString &mFilename, const QString &mText);
    // Every line followed by CR LF.
    static void WriteLines(const QString &mFilename, const QStringList &mLines);
    // Splits a text into lines as ReadLines does.
    static QStringList SplitLines(const QString &mText);
};

} // namespace kz
