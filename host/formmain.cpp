/*
 * Builds and drives the host's main window: the module tree, a navy header with the module's
 * caption and file name, the module's embedded settings form over a stacked data pane, and a
 * preset pane. InitializeWindow creates the data module when no services were passed in, loads
 * groups and tree through SQL files in data/_main, and starts a one-second timer for StartupTimer.
 * Focusing a module node calls ActivateModule, which makes that module current in FModules and
 * shows its form, result set and panes. A module's release is queued; DetachModule then parks its
 * form, and Shutdown releases every module before freeing the data module.
 */
#include "host/formmain.h"

#include "Common/base/kzexception.h"
#include "Common/ini/kzinifile.h"
#include "Common/log/kzlog.h"
#include "Common/log/kzlogviewer.h"
#include "Common/system/kzmessagebox.h"
#include "host/datagrid.h"
#include "host/datamodule.h"
#include "host/favoritestar.h"
#include "host/formmodules.h"
#include "host/hostsql.h"
#include "host/formmodulegroups.h"
#include "host/formhelpers.h"
#include "host/programfolder.h"
#include "host/startuplog.h"
#include "host/tmain.h"
#include "framework/base/zentriveconstants.h"
#include "framework/helpers/tcommon.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTreeWidgetItemIterator>
#include <QMouseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zentrive::host {

namespace {


// The module tree: drags stay inside it; a drop only reports its target node, the dragged
// node keeps its place until the tree is reloaded.
class TModuleTreeWidget : public QTreeWidget
{
public:
    TModuleTreeWidget(QWidget *mParent, TformMain *mMain) : QTreeWidget(mParent), FMain(mMain)
    {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        // Copy as the default action, so the view does not remove the dragged row once the drag
        // ends; the drop only reports its target.
        setDefaultDropAction(Qt::CopyAction);
    }

protected:
    void dragEnterEvent(QDragEnterEvent *mEvent) override
    {
        // Only drags started in this tree are accepted; drags from other widgets or applications
        // are ignored.
        if (mEvent->source() == this)
            mEvent->acceptProposedAction();
        else
            mEvent->ignore();
    }
    void dragMoveEvent(QDragMoveEvent *mEvent) override
    {
        if (mEvent->source() == this) {
            // The action is forced to copy on every move, so modifier keys cannot turn the drag
            // into a move.
            mEvent->setDropAction(Qt::CopyAction);
            mEvent->accept();
        } else {
            mEvent->ignore();
        }
    }
    void dropEvent(QDropEvent *mEvent) override
    {
        if (mEvent->source() != this) {
            mEvent->ignore();
            return;
        }
        mEvent->setDropAction(Qt::CopyAction);
        mEvent->accept();
        // The base drop handling is not called, so no row is inserted. itemAt gives null for a
        // drop on empty space, and DropOnNode receives that null.
        FMain->DropOnNode(itemAt(mEvent->position().toPoint()));
    }

private:
    TformMain *FMain;
};

QAction *newAction(QObject *mOwner, const QString &mName, const QString &mText)
{
    auto *lAction = new QAction(mText, mOwner);
    lAction->setObjectName(mName);
    return lAction;
}


QString readMainSql(const QString &mName)
{
    // The name is matched case-insensitively, so "ActiveModules" finds activemodules.sql. A
    // matching file that cannot be opened is skipped, and no usable match raises.
    const QDir lDir(HostProgramFolder() + QStringLiteral("/data/_main"));
    const QStringList lFiles = lDir.entryList(QDir::Files);
    for (const QString &lFile : lFiles) {
        if (lFile.compare(mName + QStringLiteral(".sql"), Qt::CaseInsensitive) == 0) {
            QFile lSql(lDir.absoluteFilePath(lFile));
            if (lSql.open(QIODevice::ReadOnly))
                return QString::fromUtf8(lSql.readAll());
        }
    }
    kz::kzRaise(QStringLiteral("Die SQL-Datei \"%1\" wurde nicht gefunden.").arg(mName));
}


} // namespace

// ---- TformMainTemplate ------------------------------------------------------------------------

TformMainTemplate::TformMainTemplate(QWidget *mParent) : QMainWindow(mParent)
{
    setObjectName(QStringLiteral("formMainTemplate"));
    setWindowTitle(QStringLiteral("formMainTemplate"));
    FLayoutControl = new QWidget(this);
    FLayoutControl->setObjectName(QStringLiteral("layoutMain"));
    setCentralWidget(FLayoutControl);

    menuBar()->setObjectName(QStringLiteral("mainmenu"));
    FMainToolBar = new QToolBar(QStringLiteral("maintoolbar"), this);
    FMainToolBar->setObjectName(QStringLiteral("maintoolbar"));
    addToolBar(Qt::TopToolBarArea, FMainToolBar);

    statusBar()->setObjectName(QStringLiteral("statusbar"));
    statusBar()->setStyleSheet(QStringLiteral("QStatusBar { background-color: #F3F3F3; }"));

    FMenuDatei = menuBar()->addMenu(QStringLiteral("&Datei"));
    FMenuDatei->setObjectName(QStringLiteral("mnuDatei"));
    FActBeenden = newAction(this, QStringLiteral("actBeenden"), QStringLiteral("&Beenden"));
    FActBeenden->setToolTip(QStringLiteral("Beenden"));
    FActBeenden->setStatusTip(QStringLiteral("Beenden"));
    // Beenden only closes the window; Shutdown runs later from the destructor.
    connect(FActBeenden, &QAction::triggered, this, &QWidget::close);
    FMenuDatei->addAction(FActBeenden);

    // Centres the window at its size at this point; InitializeWindow later resizes and centres it
    // again on its own screen.
    if (QScreen *lScreen = QGuiApplication::primaryScreen())
        move(lScreen->geometry().center() - rect().center());
}

QMenuBar *TformMainTemplate::MainMenu() const
{
    return menuBar();
}

// ---- TformMain --------------------------------------------------------------------------------

std::function<void(const QString &)> &TformMain::ErrorSink()
{
    // A function-local static: one sink for the whole process, shared by every TformMain. While it
    // is empty, ShowError falls back to a message box.
    static std::function<void(const QString &)> lSink;
    return lSink;
}

std::function<void(QWidget *, const QString &)> &TformMain::MessageSink()
{
    // The same for information messages: while it is empty, OnFilenameClicked shows a message box.
    static std::function<void(QWidget *, const QString &)> lSink;
    return lSink;
}

TformMain::TformMain(IHostServices *mServices, QWidget *mParent)
    : TformMainTemplate(mParent), FServices(mServices)
{
    setObjectName(QStringLiteral("formMain"));
    setWindowTitle(QStringLiteral("Zentrive"));
    // Stays false until InitializeWindow has loaded the tree, so current-item changes during
    // building and loading activate no module.
    FInitialized = false;
    BuildLayout();
    BuildMenus();
    FStartTimer = new QTimer(this);
    FStartTimer->setObjectName(QStringLiteral("timerStart"));
    // The timer starts only at the end of InitializeWindow; StartupTimer stops it on its first
    // timeout, so it fires once.
    FStartTimer->setInterval(1000);
    connect(FStartTimer, &QTimer::timeout, this, &TformMain::StartupTimer);

    FModules.SetServices(FServices);
    // Binds each module's events to the Do handlers. The handlers that take a sender ignore it and
    // act on FModules.Current().
    FModules.SetEventBinder([this](TzentriveModuleEvents &mEvents) {
        mEvents.FOnResultSetChanged = [this](IzentriveModule *mSender) { DoResultSetChanged(mSender); };
        mEvents.FOnDataViewConfig = [this](IzentriveModule *mSender) { DoDataViewConfig(mSender); };
        mEvents.FOnViewChange = [this](IzentriveModule *mSender) { DoViewChange(mSender); };
        mEvents.FOnModuleListChanged = [this](IzentriveModule *mSender) { DoModuleListChanged(mSender); };
        mEvents.FOnModuleRelease = [this](qint32 mModuleID) { DoModuleRelease(mModuleID); };
        mEvents.FOnConnectionEvent = [this](const QString &mShort, qint32 mActive, const QString &mData) {
            DoConnectionEvent(mShort, mActive, mData);
        };
    });
    // DetachModule hides and unparents the module's form and parks it in FLeftoverForms, and the
    // unload hook then deletes what is parked.
    FModules.SetReleaseHook([this](qint32 mModuleID, IzentriveModule *mModule) { DetachModule(mModuleID, mModule); });
    FModules.SetUnloadHook([this](qint32 mModuleID) { DeleteLeftoverForm(mModuleID); });
}

TformMain::~TformMain()
{
    // Shutdown guards itself with FShutDown, so this does nothing when it already ran.
    Shutdown();
}

