/*
 * Holds the registry helpers for modules. Paths resolve under the application directory. Shell
 * commands run with their merged output collected. The compiled .so modules are listed and merged
 * with table `modules` of zentrive.db. A module builds through compile.sh after its modsubdir= and
 * mod= lines are rewritten. Regions of generated source text are created and replaced. The build
 * path is checked by ModuleBuildPathRefusal both for the command file and for the module folder
 * before anything runs.
 */
#include "modules/admin/plugbase/modulemethods.h"

#include "Common/base/kzexception.h"
#include "Common/dbconn/kzconnection.h"
#include "Common/data/kzdataset.h"
#include "Common/json/kzjson.h"
#include "Common/json/kzjsonnode.h"
#include "Common/lists/kzslist.h"
#include "Common/log/kzlog.h"
#include "Common/path/kzpath.h"
#include "framework/files/kzprojectfile.h"
#include "framework/files/kzregionfile.h"
#include "framework/files/zentrivelibrarycheck.h"
#include "framework/helpers/tcommon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace plugbase {

namespace {
// cleanPath normalises the joined path, e.g. "modules//" becomes "modules" and "a/../b" becomes
// "b".
QString below(const QString &mRelative)
{
    return QDir::cleanPath(kz::kzPath()->AppDir(mRelative, false));
}

// The group folder is the name up to its first "_": "admin_plugbase" gives
// modules/admin/admin_plugbase. A name without "_" gives modules/x/x.
QString sourcePathOf(const QString &mFilename)
{
    return below(QStringLiteral("modules/") + mFilename.section(QLatin1Char('_'), 0, 0) + QLatin1Char('/') + mFilename);
}

const QString cCompileError = QStringLiteral("ERROR: Fehler beim Compilieren von: ");
} // namespace

// No time limit: it waits as long as the command runs. Returns an empty string when the program
// cannot start. stdout and stderr arrive merged and are decoded as local 8-bit.
QString TkzDos::GetOutput(const QString &mProgram, const QStringList &mArguments, const QString &mWorkingDir)
{
    kz::TkzLog::Send(QStringLiteral("cmd"), (QStringList{mProgram} + mArguments).join(QLatin1Char(' ')));
    kz::TkzLog::Send(QStringLiteral("dir"), mWorkingDir);
    QProcess lProcess;
    lProcess.setProcessChannelMode(QProcess::MergedChannels);
    lProcess.setInputChannelMode(QProcess::ForwardedInputChannel);
    lProcess.setWorkingDirectory(mWorkingDir);
    lProcess.start(mProgram, mArguments);
    if (!lProcess.waitForStarted())
        return QString();
    QByteArray lBytes;
    // Read while it runs, so a command that prints much does not stall.
    while (!lProcess.waitForFinished(100))
        lBytes += lProcess.readAll();
    lBytes += lProcess.readAll();
    return QString::fromLocal8Bit(lBytes);
}

QString TzentriveModuleMethods::CompiledModulesPath() const { return below(QStringLiteral("moduledir")); }
QString TzentriveModuleMethods::ZentriveCmdFilename() const { return below(QStringLiteral("zentrive.sh")); }
QString TzentriveModuleMethods::CompileCmdFilename() const { return below(QStringLiteral("modules/temp/compile.sh")); }

QString TzentriveModuleMethods::CurrentSourcePath() const
{
    // Without a module the name is empty, and the path collapses to the modules folder itself.
    return sourcePathOf(FModule ? FModule->Info().Filename() : QString());
}

QString TzentriveModuleMethods::ProjectFilename() const
{
    return CurrentSourcePath() + QLatin1Char('/') + (FModule ? FModule->Info().Filename() : QString()) +
           QString::fromLatin1(zentrive::cProjectFileExt);
}

QString TzentriveModuleMethods::SourcePath(const kz::IkzDatasetPtr &mDataset) const
{
    // The folder is named by the file name up to its first ".".
    return sourcePathOf(mDataset->AsSDef(QStringLiteral("filename"), QString()).section(QLatin1Char('.'), 0, 0));
}

QString TzentriveModuleMethods::ProjectFilename(const kz::IkzDatasetPtr &mDataset) const
{
    const QString lName = mDataset->AsSDef(QStringLiteral("filename"), QString());
    return SourcePath(mDataset) + QLatin1Char('/') + QFileInfo(lName).completeBaseName() +
           QString::fromLatin1(zentrive::cProjectFileExt);
}

