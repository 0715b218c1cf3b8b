// What the setupdesk tests share: a program folder with its own zentrive.db, setupdesk loaded
// by the real host from moduledir and activated in its main window, the form's controls by
// name, and the dialogs answered from a script.
#pragma once

#include "tests/host/modulemanager/hostfixture.h"

#include "framework/forms/zentrivedialogs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <ostream>

class QAction;
class QLineEdit;
class QStackedWidget;

namespace kz {
class TkzDataSet;
class TkzTreeListView;
} // namespace kz

namespace zt::test {

class TSetupdeskBed
{
public:
    TSetupdeskBed();
    ~TSetupdeskBed();

    THostFixture Fixture;
    zentrive::host::TformMain *Main = nullptr;
    zentrive::IzentriveModulePtr Module;
    QWidget *Form = nullptr;

    // Activates setupdesk in the host (loads it on the first call).
    void Activate();
    // A settings row with an explicit id (0 = the next one); returns its id.
    int AddSetting(int mID, const QString &mShort, const QString &mCaption, const QString &mType,
                   const QString &mData, int mActive = 0);
    QString Value(const QString &mSql);

    kz::TkzTreeListView *Tree() const;
    kz::TkzDataSet *Table(const QString &mName) const;
    QStackedWidget *Pages() const;
    int Page() const;
    // The action of that object name, else the first one with that text.
    QAction *Action(const QString &mText) const;
    QLineEdit *Edit(const QString &mName) const;
    template <class T> T *Child(const QString &mName) const { return Form->findChild<T *>(mName); }
    // Types into an edit as a user does (the field follows).
    void Type(const QString &mEditName, const QString &mText);
    // Clicks the node with that caption in the tree; false when there is none.
    bool ClickNode(const QString &mCaption);
    QStringList Captions() const;
    // The focused tree row's field.
    QVariant Current(const QString &mField) const;
    bool IsBold(const QString &mCaption) const;
    QString Status() const;
    QString StatusTip() const;
    int StatusImage() const;

    // ---- dialogs ----
    // Replies given in order; a dialog without a reply left is answered "cancel" and noted.
    void Reply(bool mAccepted, const QString &mValue = QString(), int mIndex = -1);
    QList<zentrive::TzentriveDialogRequest> Asked;
    QList<zentrive::TzentriveDialogReply> Replies;
    int Unexpected = 0;

    // Connection events the module sent (also passed on to the host).
    struct TEvent
    {
        QString Short;
        int Active;
        QString Data;
    };
    QList<TEvent> Events;

private:
    bool FWrapped = false;
};

// One `settings` row's JSON "data" as an object.
QJsonObject DataOf(TSetupdeskBed &mBed, int mID);

} // namespace zt::test

// Readable QString values in test failures.
inline void PrintTo(const QString &mValue, std::ostream *mOut) { *mOut << '"' << mValue.toStdString() << '"'; }