void TformMain::closeEvent(QCloseEvent *mEvent)
{
    QMainWindow::closeEvent(mEvent);
}

bool TformMain::eventFilter(QObject *mWatched, QEvent *mEvent)
{
    // A label has no click signal. A mouse release on the file name copies it, and the event is
    // consumed.
    if (mWatched == FModuleFilename && mEvent->type() == QEvent::MouseButtonRelease) {
        OnFilenameClicked();
        return true;
    }
    // The filter sits on the viewport, which receives the list's mouse events. Holding Ctrl is
    // passed to RestorePreset as its second argument.
    if (FPresetList && mWatched == FPresetList->viewport() && mEvent->type() == QEvent::MouseButtonDblClick) {
        auto *lMouse = static_cast<QMouseEvent *>(mEvent);
        QListWidgetItem *lItem = FPresetList->itemAt(lMouse->position().toPoint());
        if (lItem)
            RestorePreset(FPresetList->row(lItem), lMouse->modifiers().testFlag(Qt::ControlModifier));
        // A double-click on empty space is passed on.
        return lItem != nullptr;
    }
    return TformMainTemplate::eventFilter(mWatched, mEvent);
}

void TformMain::BuildLayout()
{
    // Nesting: the tree pane beside a right side that holds the header over a second splitter of
    // module area and preset pane.
    auto *lRoot = new QHBoxLayout(FLayoutControl);
    lRoot->setContentsMargins(0, 0, 0, 0);
    FTreeSplitter = new QSplitter(Qt::Horizontal, FLayoutControl);
    FTreeSplitter->setObjectName(QStringLiteral("lsTreeList"));
    FTreeSplitter->setChildrenCollapsible(false);
    lRoot->addWidget(FTreeSplitter);

    BuildTreePane();
    FTreeSplitter->addWidget(FTreePane);

    auto *lRight = new QWidget(FTreeSplitter);
    lRight->setObjectName(QStringLiteral("lgRight"));
    auto *lRightBox = new QVBoxLayout(lRight);
    lRightBox->setContentsMargins(0, 0, 0, 0);
    lRightBox->setSpacing(0);
    BuildHeader(lRight);
    lRightBox->addWidget(FHeader);

    FPresetSplitter = new QSplitter(Qt::Horizontal, lRight);
    FPresetSplitter->setObjectName(QStringLiteral("lsPresetPane"));
    FPresetSplitter->setChildrenCollapsible(false);
    lRightBox->addWidget(FPresetSplitter, 1);

    auto *lModuleArea = new QWidget(FPresetSplitter);
    lModuleArea->setObjectName(QStringLiteral("lgModuleArea"));
    BuildDataPane(lModuleArea);
    FPresetSplitter->addWidget(lModuleArea);
    BuildPresetPane();
    FPresetSplitter->addWidget(FPresetPane);
    FPresetSplitter->setStretchFactor(0, 1);
    FPresetSplitter->setStretchFactor(1, 0);

    FTreeSplitter->addWidget(lRight);
    FTreeSplitter->setStretchFactor(0, 0);
    FTreeSplitter->setStretchFactor(1, 1);
    // A first split only; InitializeWindow gives the tree a sixth of the window width once the
    // screen is known.
    FTreeSplitter->setSizes({280, 1000});
}

void TformMain::BuildTreePane()
{
    FTreePane = new QWidget(this);
    FTreePane->setObjectName(QStringLiteral("lgTreeList"));
    auto *lBox = new QVBoxLayout(FTreePane);
    lBox->setContentsMargins(4, 4, 4, 4);

    FGroupPanel = new QWidget(FTreePane);
    FGroupPanel->setObjectName(QStringLiteral("lgModuleGroup"));
    auto *lGroupBox = new QVBoxLayout(FGroupPanel);
    lGroupBox->setContentsMargins(0, 0, 0, 0);
    auto *lGroupRow = new QHBoxLayout();
    auto *lGroupLabel = new QLabel(QStringLiteral("Modulgruppe"), FGroupPanel);
    lGroupLabel->setObjectName(QStringLiteral("lblModuleGroup"));
    FModuleGroup = new QComboBox(FGroupPanel);
    FModuleGroup->setObjectName(QStringLiteral("cbModuleGroup"));
    // Index 0, with data 0, is the entry for all active modules.
    FModuleGroup->addItem(QStringLiteral("alle aktiven Module"), 0);
    auto *lEditGroups = new QToolButton(FGroupPanel);
    lEditGroups->setObjectName(QStringLiteral("btnEditModuleGroups"));
    lEditGroups->setText(QStringLiteral("..."));
    connect(FModuleGroup, &QComboBox::currentIndexChanged, this, [this](int mIndex) {
        // Returns early while FInGroupChange is set and for index -1, which a cleared combo
        // reports.
        if (FInGroupChange || mIndex < 0)
            return;
        try {
            ShowModuleGroup(mIndex);
            // The combo index is passed as the group index; ActiveModulesSql adds the group join
            // only above 1.
            LoadModulesAndCategories(mIndex);
            QTreeWidgetItem *lItem = FTreeList->currentItem();
            // Module node ids are catid * 10000 + moduleid, so % 10000 gives the module: node
            // 30017 activates module 17.
            if (lItem && TMain::NodeType(lItem->data(colId, Qt::DisplayRole).toInt()) == ntModule)
                ActivateModule(lItem->data(colId, Qt::DisplayRole).toInt() % 10000);
        } catch (const std::exception &lError) {
            kz::TkzLog::SendException(QStringLiteral("Modulgruppe"), lError);
            ShowError(QString::fromUtf8(lError.what()));
        }
    });
    connect(lEditGroups, &QToolButton::clicked, this, [this] {
        // exec blocks until the editor closes. The tree is then reloaded for the group still
        // selected, because the groups may have changed.
        ModuleGroupsEditor()->exec();
        try {
            LoadModulesAndCategories(GroupIndex());
        } catch (const std::exception &lError) {
            ShowError(QString::fromUtf8(lError.what()));
        }
    });
    lGroupRow->addWidget(lGroupLabel);
    lGroupRow->addWidget(FModuleGroup, 1);
    lGroupRow->addWidget(lEditGroups);
    lGroupBox->addLayout(lGroupRow);
    auto *lFavLabel = new QLabel(QStringLiteral("Favoriten"), FGroupPanel);
    lFavLabel->setObjectName(QStringLiteral("lblFavorites"));
    FFavorites = new QTableView(FGroupPanel);
    FFavorites->setObjectName(QStringLiteral("gridFavorites"));
    FFavorites->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The delegate draws each cell's icon on the side of its alignment, so the right-aligned star
    // sits at the right edge.
    FFavorites->setItemDelegate(new TFavoriteStarDelegate(FFavorites));
    // A single click on any cell of the grid acts on that row.
    connect(FFavorites, &QTableView::clicked, this, [this](const QModelIndex &mIndex) { OnFavoriteClicked(mIndex.row()); });
    lGroupBox->addWidget(lFavLabel);
    lGroupBox->addWidget(FFavorites);
    lBox->addWidget(FGroupPanel);

    auto *lTreeItem = new TkzLayoutItem(FTreePane, QStringLiteral("Verfügbare Module"));
    lTreeItem->setObjectName(QStringLiteral("liTreeList"));
    FTreeList = new TModuleTreeWidget(lTreeItem, this);
    FTreeList->setObjectName(QStringLiteral("tlModules"));
    FTreeList->setColumnCount(colCount);
    FTreeList->setHeaderLabels({QStringLiteral("caption"), QStringLiteral("fav"), QStringLiteral("id"),
                                QStringLiteral("parentid"), QStringLiteral("moduleid"), QStringLiteral("catid")});
    FTreeList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // LoadModulesAndCategories turns sorting off while it fills the tree and back on afterwards.
    FTreeList->setSortingEnabled(true);
    FTreeList->sortByColumn(colCaption, Qt::AscendingOrder);
    FTreeList->header()->setStretchLastSection(false);
    FTreeList->header()->setSectionResizeMode(colCaption, QHeaderView::Stretch);
    FTreeList->header()->setSectionResizeMode(colFav, QHeaderView::Fixed);
    // A fixed 24-pixel column for the favourite star.
    FTreeList->header()->resizeSection(colFav, 24);
    FTreeList->setItemDelegateForColumn(colFav, new TFavoriteStarDelegate(FTreeList));
    // catid stays hidden. The id, parentid and moduleid columns and the header are hidden later,
    // in InitializeWindow.
    FTreeList->setColumnHidden(colCatId, true);
    // Right-clicking shows the tree's own actions as its menu, here only adding the node to the
    // current module group.
    FTreeList->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *lAddToGroup = newAction(FTreeList, QStringLiteral("actAddToCurrentModuleGroup"),
                                  QStringLiteral("Zu aktueller Modulgruppe hinzufügen"));
    FTreeList->addAction(lAddToGroup);
    lTreeItem->SetControl(FTreeList);
    connect(lAddToGroup, &QAction::triggered, this, &TformMain::AddToCurrentModuleGroup);
    connect(FTreeList, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *mItem, int mColumn) {
        // Only clicks in the star column go to OnStarClicked; focus changes are handled through
        // currentItemChanged.
        if (mColumn == colFav)
            OnStarClicked(mItem);
    });
    connect(FTreeList, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *mCurrent, QTreeWidgetItem *) { OnTreeCurrentChanged(mCurrent); });
    lBox->addWidget(lTreeItem, 1);

    FTreeToolBar = new QToolBar(QStringLiteral("toolbartree"), FTreePane);
    FTreeToolBar->setObjectName(QStringLiteral("toolbartree"));
    FTreeToolBar->addAction(newAction(FTreeToolBar, QStringLiteral("actTreeAnlegen"), QStringLiteral("Anlegen")));
    FTreeToolBar->addAction(newAction(FTreeToolBar, QStringLiteral("actTreeBearbeiten"), QStringLiteral("Bearbeiten")));
    FTreeToolBar->addAction(newAction(FTreeToolBar, QStringLiteral("actTreeEntfernen"), QStringLiteral("Entfernen")));
    lBox->addWidget(FTreeToolBar);
}