kz::IkzDatasetPtr TzentriveModuleMethods::LoadAllModules()
{
    // Each entry is a prefix, then the field name after the underscore, as the later SetI/SetS
    // calls use it.
    const kz::IkzDatasetPtr lTable = kz::kzDSFromFieldDefs(QStringLiteral(
        "i_nr;i_id;b_installed;s250_caption;s250_filename;i_filesize;i_bpl;b_active;s255_sources;s10_mainversion;"
        "s10_moduleversion"));
    const QDir lDir(CompiledModulesPath());
    const QString lFolderRefusal = zentrive::ModuleFolderRefusal(lDir.absolutePath());
    if (!lFolderRefusal.isEmpty())
        kz::kzRaise(lFolderRefusal);
    int lNr = 0;
    // Files are sorted by name. lNr counts every file, skipped ones too, so if the 2nd of 3 fails
    // to load the rows get nr 1 and 3.
    for (const QString &lEntry : lDir.entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Name)) {
        ++lNr;
        QString lReason;
        const zentrive::IzentriveModulePtr lModule =
            zentrive::TCommon::LoadModuleByFilename(lDir.absoluteFilePath(lEntry), &lReason);
        // A library that will not load is logged with its reason and left out of the table.
        if (!lModule) {
            kz::TkzLog::SendWarning(lReason);
            continue;
        }
        zentrive::TzentriveModuleInfo &lInfo = lModule->Info();
        lTable->Append()
            ->SetI(QStringLiteral("nr"), lNr)
            ->SetI(QStringLiteral("id"), lInfo.ID())
            ->SetS(QStringLiteral("caption"), lInfo.Caption())
            ->SetI(QStringLiteral("filesize"), lInfo.Filesize())
            ->SetS(QStringLiteral("mainversion"), lInfo.MainVersion())
            ->SetS(QStringLiteral("moduleversion"), lInfo.ModuleVersion())
            ->SetS(QStringLiteral("filename"), lEntry)
            ->SetB(QStringLiteral("installed"), false)
            ->SetB(QStringLiteral("active"), false)
            ->SetS(QStringLiteral("sources"), QString())
            ->Post();
    }

    const QString lDbFile = below(QStringLiteral("zentrive.db"));
    // Unlike a bad library, a missing database ends the whole listing with an exception.
    if (!QFileInfo(lDbFile).isFile())
        kz::kzRaise(QStringLiteral("Die Programmdatenbank \"%1\" fehlt.").arg(lDbFile));
    kz::TkzConnectionPtr lDb = kz::TkzConnection::Create();
    lDb->ProviderName = QStringLiteral("SQLite");
    lDb->Database = lDbFile;
    lDb->LoginPrompt = false;
    lDb->Connect();
    {
        QSqlQuery q(lDb->database());
        if (!q.exec(QStringLiteral("SELECT * FROM modules")))
            kz::kzRaise(QStringLiteral("Die Tabelle „modules“ kann nicht gelesen werden: %1").arg(q.lastError().text()));
        // bplcount and filesize are not columns of every registry: read with defaults.
        auto lValue = [&q](const char *mField, qint64 mDefault) {
            const int i = q.record().indexOf(QString::fromLatin1(mField));
            return i < 0 || q.value(i).isNull() ? mDefault : q.value(i).toLongLong();
        };
        while (q.next()) {
            const qint64 lID = q.value(QStringLiteral("id")).toLongLong();
            // Locate finds the first row with that id. A registry row with a loaded library marks
            // it installed and takes `active` and bplcount. filesize is overwritten only when the
            // column holds a value of 0 or more.
            if (lTable->Locate(QStringLiteral("id"), lID, kz::TkzLocateOptions{})) {
                lTable->Edit()
                    ->SetB(QStringLiteral("installed"), true)
                    ->SetB(QStringLiteral("active"), q.value(QStringLiteral("active")).toString().trimmed() == QLatin1String("1"))
                    ->SetI(QStringLiteral("bpl"), lValue("bplcount", 0));
                if (lValue("filesize", -1) >= 0)
                    lTable->SetI(QStringLiteral("filesize"), lValue("filesize", 0));
            } else {
                // A registered id with no loaded library is added as not installed and not active,
                // with no file name.
                lTable->Append()
                    ->SetI(QStringLiteral("id"), lID)
                    ->SetS(QStringLiteral("caption"), q.value(QStringLiteral("caption")).toString())
                    ->SetB(QStringLiteral("installed"), false)
                    ->SetB(QStringLiteral("active"), false)
                    ->SetI(QStringLiteral("filesize"), lValue("filesize", 0));
            }
            // Posts the edit or the append, whichever branch ran.
            lTable->Post();
        }
    }
    lDb->Disconnect();
    // Leaves the cursor on the first record for callers.
    lTable->First();
    return lTable;
}

