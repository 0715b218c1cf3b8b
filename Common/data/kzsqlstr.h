// SQL statements kept in text files: finds "<name>[.sql]" and replaces placeholders.
// Search: an absolute name is used as it is; a relative name (".sql" appended unless it
// ends so) is looked up in the start folder, the program folder, then <program>/SQL
// (folder names matched case-insensitively). Not found: "Fehler beim Laden der Datei: <name>".
// Encoding: BOM, else UTF-8 when valid, else Windows-1252; every line ends with CR LF.
#pragma once

#include "Common/commonexport.h"

#include "Common/dbconn/kzconnection.h"

#include <QString>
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
    // A relative folder is taken below the program folder; an absolute one as it is.
    virtual IkzSqlStrPtr StartDir(const QString &mFolder) = 0;
    virtual IkzSqlStrPtr ToCodeSite(const QString &mCaption) = 0;
    virtual QString StartFolder() const = 0;
};

IkzSqlStrPtr kzSqlStr(const QString &mFileName = QString());

// The program folder used for the search (the path helper's AppDir unless set here, e.g. by tests).
QString kzSqlProgramFolder();
void kzSetSqlProgramFolder(const QString &mFolder);

} // namespace kz