void TformMain::BuildHeader(QWidget *mRight)
{
    FHeader = new QFrame(mRight);
    FHeader->setObjectName(QStringLiteral("lgHeader"));
    FHeader->setAutoFillBackground(true);
    // Scoped by object name, so only this frame and its labels get the navy background and white
    // text.
    FHeader->setStyleSheet(QStringLiteral("QFrame#lgHeader { background-color: navy; }"
                                          "QFrame#lgHeader QLabel { color: white; }"));
    auto *lBox = new QHBoxLayout(FHeader);
    lBox->setContentsMargins(6, 4, 6, 4);
    FTreeToggle = new QToolButton(FHeader);
    FTreeToggle->setObjectName(QStringLiteral("btnToggleTreeList"));
    FTreeToggle->setArrowType(Qt::LeftArrow);
    // imageIndex follows the arrow: 6 while the tree is shown, 5 while it is hidden, as
    // ShowTreeListPane sets it.
    FTreeToggle->setProperty("imageIndex", 6);
    connect(FTreeToggle, &QToolButton::clicked, this, [this] { ToggleTreeListVisibility(); });
    FModuleCaption = new QLabel(FHeader);
    FModuleCaption->setObjectName(QStringLiteral("lblModuleCaption"));
    FModuleCaption->setFont(zentriveHeaderFont());
    FModuleCaption->setTextFormat(Qt::PlainText); // captions are the rows' texts
    FModuleFilename = new QLabel(FHeader);
    FModuleFilename->setObjectName(QStringLiteral("lblModuleFilename"));
    FModuleFilename->setTextFormat(Qt::PlainText);
    FModuleFilename->setStyleSheet(QStringLiteral("QLabel { color: #7fb2ff; text-decoration: underline; }"));
    FModuleFilename->setCursor(Qt::PointingHandCursor);
    // Clicks on the file name are handled in eventFilter.
    FModuleFilename->installEventFilter(this);
    FNewPreset = new QPushButton(QStringLiteral("Aktuelle Einstellungen speichern"), FHeader);
    FNewPreset->setObjectName(QStringLiteral("btnNewPreset"));
    connect(FNewPreset, &QPushButton::clicked, this, &TformMain::NewPreset);
    lBox->addWidget(FTreeToggle);
    lBox->addWidget(FModuleCaption);
    lBox->addSpacing(12);
    lBox->addWidget(FModuleFilename);
    lBox->addStretch(1);
    lBox->addWidget(FNewPreset);
}

void TformMain::BuildDataPane(QWidget *mModuleArea)
{
    auto *lBox = new QVBoxLayout(mModuleArea);
    lBox->setContentsMargins(4, 4, 4, 4);
    FSettingsGroup = new QGroupBox(QStringLiteral("Einstellungen"), mModuleArea);
    FSettingsGroup->setObjectName(QStringLiteral("lgSettings"));
    auto *lSettingsBox = new QVBoxLayout(FSettingsGroup);
    lSettingsBox->setContentsMargins(2, 2, 2, 2);
    FModuleFormItem = new TkzLayoutItem(FSettingsGroup);
    FModuleFormItem->setObjectName(QStringLiteral("liModuleForm"));
    lSettingsBox->addWidget(FModuleFormItem);
    // The settings group starts with stretch 0 and the data pane gets 1; ShowDataPane gives the
    // settings group the stretch when the data pane hides.
    lBox->addWidget(FSettingsGroup, 0);

    FDataPane = new QGroupBox(QStringLiteral("Datenanzeige"), mModuleArea);
    FDataPane->setObjectName(QStringLiteral("lgDataPane"));
    auto *lDataBox = new QVBoxLayout(FDataPane);
    lDataBox->setContentsMargins(2, 2, 2, 2);
    FDataPages = new QStackedWidget(FDataPane);
    FDataPages->setObjectName(QStringLiteral("pcDataPane"));
    // The page order is the page index: 0 Empty, 1 Grid, 2 TreeList, 3 Flexcel, 4
    // ModuleConfigInvalid. SetView and ShowModuleConfigInvalidPage select by these indexes.
    const QStringList lPages = {QStringLiteral("Empty"), QStringLiteral("Grid"), QStringLiteral("TreeList"),
                                QStringLiteral("Flexcel"), QStringLiteral("ModuleConfigInvalid")};
    for (const QString &lCaption : lPages) {
        auto *lPage = new QWidget(FDataPages);
        lPage->setObjectName(QStringLiteral("ts") + lCaption);
        lPage->setWindowTitle(lCaption);
        auto *lPageBox = new QVBoxLayout(lPage);
        lPageBox->setContentsMargins(0, 0, 0, 0);
        FDataPages->addWidget(lPage);
    }
    // Grid page.
    FDataGrid = new TDataGrid(FDataPages->widget(1));
    FDataGrid->setObjectName(QStringLiteral("gridData"));
    FDataGrid->Tree()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FDataGrid->Tree(), &QWidget::customContextMenuRequested, this, &TformMain::OnGridPopup);
    // Each page got a QVBoxLayout in the loop above, so layout() is set here.
    FDataPages->widget(1)->layout()->addWidget(FDataGrid);
    FGridPopup = new QMenu(this);
    FGridPopup->setObjectName(QStringLiteral("popupGrid"));
    auto *lHallo = newAction(FGridPopup, QStringLiteral("actHalloWelt"), QStringLiteral("Hallo Welt!"));
    // Data 2 marks the host's own entry of the grid popup.
    lHallo->setData(2);
    // Removes every popup action whose data is not 2, such as module actions appended by
    // AddPopupModuleButtonsToGrid, and keeps the host's own entry.
    connect(lHallo, &QAction::triggered, this, [this] {
        const auto lActions = FGridPopup->actions();
        for (QAction *lAction : lActions)
            if (lAction->data().toInt() != 2)
                FGridPopup->removeAction(lAction);
    });
    FGridPopup->addAction(lHallo);
    // Tree list page (unbound).
    auto *lTree = new QTreeWidget(FDataPages->widget(2));
    lTree->setObjectName(QStringLiteral("tlData"));
    FDataPages->widget(2)->layout()->addWidget(lTree);
    // Spreadsheet previewer page: nothing to preview here.
    auto *lFlex = new QLabel(FDataPages->widget(3));
    lFlex->setObjectName(QStringLiteral("flexPreview"));
    FDataPages->widget(3)->layout()->addWidget(lFlex);
    // Module not set up yet.
    auto *lInvalidPage = FDataPages->widget(4);
    auto *lInvalid = new QLabel(QStringLiteral("Dieses Modul ist noch nicht eingerichtet."), lInvalidPage);
    lInvalid->setObjectName(QStringLiteral("lblModuleConfigInvalid"));
    lInvalid->setAlignment(Qt::AlignCenter);
    auto *lSetup = new QPushButton(QStringLiteral("Modul einrichten"), lInvalidPage);
    lSetup->setObjectName(QStringLiteral("btnModuleSetup"));
    // The cast holds because the loop above gave every page a QVBoxLayout.
    auto *lInvalidBox = static_cast<QVBoxLayout *>(lInvalidPage->layout());
    lInvalidBox->addStretch(1);
    lInvalidBox->addWidget(lInvalid);
    lInvalidBox->addWidget(lSetup, 0, Qt::AlignHCenter);
    lInvalidBox->addStretch(1);

    lDataBox->addWidget(FDataPages);
    lBox->addWidget(FDataPane, 1);
}