QString TzentriveModuleMethods::PrepareCompileCmdFile(const zentrive::IzentriveModuleFilesPtr &mFiles)
{
    const QString lFile = CompileCmdFilename();
    // The file is run next: it, modules/temp and the folders above belong to the user or root
    // and no one else may write to them.
    const QString lRefusal = zentrive::ModuleBuildPathRefusal(lFile);
    if (!lRefusal.isEmpty())
        kz::kzRaise(lRefusal);
    QString lLineEnd;
    QStringList lAll = zentrive::kzReadTextLines(lFile, &lLineEnd);
    bool lSubdir = false, lMod = false;
    // Only the first modsubdir= and the first mod= lines are rewritten; if either is missing,
    // nothing is added. "modsubdir=" never matches "mod=", as its fourth character is "s".
    // GroupDir ".../modules/admin" gives "modsubdir=admin".
    for (QString &lLine : lAll) {
        if (!lSubdir && lLine.startsWith(QLatin1String("modsubdir="))) {
            lLine = QStringLiteral("modsubdir=") + QFileInfo(mFiles->GroupDir()).fileName();
            lSubdir = true;
        } else if (!lMod && lLine.startsWith(QLatin1String("mod="))) {
            lLine = QStringLiteral("mod=") + mFiles->ModuleName();
            lMod = true;
        }
    }
    // A new file put in place whole (its mode and line ends kept): never a half-written
    // command file that then runs.
    zentrive::kzWriteTextLines(lFile, lAll, lLineEnd);
    return lFile;
}

TkzModuleCompileRec TzentriveModuleMethods::CompileModule(const QString &mModuleName, const QString &mOutputDir)
{
    TkzModuleCompileRec lRec;
    // The name goes into the command file: plain names only.
    static const QRegularExpression lPlain(QStringLiteral("^[a-z0-9_]+$"));
    // A rejected name returns at once with the message and no build.
    if (!lPlain.match(mModuleName).hasMatch()) {
        lRec.Filename = mModuleName;
        lRec.Msg = QStringLiteral("Ungültiger Modulname für den Build: \"%1\" (erlaubt: a-z, 0-9, _).").arg(mModuleName);
        return lRec;
    }
    const zentrive::IzentriveModuleFilesPtr lFiles = zentrive::zentriveModuleFiles(mModuleName);
    // Without a project file, an untouched record is returned and nothing is built or reported.
    if (!QFileInfo::exists(lFiles->ProjectFilename()))
        return lRec;
    // What the build compiles is checked like the command file.
    const QString lRefusal = zentrive::ModuleBuildPathRefusal(lFiles->ModuleDir());
    if (!lRefusal.isEmpty())
        kz::kzRaise(lRefusal);
    if (!mOutputDir.isEmpty())
        zentrive::kzProjectFile(lFiles->ProjectFilename())->SetOutputDir(mOutputDir)->SaveToFile();
    lRec.FullFilename = lFiles->DllFilename();
    lRec.Filename = mModuleName;
    lRec.Success = false;
    const QString lCmd = PrepareCompileCmdFile(lFiles);
    const QString lOutput = TkzDos::GetOutput(QStringLiteral("/bin/sh"), {lCmd}, QFileInfo(lCmd).absolutePath());
    // The script's whole output must trim to exactly "0"; any other text, extra lines included,
    // counts as a failed build and is logged.
    if (lOutput.trimmed() != QLatin1String("0")) {
        kz::TkzLog::Send(QStringLiteral("output"), lOutput);
        lRec.Msg = cCompileError + mModuleName;
        return lRec;
    }
    const QFileInfo lLibrary(lRec.FullFilename);
    // Success also needs the library file to exist afterwards; size and time are taken from it.
    if (lLibrary.isFile()) {
        lRec.Success = true;
        lRec.FileSize = lLibrary.size();
        lRec.Stamp = lLibrary.lastModified();
    }
    return lRec;
}

