// SQL statements kept in text files: finds "<name>[.sql]" and replaces placeholders.
// Search: an absolute name is used as it is; a relative name (".sql" appended unless it
// ends so) is looked up in the start folder, the program folder, then <program>/SQL
// (folder names matched case-insensitively). Not found: "Fehler beim Laden der Datei: <name>".
// Encoding: BOM, else UTF-8 when valid, else Windows-1252; every line ends with CR LF.
// Placeholders of the form "#name#" may also become named binds (":name", the value kept in
// Params()); one left in the text is refused by CheckReplaced, since MySQL would read the
// rest of its line as a comment.
#pragma once

#include "Common/commonexport.h"

#include "Common/dbconn/kzconnection.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <memory>

namespace kz {

class IkzSqlStr;
using IkzSqlStrPtr = std::shared_ptr<IkzSqlStr>;

class ZT_COMMON_EXPORT IkzSqlStr
{
public:
    virtual ~IkzSqlStr() = default;
    virtual QString AsString() const = 0;
    virtual IkzSqlStrPtr LoadFromFile(const QString &mFileName) = 0;
    // Plain text, case-insensitive, one pass: for integers, program dates and constants only.
    virtual IkzSqlStrPtr Param(const QString &mPlaceholder, const QString &mValue) = 0;
    virtual IkzSqlStrPtr Param(const QString &mPlaceholder, int mValue) = 0;
    virtual IkzSqlStrPtr Param(const QString &mPlaceholder, qint64 mValue) = 0;
    // A text value as an SQL literal quoted by the connection's driver (MySQL escapes
    // backslashes too). Without a connection single quotes are doubled, and a value holding
    // a backslash raises (it cannot be quoted safely for every server).
    virtual IkzSqlStrPtr ParamQuoted(const QString &mPlaceholder, const QString &mValue,
                                     const TkzConnectionPtr &mConnection = {}) = 0;
    // Every mPlaceholder outside quotes and comments (no case) becomes the bind ":<name>",
    // name = the placeholder without its "#" marks; the value goes to Params(). Raises when
    // the name is no SQL name or the placeholder stands inside a quoted text.
    virtual IkzSqlStrPtr ParamBind(const QString &mPlaceholder, const QVariant &mValue) = 0;
    virtual QVariantMap Params() const = 0;
    // The "#name#" placeholders still in the text outside quotes and comments, in order.
    virtual QStringList Unreplaced() const = 0;
    // Raises "Im SQL-Text ist der Platzhalter #x# nicht ersetzt." when one is left.
    virtual IkzSqlStrPtr CheckReplaced() = 0;
    // A relative folder is taken below the program folder; an absolute one as it is.
    virtual IkzSqlStrPtr StartDir(const QString &mFolder) = 0;
    virtual IkzSqlStrPtr ToCodeSite(const QString &mCaption) = 0;
    virtual QString StartFolder() const = 0;
};

IkzSqlStrPtr kzSqlStr(const QString &mFileName = QString());

// One MySQL identifier in backticks, inner backticks doubled (Qt's escaping leaves them as
// they are). Raises for an empty name, a NUL character or more than 64 characters.
ZT_COMMON_EXPORT QString kzSqlIdentMySQL(const QString &mName);

// The program folder used for the search (the path helper's AppDir unless set here, e.g. by tests).
QString kzSqlProgramFolder();
void kzSetSqlProgramFolder(const QString &mFolder);

} // namespace kz