void TformMain::BuildPresetPane()
{
    auto *lGroup = new QGroupBox(QStringLiteral("Voreinstellungen"), this);
    lGroup->setObjectName(QStringLiteral("lgPresetPane"));
    FPresetPane = lGroup;
    auto *lBox = new QVBoxLayout(lGroup);
    lBox->setContentsMargins(2, 2, 2, 2);
    FPresetToolBar = new QToolBar(QStringLiteral("toolbarpresets"), lGroup);
    FPresetToolBar->setObjectName(QStringLiteral("toolbarpresets"));
    auto *lSettingsLabel = new QLabel(QStringLiteral("Settings"), FPresetToolBar);
    lSettingsLabel->setObjectName(QStringLiteral("lblPresetSettings"));
    FPresetToolBar->addWidget(lSettingsLabel);
    FActSavePreset = newAction(FPresetToolBar, QStringLiteral("actSavePreset"), QStringLiteral("Einstellungen speichern"));
    FActDeletePreset = newAction(FPresetToolBar, QStringLiteral("actDeletePreset"), QStringLiteral("Einstellungen löschen"));
    FPresetToolBar->addAction(FActSavePreset);
    FPresetToolBar->addAction(FActDeletePreset);
    FPresetToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Stacked, so that both commands fit the narrow pane.
    FPresetToolBar->setOrientation(Qt::Vertical);
    lBox->addWidget(FPresetToolBar);
    FPresetList = new QListWidget(lGroup);
    FPresetList->setObjectName(QStringLiteral("gridPresets"));
    // Double-clicks are caught on the viewport, not on the list, because the viewport receives the
    // mouse events.
    FPresetList->viewport()->installEventFilter(this);
    connect(FActSavePreset, &QAction::triggered, this, &TformMain::OverwritePreset);
    connect(FActDeletePreset, &QAction::triggered, this, &TformMain::DeletePreset);
    lBox->addWidget(FPresetList, 1);
    FConnectionsCombo = new QComboBox(lGroup);
    FConnectionsCombo->setObjectName(QStringLiteral("ccbConnections"));
    // The combo starts empty, so the placeholder is what it shows; InitializeWindow hides it.
    FConnectionsCombo->setPlaceholderText(QStringLiteral("Datenverbindung(en)"));
    FConnectionsCombo->setToolTip(QStringLiteral("Datenverbindung(en)"));
    lBox->addWidget(FConnectionsCombo);
    // 200 matches the share InitializeWindow gives the preset side of FPresetSplitter.
    lGroup->resize(200, lGroup->height());
}

void TformMain::BuildMenus()
{
    auto *lConfigure = newAction(this, QStringLiteral("actModuleConfig"), QStringLiteral("Module konfigurieren"));
    lConfigure->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    // exec shows the modules dialog modally; StartupTimer shows the same dialog without blocking.
    connect(lConfigure, &QAction::triggered, this, [this] { ModulesDialog()->exec(); });
    auto *lSettings = newAction(this, QStringLiteral("actSettings"), QStringLiteral("Einstellungen"));
    // Despite its caption, the Einstellungen entry writes the module tree to the log.
    connect(lSettings, &QAction::triggered, this, &TformMain::SendTreeToLog);
    // insertAction puts both entries before Beenden, and the separator keeps Beenden apart at the
    // end.
    FMenuDatei->insertAction(FActBeenden, lConfigure);
    FMenuDatei->insertAction(FActBeenden, lSettings);
    FMenuDatei->insertSeparator(FActBeenden);
    FActBeenden->setText(QStringLiteral("Beenden"));

    QMenu *lBeta = menuBar()->addMenu(QStringLiteral("Beta"));
    lBeta->setObjectName(QStringLiteral("mnuBeta"));
    auto *lReset = newAction(this, QStringLiteral("actBetaRemoveEverything"),
                             QStringLiteral("Alle Datenbankeinträge zurücksetzen"));
    connect(lReset, &QAction::triggered, this, &TformMain::BetaRemoveEverything);
    lBeta->addAction(lReset);

    QMenu *lHelp = menuBar()->addMenu(QStringLiteral("Hilfe"));
    lHelp->setObjectName(QStringLiteral("mnuHilfe"));
    auto *lStartLog = newAction(this, QStringLiteral("actShowStartupLog"), QStringLiteral("Startprotokoll anzeigen"));
    connect(lStartLog, &QAction::triggered, this, &TformMain::ShowStartupLog);
    lHelp->addAction(lStartLog);

    auto *lShowAll = newAction(this, QStringLiteral("actShowAllActiveModules"), QStringLiteral("alle aktiven Module"));
    // A window-level action: the shortcut works without a menu entry. It calls only
    // ShowModuleGroup(0), while the combo handler also reloads the tree.
    lShowAll->setShortcut(QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_0));
    connect(lShowAll, &QAction::triggered, this, [this] { ShowModuleGroup(0); });
    addAction(lShowAll);

    // InitializeWindow hides this tool bar; of its actions, only Module konfigurieren is also
    // reachable through a menu.
    FMainToolBar->addAction(newAction(FMainToolBar, QStringLiteral("actNewButton"), QStringLiteral("New Button")));
    auto *lConfigSave = newAction(FMainToolBar, QStringLiteral("actConfigSave"), QStringLiteral("ConfigSave"));
    connect(lConfigSave, &QAction::triggered, this, &TformMain::ConfigSave);
    auto *lConfigLoad = newAction(FMainToolBar, QStringLiteral("actConfigLoad"), QStringLiteral("ConfigLoad"));
    connect(lConfigLoad, &QAction::triggered, this, &TformMain::ConfigLoad);
    FMainToolBar->addAction(lConfigSave);
    FMainToolBar->addAction(lConfigLoad);
    FMainToolBar->addAction(lConfigure);
    FMainToolBar->addAction(newAction(FMainToolBar, QStringLiteral("actRestTest"), QStringLiteral("REST-Test")));
}

// ---- start-up ---------------------------------------------------------------------------------

void TformMain::InitializeWindow()
{
    {
        // The CodeSiteIP setting is trimmed; an empty or missing value leaves InitTcp uncalled.
        const QString lLogHost = kz::kzIniFile()->ReadString(QStringLiteral("Settings"), QStringLiteral("CodeSiteIP"), QString()).trimmed();
        if (!lLogHost.isEmpty())
            kz::TkzCodeSite::InitTcp(lLogHost);
        // A new session starts with an empty viewer.
        kz::kzLogViewerClear();
    }
    FInitialized = false;
    FDataGrid->SetEmptyText(QStringLiteral("Keine Daten vorhanden"));
    // Without injected services the window builds its own: the start-up log window, the data
    // module, and services around it that FOwnServices owns. Settings rows that failed to connect
    // are logged as errors.
    if (!FServices) {
        TformInit *lLog = formInit(this);
        lLog->show();
        // Tdm raises when zentrive.db cannot be opened; nothing here catches it, so the raise
        // reaches the caller.
        FDm = new Tdm(this, lLog);
        FOwnServices = ServicesOfDataModule(*FDm, lLog);
        FServices = FOwnServices.get();
        // FModules got the null FServices in the constructor, so it is set again here.
        FModules.SetServices(FServices);
        for (const QString &lError : FDm->StartupErrors())
            kz::TkzLog::SendError(lError);
    }
    FServices->StartupMessage(QStringLiteral("Datenmodul erstellt"));
    kz::TkzLog::Send(QStringLiteral("Datenmodul erstellt"));

    // Items hidden on creation.
    FModuleFormItem->setVisible(false);
    FTreeList->setHeaderHidden(true);
    FFavorites->horizontalHeader()->setVisible(false);
    FMainToolBar->setVisible(false);
    FConnectionsCombo->setVisible(false);
    FTreeList->setColumnHidden(colId, true);
    FTreeList->setColumnHidden(colParentId, true);
    FTreeList->setColumnHidden(colModuleId, true);
    FTreeToolBar->setVisible(false);
    FGroupPanel->setVisible(false);
    FModuleCaption->clear();
    // No module is current yet: the preset commands wait for one that keeps presets.
    SetPresetControlsEnabled(false);

    if (QScreen *lScreen = screen()) {
        const QRect lWork = lScreen->availableGeometry();
        // 80 percent of the work area, centred: a 1920 x 1040 work area gives 1536 x 832 at offset
        // 192, 104.
        const QSize lSize(lWork.width() * 80 / 100, lWork.height() * 80 / 100);
        resize(lSize);
        move(lWork.left() + (lWork.width() - lSize.width()) / 2, lWork.top() + (lWork.height() - lSize.height()) / 2);
        // The tree gets a sixth: 1536 / 6 = 256. Of the 1280 left, the preset pane takes 200 and
        // the module area 1080.
        FTreeSplitter->setSizes({lSize.width() / 6, lSize.width() - lSize.width() / 6});
        const int lRight = lSize.width() - lSize.width() / 6;
        FPresetSplitter->setSizes({lRight - 200, 200});
    }

    try {
        // Group 1 is loaded first. ActiveModulesSql joins groups only above 1, so 0 and 1 both
        // list all active modules.
        InitModuleGroups();
        // StartupTimer reads this count: 0 opens the modules dialog instead of activating a
        // module.
        FModuleCount = LoadModulesAndCategories(1);
        RefreshFavorites();
    } catch (const std::exception &lError) {
        // The error is shown and start-up goes on; the scope guard in LoadModulesAndCategories has
        // already turned updates and sorting back on.
        kz::TkzLog::SendException(QStringLiteral("LoadModulesAndCategories"), lError);
        ShowError(QString::fromUtf8(lError.what()));
    }
    FServices->StartupMessage(QStringLiteral("Initialisierung abgeschlossen"));
    kz::TkzLog::Send(QStringLiteral("Initialisierung abgeschlossen"));
    // Only a window that made its own data module shows the start-up log here.
    if (FDm) {
        if (TformInit *lLog = formInitInstance()) {
            try {
                // A settings row that failed stays readable until the user closes the window.
                if (!FDm->StartupErrors().isEmpty())
                    lLog->ShowUntilClosed();
                else
                    lLog->ShowFor(1000);
            } catch (const std::exception &lError) {
                kz::TkzLog::SendException(QStringLiteral("ShowFor"), lError);
            }
        }
    }
    // From here on, focus changes activate modules, so restoring LastModuleID below activates that
    // module at once.
    FInitialized = true;

    const int lLast = kz::kzIniFile()->ReadInteger(QStringLiteral("Settings"), QStringLiteral("LastModuleID"), 0);
    // The node id holds the category: a module dragged to another category since is found
    // by its module id.
    if (lLast > 0 && !FocusTreeNode(lLast) && TMain::NodeType(lLast) == ntModule) {
        // Example: saved node 30017 whose module moved to category 5 (now 50017); 30017 % 10000 =
        // 17 is searched in the moduleid column.
        const auto lItems = FTreeList->findItems(QString::number(lLast % 10000), Qt::MatchExactly | Qt::MatchRecursive,
                                                 colModuleId);
        if (!lItems.isEmpty())
            FTreeList->setCurrentItem(lItems.first());
    }
    // StartupTimer runs one second later.
    FStartTimer->start();
}