kz::IkzSListPtr TzentriveModuleMethods::ModuleMainCreateInfoRegion(const QString &mCategory, const QString &mCaption)
{
    // For category "admin" and caption "plugbase" the second line reads "  FInfo.Caption     :=
    // cmc_admin_plugbase;".
    return kz::kzSList()
        ->Add(QStringLiteral("  FInfo.CategoryID  := cci_%1;").arg(mCategory))
        ->Add(QStringLiteral("  FInfo.Caption     := cmc_%1_%2;").arg(mCategory, mCaption))
        ->Add(QStringLiteral("  FInfo.ID          := cmi_%1_%2;").arg(mCategory, mCaption));
}

kz::IkzSListPtr TzentriveModuleMethods::ModuleMainCreateViewRegion(bool mShowDataPane, int mPresetPaneWidth,
                                                                   bool mHideTreeList, const QString &mCurrent)
{
    // Booleans are written as True/False. (false, 200, false, "vtGrid") gives "
    // FView.ShowDataPane := False;" and "  FView.PresetPaneWidth := 200;", and mCurrent goes in as
    // is.
    auto lBool = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
    return kz::kzSList()
        ->Add(QStringLiteral("  FView.ShowDataPane := %1;").arg(lBool(mShowDataPane)))
        ->Add(QStringLiteral("  FView.PresetPaneWidth := %1;").arg(mPresetPaneWidth))
        ->Add(QStringLiteral("  FView.HideTreeList := %1;").arg(lBool(mHideTreeList)))
        ->Add(QStringLiteral("  FView.Current := %1;").arg(mCurrent));
}

kz::IkzSListPtr TzentriveModuleMethods::ModuleMainCreateViewRegion(const kz::IkzJsonPtr &mJson)
{
    bool lShow = false, lHide = false;
    int lWidth = 0;
    QString lCurrent;
    // The values start as false, 0 and empty before the JSON is read.
    mJson->AsB(QStringLiteral("ShowDataPane"), lShow)
        ->AsI(QStringLiteral("PresetPaneWidth"), lWidth)
        ->AsB(QStringLiteral("HideTreeList"), lHide)
        ->AsS(QStringLiteral("Current"), lCurrent);
    return ModuleMainCreateViewRegion(lShow, lWidth, lHide, lCurrent);
}

void TzentriveModuleMethods::ReplaceRegion(const kz::IkzSListPtr &mLines, const QString &mCaption,
                                           const kz::IkzSListPtr &mNewLines, const QString &mMarkerPrefix)
{
    QString lCaption = mCaption;
    // Quotes are doubled for the marker, so "it's" is searched as {$REGION 'it''s'}.
    lCaption.replace(QLatin1Char('\''), QStringLiteral("''"));
    const QString lStartMarker = mMarkerPrefix + QStringLiteral("{$REGION '%1'}").arg(lCaption);
    const QString lEndMarker = mMarkerPrefix + QStringLiteral("{$ENDREGION}");
    QStringList lAll = mLines->AsArray();
    int lStart = -1, lEnd = -1;
    // lStart is the line after the start marker and lEnd the line before the first end marker
    // after it. Markers must begin their line, with the prefix counted as part of the marker.
    for (int i = 0; i < lAll.size(); ++i) {
        if (lStart < 0) {
            if (lAll.at(i).startsWith(lStartMarker))
                lStart = i + 1;
        } else if (lAll.at(i).startsWith(lEndMarker)) {
            lEnd = i - 1;
            break;
        }
    }
    // Without a start or end marker nothing changes. Start at index 2 and end at index 3 give
    // lStart 3 and lEnd 2, an empty region that still gets the new lines.
    if (lStart < 0 || lEnd < lStart - 1)
        return;
    QStringList lResult = lAll.mid(0, lStart);
    // Both markers stay in place; a null mNewLines empties the region.
    lResult << (mNewLines ? mNewLines->AsArray() : QStringList());
    lResult << lAll.mid(lEnd + 1);
    mLines->Init(lResult);
}

kz::IkzJsonPtr TzentriveModuleMethods::ToJson() const
{
    // Its one field under its name; the module reference is written as an empty object.
    const kz::IkzJsonPtr lJson = kz::kzJson(QStringLiteral("{}"));
    // FModule is written as an empty object when set and as null when not.
    if (FModule)
        lJson->SetO(QStringLiteral("FModule"), kz::TkzJsonNode::CreateObject());
    else
        lJson->SetN(QStringLiteral("FModule"));
    return lJson;
}

} // namespace plugbase
