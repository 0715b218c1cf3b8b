/*
 * Builds the shared frame of module forms. The base constructor loads the tool icons from the
 * widget's style and lays out the tool-bar row, the content area and the status bar. The two
 * derived forms keep a module pointer they do not own and apply the module's look-and-feel through
 * ApplyModuleLayout. The Pq7 form also wires its info button to open the module's documentation
 * page in the browser.
 */
#include "framework/forms/formmodulebase.h"

#include "framework/p7/zentrivesettings.h"

#include "Common/log/kzlog.h"
#include "Common/system/kzopener.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace zentrive {

namespace {
QList<QIcon> moduleImages(const QStyle *mStyle)
{
    // feature, cancel, save, new, delete list, copy, add file, apply, info, properties, download, upload
    const QStyle::StandardPixmap lPixmaps[] = {
        QStyle::SP_FileDialogDetailedView, QStyle::SP_DialogCancelButton, QStyle::SP_DialogSaveButton,
        QStyle::SP_FileIcon,               QStyle::SP_TrashIcon,          QStyle::SP_FileLinkIcon,
        QStyle::SP_FileDialogNewFolder,    QStyle::SP_DialogApplyButton,  QStyle::SP_MessageBoxInformation,
        QStyle::SP_FileDialogInfoView,     QStyle::SP_ArrowDown,          QStyle::SP_ArrowUp,
    };
    QList<QIcon> lIcons;
    for (const auto lPixmap : lPixmaps)
        lIcons << mStyle->standardIcon(lPixmap);
    return lIcons;
}
} // namespace

TformModuleBase::TformModuleBase(QWidget *mParent) : QWidget(mParent)
{
    resize(862, 511);
    QFont lFont(QStringLiteral("Segoe UI"));
    lFont.setPixelSize(12);
    setFont(lFont);
    // The icons come from the style in force at construction; the list is filled once and does not
    // follow a later style change.
    ImageList = moduleImages(style());
    // The form is the bar manager of its popup menus: their actions are its children.
    setProperty("barCategories", QStringList{QStringLiteral("profile category"), QStringLiteral("course category"),
                                             QStringLiteral("datasource category")});

    // Passing this makes LayoutControl the form's top-level layout; TopRow and ContentLayout get
    // their parent when they are added to it.
    LayoutControl = new QVBoxLayout(this);
    LayoutControl->setObjectName(QStringLiteral("LayoutControl"));
    TopRow = new QHBoxLayout;
    toolbar1 = new QToolBar(this);
    toolbar1->setObjectName(QStringLiteral("toolbar1"));
    toolbar1->setIconSize(QSize(16, 16));
    toolbar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    RzToolButtonMain2 = new QToolButton(this);
    RzToolButtonMain2->setObjectName(QStringLiteral("RzToolButtonMain2"));
    RzToolButtonMain2->setIcon(ImageList.value(imgProperties));
    RzToolButtonMain2->setAutoRaise(true);
    RzToolButtonMain1 = new QToolButton(this);
    RzToolButtonMain1->setObjectName(QStringLiteral("RzToolButtonMain1"));
    RzToolButtonMain1->setIcon(ImageList.value(imgInfo));
    RzToolButtonMain1->setAutoRaise(true);
    // Stretch 1 lets the toolbar take the row's spare width, which pushes both buttons to the
    // right edge, Main2 before Main1.
    TopRow->addWidget(toolbar1, 1);
    TopRow->addWidget(RzToolButtonMain2, 0, Qt::AlignRight);
    TopRow->addWidget(RzToolButtonMain1, 0, Qt::AlignRight);
    LayoutControl->addLayout(TopRow);
    ContentLayout = new QVBoxLayout;
    // Stretch 1 gives the content area all spare height, so the tool row and the status bar keep
    // their natural size.
    LayoutControl->addLayout(ContentLayout, 1);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    LayoutControl->addWidget(StatusBar1);
}

void TformModuleBase::ApplyModuleLayout(IzentriveModule *mModule)
{
    // A null module keeps the default layout, and so does a module whose layout has no
    // ModuleBaseLayout.
    if (!mModule)
        return;
    if (const TzentriveLookAndFeelPtr lLook = mModule->Layout().ModuleBaseLayout())
        lLook->ApplyTo(LayoutControl);
}

// ---- Pq7 modules ---------------------------------------------------------------------------

TformModuleP7::TformModuleP7(IzentriveModuleP7 *mModule) : TformModuleBase(nullptr), FModule(mModule)
{
    RzToolButtonMain1->setToolTip(QStringLiteral("Dokumentation des Moduls öffnen"));
    connect(RzToolButtonMain1, &QToolButton::clicked, this, &TformModuleP7::RzToolButtonMain1Click);
    // FormCreate runs after the button is wired and FModule is set, so the look-and-feel is
    // applied to a finished frame.
    FormCreate();
}

void TformModuleP7::FormCreate()
{
    ApplyModuleLayout(FModule);
}

QString TformModuleP7::DocumentationUrl(const QString &mRoot, const QString &mModuleName)
{
    // Trailing slashes are dropped so that root and page join with exactly one slash: root
    // "docs//" with name "grp_cat_report" gives "docs/doku.php?id=module:grp:cat:report".
    QString lRoot = mRoot;
    while (lRoot.endsWith(QLatin1Char('/')))
        lRoot.chop(1);
    QString lPage = mModuleName;
    lPage.replace(QLatin1Char('_'), QLatin1Char(':'));
    return lRoot + QStringLiteral("/doku.php?id=module:") + lPage;
}

void TformModuleP7::RzToolButtonMain1Click()
{
    // Without a module there is no name to build the page from, so the click does nothing.
    if (!FModule)
        return;
    const QString lUrl = DocumentationUrl(TzentriveSettings::DocumentationRoot(), FModule->ModuleName());
    // The address is logged before it is opened; the second argument is the text shown when the
    // address is not http or https.
    kz::TkzLog::Send(QStringLiteral("Dokumentation"), lUrl);
    kz::TkzOpener::OpenWebUrl(lUrl, QStringLiteral("Die Dokumentation kann nicht geöffnet werden: \"%1\" ist keine "
                                                   "http- oder https-Adresse. Bitte die Dokumentationsadresse "
                                                   "(DocumentationRoot) in den Einstellungen prüfen."));
}

// ---- administration modules ----------------------------------------------------------------

TformModule::TformModule(IzentriveModule *mModule) : TformModuleBase(nullptr), FModule(mModule) {}

// Unlike TformModuleP7, the constructor of this class does not call FormCreate; forms built on
// this base call it themselves.
void TformModule::FormCreate()
{
    ApplyModuleLayout(FModule);
}

} // namespace zentrive
