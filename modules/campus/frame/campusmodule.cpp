/*
 * Fills the module descriptor from the caller's ID, category and caption, plus the name and size
 * of the library holding this code. The configuration form is built on the host's first request
 * through CreateConfigForm, and StartUp runs after the base Init. The form base appends a hidden
 * plain-text message label to its content layout. CampusDB and the two SQL openers put every
 * failure into that label and the status bar and return null; a successful open clears the
 * message.
 */
#include "modules/campus/frame/campusmodule.h"

#include "framework/helpers/tcommon.h"
#include "framework/p7/zentrivesettings.h"

#include "Common/data/kzdataset.h"
#include "Common/data/kzsqlstr.h"
#include "Common/log/kzlog.h"

#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>

namespace zentrive::campus {

// Shown by CampusDB whenever no Pq7 connection comes back.
const char *const cNoCampusConnection =
    "Keine Verbindung zur Pq7-Datenbank: Bitte legen Sie in den Einstellungen eine aktive "
    "Datenbankverbindung \"db:mysql:p7:...\" an.";

namespace {
// The path of the module library this frame is linked into (not of the host or the framework).
QString libraryPath()
{
    // The address of this very function lies inside the library it is compiled into, so the lookup
    // resolves that library rather than the executable.
    return zentrive::LibraryPathOfAddress(reinterpret_cast<const void *>(&libraryPath));
}
} // namespace

QString CampusLibraryName()
{
    // completeBaseName drops the folder and only the last suffix, e.g. "a.b.so" gives "a.b".
    return QFileInfo(libraryPath()).completeBaseName();
}

qint64 CampusLibrarySize()
{
    return QFileInfo(libraryPath()).size();
}

// ---- module ------------------------------------------------------------------------------

TzentriveCampusModule::TzentriveCampusModule(const TCampusModuleInfo &mInfo)
{
    FInfo.FID = mInfo.ID;
    FInfo.FCategoryID = mInfo.CategoryID;
    FInfo.FCaption = mInfo.Caption;
    FInfo.FFilename = CampusLibraryName();
    // The descriptor field holds 32 bits, so the 64-bit size is narrowed here; QFileInfo gives 0
    // for a path it cannot find.
    FInfo.FFilesize = qint32(CampusLibrarySize());
    FInfo.FMainVersion = QStringLiteral("1.0");
    FInfo.FModuleVersion = QStringLiteral("1.0");
    FInfo.FActivePresets = 0;
    FView.FCurrent = vtGrid;
    FView.FShowDataPane = false;
    FView.FHideTreeList = false;
    FView.FPresetPaneWidth = 200;
}

TzentriveCampusModule::~TzentriveCampusModule() = default;

QWidget *TzentriveCampusModule::GetConfigForm()
{
    // FConfigForm is a QPointer, so once the form is deleted it reads null and the next call
    // creates a new one.
    if (!FConfigForm) {
        FConfigForm = CreateConfigForm();
        SetBaseConfigForm(FConfigForm);
    }
    return BaseConfigForm();
}

IzentriveModulePtr TzentriveCampusModule::Init()
{
    // The base runs first so StartUp finds the module initialised; the pointer the base returns is
    // passed on unchanged.
    IzentriveModulePtr lSelf = TzentriveModuleP7::Init();
    StartUp();
    return lSelf;
}

void TzentriveCampusModule::FreeEveryThing()
{
    TzentriveModuleP7::FreeEveryThing();
    // Dropped after the base has freed its part, so the next GetConfigForm builds a new form.
    FConfigForm = nullptr;
}

// ---- form --------------------------------------------------------------------------------

TformCampusP7::TformCampusP7(IzentriveModuleP7 *mModule) : TformModuleP7(mModule)
{
    MessageLabel = new QLabel(this);
    MessageLabel->setObjectName(QStringLiteral("MessageLabel"));
    MessageLabel->setWordWrap(true);
    // The messages carry the servers' error texts: shown as they stand, never as markup.
    MessageLabel->setTextFormat(Qt::PlainText);
    MessageLabel->setStyleSheet(QStringLiteral("QLabel { color: #8a1c1c; padding: 4px; }"));
    MessageLabel->hide();
    // Appended after the base's content, so widgets a subclass adds later sit below the label; it
    // stays hidden until ShowMessage.
    ContentLayout->addWidget(MessageLabel);
}

QString TformCampusP7::CampusWebRoot() const
{
    return TzentriveSettings::CampusWebRoot();
}

void TformCampusP7::ShowMessage(const QString &mText)
{
    MessageLabel->setText(mText);
    MessageLabel->show();
    StatusBar1->showMessage(mText);
}

void TformCampusP7::ClearMessage()
{
    MessageLabel->clear();
    MessageLabel->hide();
    StatusBar1->clearMessage();
}

QString TformCampusP7::MessageText() const
{
    return MessageLabel->isVisible() ? MessageLabel->text() : QString();
}

kz::TkzConnectionPtr TformCampusP7::CampusDB()
{
    kz::TkzConnectionPtr lDB;
    try {
        // dbP7 may throw; a missing module gives null and so the no-connection message below.
        lDB = FModule ? FModule->dbP7() : nullptr;
    } catch (const std::exception &e) {
        kz::TkzLog::SendException(QStringLiteral("dbP7"), e);
        ShowMessage(QStringLiteral("Die Pq7-Datenbank ist nicht erreichbar: ") + QString::fromUtf8(e.what()));
        return nullptr;
    }
    if (!lDB)
        ShowMessage(QString::fromUtf8(cNoCampusConnection));
    return lDB;
}

kz::IkzDatasetPtr TformCampusP7::OpenCampusSql(const QString &mFilename, const QString &mWhere)
{
    const kz::TkzConnectionPtr lDB = CampusDB();
    if (!lDB)
        return nullptr;
    try {
        const kz::IkzSqlStrPtr lSql = TCommon::Sql(FModule->ModuleName(), mFilename);
        lSql->Param(QStringLiteral("&where"), mWhere);
        // CheckReplaced throws when a placeholder is left, which lands in the catch below; mWhere
        // itself is pasted into the text, not bound.
        lSql->CheckReplaced();
        kz::IkzDatasetPtr lDS = kz::kzDSFromSQL(lDB, lSql->AsString());
        // Cleared only after the dataset opened, so an earlier error stays shown until a later
        // open succeeds.
        ClearMessage();
        return lDS;
    } catch (const std::exception &e) {
        kz::TkzLog::SendException(mFilename, e);
        ShowMessage(QStringLiteral("Fehler beim Lesen aus Pq7 (%1): %2").arg(mFilename, QString::fromUtf8(e.what())));
        return nullptr;
    }
}

kz::IkzDatasetPtr TformCampusP7::OpenCampusSqlBound(const QString &mFilename,
                                                    const QList<QPair<QString, QVariant>> &mBinds)
{
    const kz::TkzConnectionPtr lDB = CampusDB();
    if (!lDB)
        return nullptr;
    try {
        const kz::IkzSqlStrPtr lSql = TCommon::Sql(FModule->ModuleName(), mFilename);
        for (const auto &lBind : mBinds)
            lSql->ParamBind(lBind.first, lBind.second);
        lSql->CheckReplaced();
        // The bound values travel beside the SQL text through Params instead of being written into
        // it.
        kz::IkzDatasetPtr lDS = kz::kzDSFromSQL(lDB, lSql->AsString(), true, lSql->Params());
        ClearMessage();
        return lDS;
    } catch (const std::exception &e) {
        kz::TkzLog::SendException(mFilename, e);
        ShowMessage(QStringLiteral("Fehler beim Lesen aus Pq7 (%1): %2").arg(mFilename, QString::fromUtf8(e.what())));
        return nullptr;
    }
}

} // namespace zentrive::campus
