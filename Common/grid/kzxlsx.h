// Writes a grid's rows into an XLSX file: typed cells, a bold caption row, bold group rows.
// Rows stream into the file (constant memory), so large grids need no copy of the sheet.
#pragma once

#include "Common/commonexport.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

namespace kz {

class ZT_COMMON_EXPORT TkzXlsxWriter
{
public:
    // mFileName gets the extension "xlsx" (an other extension is replaced).
    explicit TkzXlsxWriter(const QString &mFileName, const QString &mSheetName = QStringLiteral("Daten"));
    ~TkzXlsxWriter();

    QString FileName() const { return FFileName; }
    void Header(const QStringList &mCaptions, const QVector<int> &mWidthsPx = {});
    void Row(const QVector<QVariant> &mValues);
    void GroupRow(const QString &mLabel, int mLevel);
    // Writes the file; raises EkzException (German message) when it cannot be written.
    void Close();

    static QString WithXlsxExtension(const QString &mFileName);

private:
    struct Impl;
    std::unique_ptr<Impl> F;
    QString FFileName;
};

} // namespace kz
