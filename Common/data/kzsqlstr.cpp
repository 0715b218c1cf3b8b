#include "Common/data/kzsqlstr.h"

#include "Common/base/kzexception.h"
#include "Common/data/kzdatautil.h"
#include "Common/data/kzsqlquery.h"
#include "Common/encode/kztextfile.h"
#include "Common/log/kzlog.h"
#include "Common/path/kzpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

namespace kz {

using namespace kz::data;

namespace {
QString gProgramFolder;
QMutex gProgramFolderLock;

QString Normalise(const QString &s)
{
    QString r = s;
    r.replace('\\', '/');
    return r;
}

bool IsAbsolute(const QString &s) { return QDir::isAbsolutePath(s); }

// mRelative below mBase, matching each name without A-Z case when the exact one is missing.
QString Resolve(const QString &mBase, const QString &mRelative)
{
    if (IsAbsolute(mRelative))
        return QDir::cleanPath(mRelative);
    return TkzPath::ResolveName(mBase, mRelative);
}

class TkzSqlStr : public IkzSqlStr, public std::enable_shared_from_this<TkzSqlStr>
{
public:
    QString AsString() const override { return FStr; }

    IkzSqlStrPtr LoadFromFile(const QString &mFileName) override
    {
        const QString lGiven = Normalise(mFileName);
        QString lFound;
        QString lName = lGiven;
        if (IsAbsolute(lGiven) && QFileInfo(lGiven).isFile()) {
            lFound = lGiven;
        } else {
            if (!lName.endsWith(QLatin1String(".sql"), Qt::CaseInsensitive))
                lName += ".sql";
            QStringList lCandidates;
            if (IsAbsolute(lName)) {
                lCandidates << lName;
            } else {
                if (!FStartDir.isEmpty())
                    lCandidates << Resolve(FStartDir, lName);
                const QString lProg = kzSqlProgramFolder();
                lCandidates << Resolve(lProg, lName) << Resolve(lProg, "SQL/" + lName);
            }
            for (const QString &c : lCandidates)
                if (QFileInfo(c).isFile()) {
                    lFound = c;
                    break;
                }
        }
        if (lFound.isEmpty())
            kzRaise(QStringLiteral("Fehler beim Laden der Datei: ") + lName);
        QFile f(lFound);
        if (!f.open(QIODevice::ReadOnly))
            kzRaise(QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2").arg(lFound, f.errorString()));
        const QString lText = TkzTextCodec::Decode(f.readAll());
        QString r;
        if (!lText.isEmpty()) {
            QString t = lText;
            t.replace("\r\n", "\n");
            t.replace('\r', '\n');
            QStringList lLines = t.split('\n');
            if (lLines.size() > 1 && lLines.last().isEmpty())
                lLines.removeLast();
            for (const QString &l : lLines)
                r += l + "\r\n";
        }
        FStr = r;
        return shared_from_this();
    }

    IkzSqlStrPtr Param(const QString &mPlaceholder, const QString &mValue) override
    {
        if (mPlaceholder.isEmpty())
            return shared_from_this();
        const QString lNeedle = kzLowerAZ(mPlaceholder);
        const QString lFolded = kzLowerAZ(FStr);
        QString r;
        qsizetype lPos = 0;
        while (true) {
            const qsizetype p = lFolded.indexOf(lNeedle, lPos);
            if (p < 0)
                break;
            r += QStringView(FStr).mid(lPos, p - lPos);
            r += mValue;
            lPos = p + lNeedle.size();
        }
        r += QStringView(FStr).mid(lPos);
        FStr = r;
        return shared_from_this();
    }
    IkzSqlStrPtr Param(const QString &mPlaceholder, int mValue) override
    {
        return Param(mPlaceholder, QString::number(mValue));
    }
    IkzSqlStrPtr Param(const QString &mPlaceholder, qint64 mValue) override
    {
        return Param(mPlaceholder, QString::number(mValue));
    }

    IkzSqlStrPtr ParamQuoted(const QString &mPlaceholder, const QString &mValue,
                             const TkzConnectionPtr &mConnection) override
    {
        if (mConnection) {
            if (!mConnection->Connected())
                mConnection->Connect();
            return Param(mPlaceholder, TkzSqlQuery::QuoteLiteral(mConnection, mValue));
        }
        if (mValue.contains('\\'))
            kzRaise(QStringLiteral("Ein Wert mit einem umgekehrten Schrägstrich kann ohne Verbindung nicht sicher in "
                                   "SQL eingesetzt werden."));
        QString v = mValue;
        v.replace('\'', "''");
        return Param(mPlaceholder, "'" + v + "'");
    }

    IkzSqlStrPtr StartDir(const QString &mFolder) override
    {
        const QString f = Normalise(mFolder);
        FStartDir = f.isEmpty() ? QString() : (IsAbsolute(f) ? QDir::cleanPath(f) : Resolve(kzSqlProgramFolder(), f));
        return shared_from_this();
    }

    IkzSqlStrPtr ToCodeSite(const QString &mCaption) override
    {
        TkzLog::Send(mCaption, FStr);
        return shared_from_this();
    }

    QString StartFolder() const override { return FStartDir; }

private:
    QString FStr;
    QString FStartDir;
};
} // namespace

QString kzSqlProgramFolder()
{
    {
        QMutexLocker l(&gProgramFolderLock);
        if (!gProgramFolder.isEmpty())
            return gProgramFolder;
    }
    return kzPath()->AppDir(false);
}

void kzSetSqlProgramFolder(const QString &mFolder)
{
    QMutexLocker l(&gProgramFolderLock);
    gProgramFolder = mFolder;
}

IkzSqlStrPtr kzSqlStr(const QString &mFileName)
{
    auto s = std::make_shared<TkzSqlStr>();
    if (!mFileName.isEmpty())
        s->LoadFromFile(mFileName);
    return s;
}

} // namespace kz