void TformMain::StartupTimer()
{
    // Stopped first, so the start-up work runs only once.
    FStartTimer->stop();
    // With no active module loaded, the modules dialog opens without blocking, so modules can be
    // set up.
    if (FModuleCount == 0) {
        ShowModulesDialog();
        return;
    }
    if (FTreeList->topLevelItemCount() == 0)
        return;
    // Activates the current node again explicitly; with no current item this returns at once.
    OnTreeCurrentChanged(FTreeList->currentItem());
    FTreeList->setFocus();
    if (IzentriveModulePtr lModule = CurrentModule()) {
        try {
            // Names ScanForNewModules could not add are shown together, one per line; a failing
            // scan is only logged.
            const QStringList lNotAdded = TMain::ScanForNewModules(lModule);
            if (!lNotAdded.isEmpty())
                ShowError(lNotAdded.join(QLatin1Char('\n')));
        } catch (const std::exception &lError) {
            kz::TkzLog::SendException(QStringLiteral("ScanForNewModules"), lError);
        }
    }
}

void TformMain::Shutdown()
{
    // Runs only once, whether called early or from the destructor.
    if (FShutDown)
        return;
    FShutDown = true;
    FStartTimer->stop();
    // An empty tree keeps the stored LastModuleID. Otherwise the focused node id is written, or 0
    // when nothing is current.
    if (FTreeList->topLevelItemCount() > 0) {
        try {
            kz::kzIniFile()->WriteInteger(QStringLiteral("Settings"), QStringLiteral("LastModuleID"), FocusedNodeID());
        } catch (const std::exception &lError) {
            kz::TkzLog::SendException(QStringLiteral("LastModuleID"), lError);
        }
    }
    // Off before the release, so current-item changes while modules go activate nothing.
    FInitialized = false;
    FModules.ReleaseAll();
    // The data module goes after the modules: it empties the registry and the cached tables.
    FServices = nullptr;
    FModules.SetServices(nullptr);
    // The own services were built around *FDm, so they go before the data module is deleted.
    FOwnServices.reset();
    delete FDm;
    FDm = nullptr;
}

// ---- host database ----------------------------------------------------------------------------

kz::TkzConnectionPtr TformMain::dbZentrive()
{
    // Goes through the services, not FDm, so this also works with injected services. It raises the
    // same text Tdm uses.
    kz::TkzConnectionPtr lConnection = FServices ? FServices->HostConnection() : nullptr;
    if (!lConnection)
        kz::kzRaise(QStringLiteral("Datenbank für zentrive nicht gefunden"));
    return lConnection;
}

IzentriveModulePtr TformMain::CurrentModule()
{
    // The focused node's moduleid column: 0 for a category node or when nothing is focused.
    const qint32 lModuleID = FocusedModuleID();
    return FModules.Module(lModuleID);
}

QMap<qint32, IzentriveModulePtr> TformMain::ModuleList() const
{
    QMap<qint32, IzentriveModulePtr> lList;
    // Only modules FModules has loaded; tree nodes that were never activated are not in the map.
    for (qint32 lID : FModules.LoadedIDs())
        lList.insert(lID, FModules.Module(lID));
    return lList;
}

// ---- tree -------------------------------------------------------------------------------------

qint32 TformMain::FocusedNodeID() const
{
    QTreeWidgetItem *lItem = FTreeList->currentItem();
    // The colId value, not the module id: catid * 10000 + moduleid for modules, catid * 10000 for
    // categories.
    return lItem ? lItem->data(colId, Qt::DisplayRole).toInt() : 0;
}

qint32 TformMain::FocusedModuleID() const
{
    QTreeWidgetItem *lItem = FTreeList->currentItem();
    return lItem ? lItem->data(colModuleId, Qt::DisplayRole).toInt() : 0;
}

bool TformMain::FocusTreeNode(qint32 mNodeID)
{
    // Matches the colId text exactly at every level. The first hit becomes current, which fires
    // currentItemChanged.
    const auto lItems = FTreeList->findItems(QString::number(mNodeID), Qt::MatchExactly | Qt::MatchRecursive, colId);
    if (lItems.isEmpty())
        return false;
    FTreeList->setCurrentItem(lItems.first());
    return true;
}

void TformMain::OnTreeCurrentChanged(QTreeWidgetItem *mCurrent)
{
    // Ignored while the tree loads and before InitializeWindow ends; category nodes activate
    // nothing.
    if (!FInitialized || !mCurrent)
        return;
    const qint32 lNodeID = mCurrent->data(colId, Qt::DisplayRole).toInt();
    if (TMain::NodeType(lNodeID) != ntModule)
        return;
    kz::TkzLog::Send(QStringLiteral("Focused"), QString::number(lNodeID));
    try {
        ActivateModule(lNodeID % 10000);
    } catch (const std::exception &lError) {
        kz::TkzLog::SendException(QStringLiteral("ActivateModule"), lError);
        ShowError(QString::fromUtf8(lError.what()));
    }
}

int TformMain::LoadModulesAndCategories(int mGroupIndex)
{
    // Clearing and refilling the tree changes the current item, which must not activate modules
    // meanwhile.
    FInitialized = false;
    // Refocused in the guard while FInitialized is still false, so the reload itself activates
    // nothing. Callers that need activation do it themselves, as the group combo handler does.
    const qint32 lFocused = FocusedNodeID();
    FTreeList->setUpdatesEnabled(false);
    // Sorting stays off while filling, so rows are not re-sorted on each insertion.
    FTreeList->setSortingEnabled(false);
    int lModules = 0;
    // The guard runs on return and on a raise from either SQL load, so the tree never stays frozen
    // or unsorted.
    auto lFinish = qScopeGuard([&] {
        FTreeList->setSortingEnabled(true);
        FTreeList->sortByColumn(colCaption, Qt::AscendingOrder);
        FTreeList->expandAll();
        if (lFocused > 0)
            FocusTreeNode(lFocused);
        FTreeList->setUpdatesEnabled(true);
        FInitialized = true;
    });
    FTreeList->clear();
    // Categories go first: LoadActiveModules finds its parent nodes among these top-level items.
    LoadCategoriesOfActiveModules(mGroupIndex);
    lModules = LoadActiveModules(mGroupIndex);
    // Counts every module row, including those placed at top level because their category has no
    // node.
    return lModules;
}

