/*
 * Builds the test bed the setupdesk tests share: it points the path lookups at the fixture's
 * temporary folder, puts a fresh copy of the setupdesk library into moduledir, adds a category and
 * the module's row, and empties `settings`. Dialogs are answered by a function that logs every
 * request in Asked and takes the replies queued by Reply in order, counting in Unexpected any
 * dialog that finds the queue empty. Activate loads the module through the host and records its
 * connection events. The other helpers find the form's controls by object name or by tree caption,
 * so each test works through the same widgets a user would. The destructor undoes the global
 * hooks.
 */
#include "tests/modules/admin/setupdesk/setupdeskbed.h"

#include "framework/ssh/zentriveprogramfolder.h"

#include "Common/base/kzexception.h"
#include "Common/data/kzdbfield.h"
#include "Common/grid/kztreelistview.h"
#include "Common/path/kzpath.h"
#include "tests/support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTest>

namespace zt::test {

TSetupdeskBed::TSetupdeskBed()
{
    // Both global path hooks point at the fixture's folder, so the host and the module resolve
    // moduledir and the database there.
    kz::TkzPath::SetProgramDirForTests(Fixture.Folder());
    zentrive::zentriveSetProgramFolderForTests(Fixture.Folder());
    const QString lLib = QStringLiteral("moduledir/mgmt_hub_setupdesk.so");
    // Removes any earlier copy first, so the bed always loads the library just built from the
    // build's binDir.
    QFile::remove(Fixture.File(lLib));
    if (!zt::test::copyFile(binDir() + QLatin1Char('/') + lLib, Fixture.File(lLib)))
        kz::kzRaise(QStringLiteral("setupdesk library missing"));
    // Category 10 and module row 1002 match what SetupdeskTree expects from the module's Info (ID
    // 1002, CategoryID 10).
    Fixture.Exec(QStringLiteral("INSERT INTO categories (id, caption, active) VALUES (10, 'Administration', 1)"));
    Fixture.AddModule(1002, QStringLiteral("mgmt_hub_setupdesk"), 10, 1, QStringLiteral("Einstellungen"));
    // Every test starts with no settings rows, so the tree shows only its two roots until a test
    // adds rows.
    Fixture.Exec(QStringLiteral("DELETE FROM settings"));
    // Every request is logged before the reply is chosen. When no reply is queued, Unexpected is
    // raised and a default-constructed reply is returned, so the tests can check Unexpected == 0
    // to prove that no dialog went unscripted.
    zentrive::TzentriveDialogs::SetAnswerer([this](const zentrive::TzentriveDialogRequest &mRequest) {
        Asked << mRequest;
        if (Replies.isEmpty()) {
            ++Unexpected;
            return zentrive::TzentriveDialogReply{};
        }
        return Replies.takeFirst();
    });
}

TSetupdeskBed::~TSetupdeskBed()
{
    // Clears the answerer first, because its function captures this and must not be called after
    // the bed is gone.
    zentrive::TzentriveDialogs::SetAnswerer({});
    Form = nullptr;
    // Drops the form pointer and the module before the main window is reset, and clears the path
    // hooks last.
    Module.reset();
    Fixture.ResetMain();
    zentrive::zentriveSetProgramFolderForTests(QString());
    kz::TkzPath::SetProgramDirForTests(QString());
}

void TSetupdeskBed::Activate()
{
    Main = &Fixture.Main();
    Main->resize(1400, 800);
    Main->show();
    // Activation loads the library on the first call. The module is then looked up in the host's
    // list, and an exception carries the fixture's errors when it is missing.
    Main->ActivateModule(1002);
    Module = Main->ModuleList().value(1002);
    if (!Module)
        kz::kzRaise(QStringLiteral("setupdesk not loaded: ") + Fixture.Errors().join(QStringLiteral("; ")));
    Form = Module->ConfigForm();
    // Record the events, then let the host react as it does.
    auto &lEvent = Module->Events().FOnConnectionEvent;
    // FWrapped makes a second Activate keep the existing wrapper; wrapping again would record each
    // event twice. Nothing is wrapped when the host installed no handler.
    if (lEvent && !FWrapped) {
        FWrapped = true;
        auto lHost = lEvent;
        lEvent = [this, lHost](const QString &mShort, qint32 mActive, const QString &mData) {
            Events << TEvent{mShort, mActive, mData};
            // Records the event before passing it on, so Events keeps the order in which the
            // module sent the events.
            lHost(mShort, mActive, mData);
        };
    }
    // Gives the event loop several passes, so work queued by the activation has run before the
    // test continues.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

int TSetupdeskBed::AddSetting(int mID, const QString &mShort, const QString &mCaption, const QString &mType,
                              const QString &mData, int mActive)
{
    QSqlQuery lQuery(Fixture.Db()->database());
    // With mID > 0 the id is given explicitly; otherwise the database assigns it. Either way
    // lastInsertId returns the new row's id, for example AddSetting(0, ...) into an empty table
    // gives the first id the table hands out.
    lQuery.prepare(mID > 0 ? QStringLiteral("INSERT INTO settings (id, short, caption, settingstype, data, active) "
                                            "VALUES (:id, :short, :caption, :type, :data, :active)")
                           : QStringLiteral("INSERT INTO settings (short, caption, settingstype, data, active) "
                                            "VALUES (:short, :caption, :type, :data, :active)"));
    if (mID > 0)
        lQuery.bindValue(QStringLiteral(":id"), mID);
    lQuery.bindValue(QStringLiteral(":short"), mShort);
    lQuery.bindValue(QStringLiteral(":caption"), mCaption);
    lQuery.bindValue(QStringLiteral(":type"), mType);
    lQuery.bindValue(QStringLiteral(":data"), mData);
    lQuery.bindValue(QStringLiteral(":active"), mActive);
    // A failing insert raises an exception with the database's error text instead of returning an
    // id.
    if (!lQuery.exec())
        kz::kzRaise(lQuery.lastError().text());
    return lQuery.lastInsertId().toInt();
}

// Returns the first column of the first row as text, or an empty string when the query returns no
// row. Failing SQL raises an exception naming the statement.
QString TSetupdeskBed::Value(const QString &mSql)
{
    QSqlQuery lQuery(Fixture.Db()->database());
    if (!lQuery.exec(mSql))
        kz::kzRaise(mSql + QStringLiteral(": ") + lQuery.lastError().text());
    return lQuery.next() ? lQuery.value(0).toString() : QString();
}

kz::TkzTreeListView *TSetupdeskBed::Tree() const
{
    return Form->findChild<kz::TkzTreeListView *>(QStringLiteral("cxDBTreeList1"));
}

kz::TkzDataSet *TSetupdeskBed::Table(const QString &mName) const { return Form->findChild<kz::TkzDataSet *>(mName); }

QStackedWidget *TSetupdeskBed::Pages() const { return Form->findChild<QStackedWidget *>(QStringLiteral("dxLayoutGroup1")); }

// The tests expect page 0 with nothing chosen, 1 for a database row and 2 for an SSH row.
int TSetupdeskBed::Page() const { return Pages()->currentIndex(); }

// Tries the object name first (for example "bbDBSave"), then falls back to the first action whose
// text matches exactly (for example "Einstellungen löschen").
QAction *TSetupdeskBed::Action(const QString &mText) const
{
    if (auto *lNamed = Form->findChild<QAction *>(mText))
        return lNamed;
    for (QAction *lAction : Form->findChildren<QAction *>())
        if (lAction->text() == mText)
            return lAction;
    return nullptr;
}

QLineEdit *TSetupdeskBed::Edit(const QString &mName) const { return Form->findChild<QLineEdit *>(mName); }

// Raises an exception for an unknown edit. Clearing first makes an empty mText leave the edit
// blank.
void TSetupdeskBed::Type(const QString &mEditName, const QString &mText)
{
    QLineEdit *lEdit = Edit(mEditName);
    if (!lEdit)
        kz::kzRaise(QStringLiteral("no edit ") + mEditName);
    lEdit->selectAll();
    // Select all followed by Delete clears the edit through key input, so the edit's change
    // handling runs as it would for a user.
    QTest::keyClick(lEdit, Qt::Key_Delete);
    // Key events carrying the text, so umlauts and dashes are typed too.
    for (const QChar lChar : mText) {
        // Sends key code 0 with the character as the event's text, so characters without a key
        // code of their own, such as umlauts and dashes, reach the edit too. A press and a release
        // are sent for each character.
        QKeyEvent lPress(QEvent::KeyPress, 0, Qt::NoModifier, QString(lChar));
        QApplication::sendEvent(lEdit, &lPress);
        QKeyEvent lRelease(QEvent::KeyRelease, 0, Qt::NoModifier, QString(lChar));
        QApplication::sendEvent(lEdit, &lRelease);
    }
}

namespace {
// Depth-first search of column 0, checking each node before its children. The first node with a
// matching caption wins, and an invalid index means no node has that caption.
QModelIndex findNode(const QAbstractItemModel *mModel, const QString &mCaption, const QModelIndex &mParent = {})
{
    for (int r = 0; r < mModel->rowCount(mParent); ++r) {
        const QModelIndex i = mModel->index(r, 0, mParent);
        if (i.data().toString() == mCaption)
            return i;
        const QModelIndex c = findNode(mModel, mCaption, i);
        if (c.isValid())
            return c;
    }
    return {};
}

// Lists the captions depth-first with two spaces per level, so a row under a root appears as "
// Fünf".
void collect(const QAbstractItemModel *mModel, QStringList &mOut, const QModelIndex &mParent = {}, int mDepth = 0)
{
    for (int r = 0; r < mModel->rowCount(mParent); ++r) {
        const QModelIndex i = mModel->index(r, 0, mParent);
        mOut << QString(mDepth * 2, QLatin1Char(' ')) + i.data().toString();
        collect(mModel, mOut, i, mDepth + 1);
    }
}
} // namespace

bool TSetupdeskBed::ClickNode(const QString &mCaption)
{
    kz::TkzTreeListView *lTree = Tree();
    const QModelIndex lNode = findNode(lTree->model(), mCaption);
    if (!lNode.isValid())
        return false;
    // Scrolls first so that visualRect gives the node's real rectangle, then clicks its centre.
    // processEvents lets the focus change reach the module before returning.
    lTree->scrollTo(lNode);
    const QRect lRect = lTree->visualRect(lNode);
    QTest::mouseClick(lTree->viewport(), Qt::LeftButton, {}, lRect.center());
    QApplication::processEvents();
    return true;
}

QStringList TSetupdeskBed::Captions() const
{
    QStringList lOut;
    collect(Tree()->model(), lOut);
    return lOut;
}

// Reads the current record of the form's "tTree" data set, not the view. Returns an empty value
// when the data set is missing or holds no rows.
QVariant TSetupdeskBed::Current(const QString &mField) const
{
    kz::TkzDataSet *lTree = Table(QStringLiteral("tTree"));
    if (!lTree || lTree->IsEmpty())
        return {};
    return lTree->FieldByName(mField)->Value();
}

bool TSetupdeskBed::IsBold(const QString &mCaption) const
{
    const QModelIndex lNode = findNode(Tree()->model(), mCaption);
    // A caption that no node has is reported as not bold.
    return lNode.isValid() && lNode.data(Qt::FontRole).value<QFont>().bold();
}

QString TSetupdeskBed::Status() const
{
    auto *lText = Form->findChild<QLabel *>(QStringLiteral("RzGlyphStatus1Text"));
    // "<no status>" marks a missing label, which a test can tell apart from an empty status text.
    return lText ? lText->text() : QStringLiteral("<no status>");
}

QString TSetupdeskBed::StatusTip() const
{
    auto *lStatus = Form->findChild<QWidget *>(QStringLiteral("RzGlyphStatus1"));
    return lStatus ? lStatus->toolTip() : QString();
}

int TSetupdeskBed::StatusImage() const
{
    auto *lStatus = Form->findChild<QWidget *>(QStringLiteral("RzGlyphStatus1"));
    // Returns -2 when the status widget is missing.
    return lStatus ? lStatus->property("imageIndex").toInt() : -2;
}

void TSetupdeskBed::Reply(bool mAccepted, const QString &mValue, int mIndex)
{
    // Queued replies are used first in, first out, one for each dialog the module opens.
    Replies << zentrive::TzentriveDialogReply{mAccepted, mValue, mIndex};
}

QJsonObject DataOf(TSetupdeskBed &mBed, int mID)
{
    // Parses the row's data column. A missing row or text that is not JSON gives an empty object.
    return QJsonDocument::fromJson(mBed.Value(QStringLiteral("SELECT data FROM settings WHERE id = %1").arg(mID)).toUtf8())
        .object();
}

} // namespace zt::test