QString TformMain::ActiveModulesSql(const QString &mName, int mGroupIndex) const
{
    QString lJoin;
    // Example: group 3 reads ActiveModulesJoin.sql and puts 3 in for #groupid#, and the result
    // replaces #join# in the named file. At 0 or 1, #join# is simply removed.
    if (mGroupIndex > 1)
        lJoin = readMainSql(QStringLiteral("ActiveModulesJoin")).replace(QStringLiteral("#groupid#"), QString::number(mGroupIndex));
    return readMainSql(mName).replace(QStringLiteral("#join#"), lJoin);
}

void TformMain::LoadCategoriesOfActiveModules(int mGroupIndex)
{
    kz::TkzConnectionPtr lDb = FServices ? FServices->HostConnection() : nullptr;
    // With no host connection the tree stays empty and nothing is raised.
    if (!lDb)
        return;
    QSqlQuery lQuery(lDb->database());
    // A failing statement raises with the driver's error text.
    if (!lQuery.exec(ActiveModulesSql(QStringLiteral("ActiveModulesCategories"), mGroupIndex)))
        kz::kzRaise(QStringLiteral("Fehler beim Lesen der Kategorien: %1").arg(lQuery.lastError().text()));
    while (lQuery.next()) {
        const qint32 lCatID = lQuery.value(QStringLiteral("id")).toInt();
        auto *lItem = new QTreeWidgetItem();
        lItem->setText(colCaption, lQuery.value(QStringLiteral("caption")).toString());
        // Category 3 gets node id 30000. The encoding stays unique only while module ids stay
        // below 10000.
        lItem->setData(colId, Qt::DisplayRole, lCatID * 10000);
        // All categories are added as top-level nodes; parentid is stored but does not nest them.
        lItem->setData(colParentId, Qt::DisplayRole, lQuery.value(QStringLiteral("parentid")).toInt());
        lItem->setData(colModuleId, Qt::DisplayRole, 0);
        lItem->setData(colCatId, Qt::DisplayRole, lCatID);
        // Categories carry no star; SendTreeToLog prints this UserRole value.
        lItem->setData(colFav, Qt::UserRole, 0);
        FTreeList->addTopLevelItem(lItem);
    }
}

int TformMain::LoadActiveModules(int mGroupIndex)
{
    kz::TkzConnectionPtr lDb = FServices ? FServices->HostConnection() : nullptr;
    if (!lDb)
        return 0;
    // The category nodes appended before, by category id.
    QHash<qint32, QTreeWidgetItem *> lCategories;
    for (int i = 0; i < FTreeList->topLevelItemCount(); ++i) {
        QTreeWidgetItem *lItem = FTreeList->topLevelItem(i);
        // moduleid 0 marks category nodes, which are the only top-level items right after
        // LoadCategoriesOfActiveModules.
        if (lItem->data(colModuleId, Qt::DisplayRole).toInt() == 0)
            lCategories.insert(lItem->data(colCatId, Qt::DisplayRole).toInt(), lItem);
    }
    int lModules = 0;
    QSqlQuery lQuery(lDb->database());
    if (!lQuery.exec(ActiveModulesSql(QStringLiteral("ActiveModules"), mGroupIndex)))
        kz::kzRaise(QStringLiteral("Fehler beim Lesen der Module: %1").arg(lQuery.lastError().text()));
    while (lQuery.next()) {
        ++lModules;
        const qint32 lModuleID = lQuery.value(QStringLiteral("id")).toInt();
        const qint32 lCatID = lQuery.value(QStringLiteral("catid")).toInt();
        const int lFav = lQuery.value(QStringLiteral("fav")).toInt();
        auto *lItem = new QTreeWidgetItem();
        lItem->setText(colCaption, lQuery.value(QStringLiteral("caption")).toString());
        // Example: module 17 in category 3 gets id 30017 and parent 30000.
        lItem->setData(colId, Qt::DisplayRole, lCatID * 10000 + lModuleID);
        lItem->setData(colParentId, Qt::DisplayRole, lCatID * 10000);
        lItem->setData(colModuleId, Qt::DisplayRole, lModuleID);
        lItem->setData(colCatId, Qt::DisplayRole, lCatID);
        SetStarCell(lItem, lFav);
        // A non-empty connections column is only logged next to the caption.
        const QString lConnections = lQuery.value(QStringLiteral("connections")).toString();
        if (!lConnections.isEmpty())
            kz::TkzLog::Send(lItem->text(colCaption), lConnections);
        // QHash::value gives null for an unknown category, so such a module becomes a top-level
        // node.
        if (QTreeWidgetItem *lParent = lCategories.value(lCatID))
            lParent->addChild(lItem);
        else
            FTreeList->addTopLevelItem(lItem);
    }
    return lModules;
}

// ---- activation -------------------------------------------------------------------------------

void TformMain::ActivateModule(qint32 mModuleID)
{
    kz::TkzLog::Send(QStringLiteral("ActivateModule"), QString::number(mModuleID));
    IzentriveModulePtr lModule = FModules.ModuleByID(mModuleID);
    // The module becomes current before the form, result set and panes are shown, as those read
    // FModules.Current().
    FModules.SetCurrent(mModuleID);
    // Labels take the host's copies: they outlive the module's library.
    QTreeWidgetItem *lItem = FTreeList->currentItem();
    // The tree row's caption when the current row is this module; otherwise the caption from
    // FModules.
    FModuleCaption->setText(lItem && lItem->data(colModuleId, Qt::DisplayRole).toInt() == mModuleID
                                ? lItem->text(colCaption)
                                : FModules.Caption(mModuleID));
    FModuleFilename->setText(FModules.Filename(mModuleID));
    ReloadPresets();
    ShowModuleConfigForm();
    if (lModule->ResultSet())
        ShowResultSet(lModule);
    ShowDataPane(lModule->View().FShowDataPane);
    // The cached tables are set before Init; without services the module gets null.
    lModule->SetTables(FServices ? FServices->CachedTables() : nullptr);
    FModules.Init(mModuleID);
    // Presets can be used only when the module's FActivePresets is exactly 1.
    SetPresetControlsEnabled(lModule->Info().FActivePresets == 1);
}

void TformMain::SetPresetControlsEnabled(bool mEnabled)
{
    // The actions are switched apart from their tool bar, because disabling a widget leaves its
    // actions enabled.
    FPresetPane->setEnabled(mEnabled);
    FPresetToolBar->setEnabled(mEnabled);
    FActSavePreset->setEnabled(mEnabled);
    FActDeletePreset->setEnabled(mEnabled);
    FNewPreset->setEnabled(mEnabled);
}

void TformMain::ShowModuleConfigForm()
{
    // With no current module or no config form, the form embedded before stays in place.
    if (!FModules.Current())
        return;
    QWidget *lForm = FModules.Current()->ConfigForm();
    if (!lForm)
        return;
    QWidget *lHeld = FModuleFormItem->Control();
    // A different form held before is hidden and taken out but keeps the item as its parent.
    if (lHeld && lHeld != lForm) {
        lHeld->hide();
        FModuleFormItem->TakeControl();
    }
    // Updates stay off for the whole swap; the guard turns them back on along every path.
    FLayoutControl->setUpdatesEnabled(false);
    auto lEnd = qScopeGuard([this] { FLayoutControl->setUpdatesEnabled(true); });
    // The form's own height, taken before the first embedding lets the item resize it.
    if (!lForm->property(FormHeightProperty).isValid())
        lForm->setProperty(FormHeightProperty, lForm->height());
    // The height stored the first time is used from then on, even after the item has fixed the
    // form's size.
    const int lHeight = lForm->property(FormHeightProperty).toInt();
    // Takes the form out of any other item under FLayoutControl, hides that item, and fixes
    // FModuleFormItem to the stored height.
    kzLayout(FLayoutControl)->AttachControlToItem(lForm, FModuleFormItem, lHeight);
    FModuleFormItem->SetCaptionVisible(false);
    FModuleFormItem->setVisible(true);
    FSettingsGroup->setVisible(true);
    // Stored by module id, so DetachModule finds the form when that module is released.
    FEmbeddedForms.insert(FModules.Current()->ID(), lForm);
    lForm->show();
}

void TformMain::SetView(int mView)
{
    // mView is the page index. Values outside vtEmpty..vtFlexcel are ignored, so page 4 is reached
    // only through ShowModuleConfigInvalidPage.
    if (mView >= vtEmpty && mView <= vtFlexcel)
        FDataPages->setCurrentIndex(mView);
}

void TformMain::ShowModuleConfigInvalidPage()
{
    FDataPane->setTitle(QString());
    // Index 4 is the ModuleConfigInvalid page built last in BuildDataPane.
    FDataPages->setCurrentIndex(4);
}

void TformMain::AddPopupModuleButtonsToGrid()
{
    if (!FModules.Current())
        return;
    // Appends the module's popup actions to the host popup; the Hallo Welt entry removes them
    // again.
    if (QMenu *lMenu = FModules.Current()->GridPopupMenu())
        FGridPopup->addActions(lMenu->actions());
}

// ---- panes and labels -------------------------------------------------------------------------

void TformMain::ShowResultSet(const IzentriveModulePtr &mModule)
{
    if (!mModule)
        return;
    // The page is switched before the grid is bound.
    SetView(mModule->View().FCurrent);
    FDataGrid->Bind(mModule->ResultSet());
    // Remembers whose result set the grid shows (null when none), so DetachModule can unbind it
    // before that module goes.
    FGridModule = mModule->ResultSet() ? mModule.get() : nullptr;
}

void TformMain::ShowDataPane(bool mVisible)
{
    FDataPane->setVisible(mVisible);
    // The settings group's parent is the module area, whose layout BuildDataPane made a
    // QVBoxLayout.
    auto *lBox = qobject_cast<QVBoxLayout *>(FSettingsGroup->parentWidget()->layout());
    if (!lBox)
        return;
    // Visible data pane: the settings group keeps its height at the top; hidden: it fills.
    lBox->setStretchFactor(FSettingsGroup, mVisible ? 0 : 1);
    lBox->setAlignment(FSettingsGroup, mVisible ? Qt::AlignTop : Qt::Alignment());
    // The embedded form fills its item: at the form's own height above the data pane,
    // the whole height without it.
    if (TkzLayoutItem *lItem = FModuleFormItem) {
        const QWidget *lForm = lItem->Control();
        const int lHeight = lForm ? lForm->property(FormHeightProperty).toInt() : 0;
        // Visible with a stored height (say 180): the item is fixed at 180. Hidden: the limits are
        // reset, so the form fills the group. Visible without a stored height changes nothing.
        if (mVisible && lHeight > 0) {
            lItem->setFixedHeight(lHeight);
        } else if (!mVisible) {
            lItem->setMinimumHeight(0);
            lItem->setMaximumHeight(QWIDGETSIZE_MAX);
        }
    }
}

void TformMain::ShowPresetPane(int mWidth)
{
    // Width 0 hides the pane. Any other width is taken from the module area: sizes 1080 and 200
    // with width 300 give 980 and 300.
    if (mWidth != 0) {
        FPresetPane->setVisible(true);
        QList<int> lSizes = FPresetSplitter->sizes();
        const int lTotal = lSizes.value(0) + lSizes.value(1);
        // qMax keeps the module area from going negative when mWidth is larger than both panes
        // together.
        FPresetSplitter->setSizes({qMax(0, lTotal - mWidth), mWidth});
        FPresetPane->setProperty("paneWidth", mWidth);
    } else {
        FPresetPane->setVisible(false);
    }
}

void TformMain::ShowTreeListPane(bool mVisible)
{
    FTreePane->setVisible(mVisible);
    // The arrow points the way the pane would move: left to hide it, right to show it.
    FTreeToggle->setArrowType(mVisible ? Qt::LeftArrow : Qt::RightArrow);
    FTreeToggle->setProperty("imageIndex", mVisible ? 6 : 5);
}

void TformMain::ToggleTreeListVisibility()
{
    ShowTreeListPane(!FTreePane->isVisible());
}

void TformMain::SetLabelForModule(const IzentriveModulePtr &mModule)
{
    if (!mModule)
        return;
    // Both labels take host copies, so they do not refer to the module's strings once its library
    // is gone.
    FModuleCaption->setText(HostCopy(mModule->Info().FCaption));
    FModuleFilename->setText(HostCopy(mModule->Info().FFilename));
}

void TformMain::AppendModuleToTreeList(qint32 mModuleID)
{
    if (!FModules.Module(mModuleID))
        return;
    auto *lItem = new QTreeWidgetItem();
    lItem->setText(colCaption, FModules.Caption(mModuleID));
    // Added at top level, with the plain module id as node id and parentid set to the category id.
    lItem->setData(colId, Qt::DisplayRole, mModuleID);
    lItem->setData(colParentId, Qt::DisplayRole, FModules.CategoryID(mModuleID));
    lItem->setData(colModuleId, Qt::DisplayRole, mModuleID);
    lItem->setData(colCatId, Qt::DisplayRole, FModules.CategoryID(mModuleID));
    FTreeList->addTopLevelItem(lItem);
}

void TformMain::DetachModule(qint32 mModuleID, IzentriveModule *mModule)
{
    // Nothing of the host may point into the module once its library goes.
    if (FGridModule == mModule) {
        FDataGrid->Unbind();
        FGridModule = nullptr;
    }
    QPointer<QWidget> lForm = FEmbeddedForms.take(mModuleID);
    // The form leaves the item only if it is the one shown. Either way it is hidden, unparented
    // and parked below.
    if (lForm && FModuleFormItem->Control() == lForm.data()) {
        FModuleFormItem->TakeControl();
        FModuleFormItem->setVisible(false);
    }
    if (lForm) {
        lForm->hide();
        // With no parent, deleting the window's widgets does not free the form; it waits for
        // DeleteLeftoverForm.
        lForm->setParent(nullptr);
        FLeftoverForms.insert(mModuleID, lForm);
    }
}

void TformMain::DeleteLeftoverForm(qint32 mModuleID)
{
    // A form the module did not free itself goes before its code does.
    QPointer<QWidget> lForm = FLeftoverForms.take(mModuleID);
    // QPointer turns null when the module has already freed the form, and deleting null does
    // nothing; the same holds for an id with nothing parked.
    delete lForm.data();
}

// ---- module events ----------------------------------------------------------------------------

void TformMain::DoResultSetChanged(IzentriveModule *)
{
    if (IzentriveModulePtr lModule = FModules.Current())
        ShowResultSet(lModule);
}

void TformMain::DoDataViewConfig(IzentriveModule *)
{
    // Only turns checkbox selection on; a module without it does not turn it off.
    if (FModules.Current() && FModules.Current()->GridSelectWithCheckboxes())
        FDataGrid->SetCheckboxSelection(true);
}

void TformMain::DoViewChange(IzentriveModule *)
{
    if (!FModules.Current())
        return;
    const TzentriveModuleView &lView = FModules.Current()->View();
    // The module's view settings set the preset pane width, the tree's visibility and the data
    // pane.
    ShowPresetPane(lView.FPresetPaneWidth);
    ShowTreeListPane(!lView.FHideTreeList);
    ShowDataPane(lView.FShowDataPane);
}

void TformMain::DoModuleListChanged(IzentriveModule *)
{
    try {
        // Always reloads group 1, whatever group the combo shows.
        LoadModulesAndCategories(1);
    } catch (const std::exception &lError) {
        kz::TkzLog::SendException(QStringLiteral("DoModuleListChanged"), lError);
        ShowError(QString::fromUtf8(lError.what()));
    }
}

// The context object this drops the queued call if the window is destroyed first; otherwise
// Release runs in a later pass of the event loop.
void TformMain::DoModuleRelease(qint32 mModuleID)
{
    // The module's own code is still running: release it once its call has returned.
    QMetaObject::invokeMethod(
        this, [this, mModuleID] { FModules.Release(mModuleID); }, Qt::QueuedConnection);
}

void TformMain::DoConnectionEvent(const QString &mShort, qint32 mActive, const QString &mData)
{
    // Registry keys and captions must not point into the module's library.
    const QString lShort = HostCopy(mShort);
    const QString lData = HostCopy(mData);
    try {
        kz::TkzConnectionPtr lDb = dbZentrive();
        QSqlQuery lQuery = HostSql(lDb, QStringLiteral("SELECT id FROM settings WHERE short = :short"),
                                   {{QStringLiteral("short"), lShort}}, QStringLiteral("Fehler beim Lesen der Einstellungen"));
        // The rows for the short name are counted; with none, or with more than one, the event is
        // ignored.
        int lRows = 0;
        while (lQuery.next())
            ++lRows;
        if (lRows != 1)
            return;
        TzentriveConnections lRegistry = FServices->Connections();
        if (!lRegistry)
            return;
        const bool lIsDB = lShort.startsWith(QStringLiteral("db:"));
        const bool lIsSSH = lShort.startsWith(QStringLiteral("ssh:"));
        // An active db: or ssh: key already in the registry is only logged, so a repeated event
        // does not add it twice.
        if (mActive == 1 && (lIsDB || lIsSSH) && lRegistry->ContainsKey(lShort)) {
            kz::TkzLog::Send(QStringLiteral("Verbindung bereits registriert"), lShort);
            return;
        }
        // Active 1 creates a connection chosen by the db: or ssh: prefix. Active 0 removes the key
        // whatever its kind; other values or prefixes do nothing.
        if (mActive == 1 && lIsDB)
            TCommon::CreateUniConnectionAndAdd(lRegistry, lDb, lShort, lData);
        else if (mActive == 1 && lIsSSH)
            TCommon::CreateSSHConnectionAndAdd(lRegistry, lDb, lShort, lData);
        else if (mActive == 0)
            TCommon::DeleteConnectionAndRemove(lRegistry, lShort);
    } catch (const std::exception &lError) {
        kz::TkzLog::SendException(QStringLiteral("DoConnectionEvent"), lError);
        ShowError(QString::fromUtf8(lError.what()));
    }
}

// ---- commands ---------------------------------------------------------------------------------

void TformMain::BetaRemoveEverything()
{
    const QString lCaption = QStringLiteral("Alle Datenbankeinträge zurücksetzen");
    const QString lText = QStringLiteral("Sollen wirklich alle gespeicherten Verbindungseinstellungen gelöscht werden?");
    // ConfirmSink, when set, replaces the question box; in the box, Cancel is the default.
    const bool lOk = ConfirmSink() ? ConfirmSink()(this, lCaption, lText)
                                   : kz::kzMessageBox(this, QMessageBox::Question, lCaption, lText,
                                                      QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
                                         == QMessageBox::Ok;
    if (!lOk)
        return;
    try {
        // The settings rows go first; if that delete fails, it raises and the registry stays as it
        // was.
        HostSql(dbZentrive(), QStringLiteral("DELETE FROM settings"), {}, QStringLiteral("Fehler beim Löschen der Einstellungen"));
        TzentriveConnections lRegistry = FServices->Connections();
        // Two passes: first all database entries, then all SSH entries. The host database key is
        // skipped, so its connection stays.
        for (TzentriveConnType lKind : {ctDB, ctSSH}) {
            // The keys are copied at the start of each pass, so removing entries does not disturb
            // the loop.
            const QStringList lKeys = lRegistry->Keys();
            for (const QString &lKey : lKeys) {
                if (lKey == QLatin1String(ZentriveHostDatabaseKey))
                    continue;
                IzentriveConnectionPtr lEntry = lRegistry->Value(lKey);
                if (!lEntry || lEntry->ConnType() != lKind)
                    continue;
                TCommon::DeleteConnectionAndRemove(lRegistry, lKey);
                kz::TkzLog::Send(QStringLiteral("dm.Connections"), QString::number(lRegistry->Count()));
                kz::TkzLog::Send(QStringLiteral("mPair.Value.Short"), lKey);
            }
        }
        kz::TkzLog::Send(QStringLiteral("dm.Connections"), QString::number(lRegistry->Count()));
        // Then the node whose moduleid column reads 1002 is focused, if the tree has one, and the
        // current module refreshes its data.
        const auto lItems = FTreeList->findItems(QStringLiteral("1002"), Qt::MatchExactly | Qt::MatchRecursive, colModuleId);
        if (!lItems.isEmpty())
            FTreeList->setCurrentItem(lItems.first());
        if (IzentriveModulePtr lModule = CurrentModule())
            lModule->RefreshData();
    } catch (const std::exception &lError) {
        kz::TkzLog::SendException(QStringLiteral("BetaRemoveEverything"), lError);
        ShowError(QString::fromUtf8(lError.what()));
    }
}

void TformMain::OnFilenameClicked()
{
    const QString lName = FModuleFilename->text();
    // Copies the label text, which ActivateModule or SetLabelForModule set.
    QGuiApplication::clipboard()->setText(lName);
    const QString lMessage = QStringLiteral("Modulename \"%1\" in Zwischenablage kopiert.").arg(lName);
    if (MessageSink())
        MessageSink()(this, lMessage);
    else
        kz::kzMessageBox(this, QMessageBox::Information, QStringLiteral("Zentrive"), lMessage);
}

void TformMain::OnGridPopup(const QPoint &mPos)
{
    // The position is in the viewport's coordinates, as customContextMenuRequested gives it for a
    // scroll area, so it is mapped from the viewport.
    FGridPopup->popup(FDataGrid->Tree()->viewport()->mapToGlobal(mPos));
}

void TformMain::ConfigSave()
{
    QJsonArray lColumns;
    // Columns are written in view order. Width is written only for visible columns, so a hidden
    // column's width is not kept.
    for (kz::TkzGridColumn *lGridColumn : FDataGrid->ColumnsInViewOrder()) {
        QJsonObject lColumn;
        lColumn.insert(QStringLiteral("fieldname"), lGridColumn->FieldName());
        lColumn.insert(QStringLiteral("index"), lGridColumn->Index());
        if (lGridColumn->Visible())
            lColumn.insert(QStringLiteral("width"), lGridColumn->Width());
        lColumn.insert(QStringLiteral("visible"), lGridColumn->Visible());
        lColumns.append(lColumn);
    }
    QJsonObject lGrid;
    lGrid.insert(QStringLiteral("columns"), lColumns);
    QJsonObject lRoot;
    lRoot.insert(QStringLiteral("grid"), lGrid);
    // cols.json in the program folder, overwritten on each save.
    QFile lFile(HostProgramFolder() + QStringLiteral("/cols.json"));
    if (!lFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ShowError(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(lFile.fileName()));
        return;
    }
    lFile.write(QJsonDocument(lRoot).toJson(QJsonDocument::Indented));
}

void TformMain::ConfigLoad()
{
    QFile lFile(HostProgramFolder() + QStringLiteral("/cols.json"));
    if (!lFile.open(QIODevice::ReadOnly)) {
        ShowError(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.").arg(lFile.fileName()));
        return;
    }
    QJsonParseError lError{};
    const QJsonDocument lDoc = QJsonDocument::fromJson(lFile.readAll(), &lError);
    if (lError.error != QJsonParseError::NoError || !lDoc.isObject()) {
        ShowError(QStringLiteral("Die Datei \"%1\" enthält kein gültiges JSON.").arg(lFile.fileName()));
        return;
    }
    // A missing grid or columns key gives an empty array, and then nothing changes.
    const QJsonArray lColumns = lDoc.object().value(QStringLiteral("grid")).toObject().value(QStringLiteral("columns")).toArray();
    for (const QJsonValue &lValue : lColumns) {
        const QJsonObject lColumn = lValue.toObject();
        // Matched by field name, and unknown names are skipped. A missing visible value counts as
        // true, and a missing width leaves the width unchanged.
        kz::TkzGridColumn *lGridColumn = FDataGrid->ColumnByFieldName(lColumn.value(QStringLiteral("fieldname")).toString());
        if (!lGridColumn)
            continue;
        lGridColumn->SetVisible(lColumn.value(QStringLiteral("visible")).toBool(true));
        if (lColumn.contains(QStringLiteral("width")))
            lGridColumn->SetWidth(lColumn.value(QStringLiteral("width")).toInt());
    }
}

void TformMain::SendTreeToLog()
{
    QStringList lLines;
    // Visits every node depth-first, one line each: id;parentid;moduleid;catid;caption;fav value.
    QTreeWidgetItemIterator lIt(FTreeList);
    while (*lIt) {
        QTreeWidgetItem *lItem = *lIt;
        lLines << QStringLiteral("%1;%2;%3;%4;%5;%6")
                      .arg(lItem->text(colId), lItem->text(colParentId), lItem->text(colModuleId),
                           lItem->text(colCatId), lItem->text(colCaption), lItem->data(colFav, Qt::UserRole).toString());
        ++lIt;
    }
    kz::TkzLog::Send(QStringLiteral("tree"), lLines.join(QLatin1Char('\n')));
}

void TformMain::ShowStartupLog()
{
    if (TformInit *lLog = formInitInstance())
        lLog->ShowModal();
}

TformModules *TformMain::ModulesDialog()
{
    // Created on first use with the window as parent, then kept for later calls.
    if (!FModulesDialog)
        FModulesDialog = new TformModules(this);
    return FModulesDialog;
}

void TformMain::ShowModulesDialog()
{
    TformModules *lDialog = ModulesDialog();
    // Shown without blocking, unlike the menu command, which runs exec.
    lDialog->show();
    lDialog->raise();
}

void TformMain::ShowError(const QString &mMessage)
{
    // Always logged first, then passed to the sink, or shown in a critical box when no sink is
    // set.
    kz::TkzLog::SendError(mMessage);
    if (ErrorSink())
        ErrorSink()(mMessage);
    else
        kz::kzMessageBox(this, QMessageBox::Critical, QStringLiteral("Zentrive"), mMessage);
}

} // namespace zentrive::host
