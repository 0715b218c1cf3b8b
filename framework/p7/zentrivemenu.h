// Popup menus of campus grids whose buttons open campus pages for the record under the cursor.
// A button list (ids in display order, 0 = separator) is turned into named QActions on a QMenu;
// the form hands in the current record's id through a named callback.
#pragma once

#include "framework/frameworkexport.h"

#include "Common/lists/kzilist.h"

#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QObject;

namespace zentrive {

// One menu button; id 0 is reserved for a separator.
struct ZT_FRAMEWORK_EXPORT TzmRec
{
    int id = 0;
    QString Short;
    QString caption;
    void Create() { *this = TzmRec(); }
};
using TzmRecTable = QList<TzmRec>;

class IzmButtons;
using IzmButtonsPtr = std::shared_ptr<IzmButtons>;

class ZT_FRAMEWORK_EXPORT IzmButtons
{
public:
    virtual ~IzmButtons() = default;
    virtual kz::IkzIListPtr AsList() const = 0;
};

class ZT_FRAMEWORK_EXPORT TzmButtons : public IzmButtons
{
public:
    TzmButtons();
    kz::IkzIListPtr AsList() const override { return FList; }

protected:
    // Appends the id of the button whose short name matches (A-Z folded); raises when unknown.
    void addByShort(const TzmRecTable &mTable, const QString &mShort);
    void addSeparator();
    kz::IkzIListPtr FList;
};

// {02A03C76-A9F4-4718-9AC1-245B9B38F606}
class IzmP7ProfileButtons;
using IzmP7ProfileButtonsPtr = std::shared_ptr<IzmP7ProfileButtons>;
class ZT_FRAMEWORK_EXPORT IzmP7ProfileButtons : public IzmButtons
{
public:
    virtual IzmP7ProfileButtonsPtr AddSeparator() = 0;
    virtual IzmP7ProfileButtonsPtr btnAddresses() = 0;
    virtual IzmP7ProfileButtonsPtr btnAntraege() = 0;
    virtual IzmP7ProfileButtonsPtr btnEdit() = 0;
    virtual IzmP7ProfileButtonsPtr btnFinanzen() = 0;
    virtual IzmP7ProfileButtonsPtr btnKontakthistorie() = 0;
    virtual IzmP7ProfileButtonsPtr btnLinks() = 0;
    virtual IzmP7ProfileButtonsPtr btnProfile() = 0;
    virtual IzmP7ProfileButtonsPtr btnStatistic() = 0;
    virtual IzmP7ProfileButtonsPtr btnStudentEdit() = 0;
    virtual IzmP7ProfileButtonsPtr btnWeitere() = 0;
    virtual IzmP7ProfileButtonsPtr btnWerdegang() = 0;
    virtual IzmP7ProfileButtonsPtr btnEmailApprovals() = 0;
};

using TzmIntFunc = std::function<int()>;
using TzmStrFunc = std::function<QString()>;

class IzentriveMenu;
using IzentriveMenuPtr = std::shared_ptr<IzentriveMenu>;

class ZT_FRAMEWORK_EXPORT IzentriveMenu
{
public:
    virtual ~IzentriveMenu() = default;
    virtual QString Category() const = 0;
    virtual IzentriveMenuPtr Category(const QString &mValue) = 0;
    virtual int ModuleID() const = 0;
    virtual IzentriveMenuPtr ModuleID(int mValue) = 0;
    virtual const QMap<QString, TzmIntFunc> &IFunc() const = 0;
    virtual const QMap<QString, TzmStrFunc> &SFunc() const = 0;
    // Creates one action per id of mTags on the popup menu (0 = a separator before the next one).
    // Raises EkzException when an action of that name already exists on the bar manager.
    virtual IzentriveMenuPtr AddButtonsToPopupMenu(const kz::IkzIListPtr &mTags, int mCounter) = 0;
    virtual IzentriveMenuPtr P7Root(const QString &mRoot) = 0;
    // The object that owns the actions (the form); its dynamic property "barCategories"
    // (QStringList) is the category list the actions' "barCategory" index refers to.
    virtual IzentriveMenuPtr BarManager(QObject *mBarManager) = 0;
    virtual IzentriveMenuPtr PopupMenu(QMenu *mPopupMenu) = 0;
    virtual IzentriveMenuPtr SetIFunc(const QString &mCaption, const TzmIntFunc &mFunction) = 0;
    virtual IzentriveMenuPtr SetSFunc(const QString &mCaption, const TzmStrFunc &mFunction) = 0;
};

class ZT_FRAMEWORK_EXPORT TzentriveMenu : public IzentriveMenu, public std::enable_shared_from_this<TzentriveMenu>
{
public:
    TzentriveMenu() = default;
    QString Category() const override { return FCategory; }
    IzentriveMenuPtr Category(const QString &mValue) override;
    int ModuleID() const override { return FModuleID; }
    IzentriveMenuPtr ModuleID(int mValue) override;
    const QMap<QString, TzmIntFunc> &IFunc() const override { return FIFunc; }
    const QMap<QString, TzmStrFunc> &SFunc() const override { return FSFunc; }
    IzentriveMenuPtr AddButtonsToPopupMenu(const kz::IkzIListPtr &mTags, int mCounter) override;
    IzentriveMenuPtr P7Root(const QString &mRoot) override;
    IzentriveMenuPtr BarManager(QObject *mBarManager) override;
    IzentriveMenuPtr PopupMenu(QMenu *mPopupMenu) override;
    IzentriveMenuPtr SetIFunc(const QString &mCaption, const TzmIntFunc &mFunction) override;
    IzentriveMenuPtr SetSFunc(const QString &mCaption, const TzmStrFunc &mFunction) override;

    // What a click does; the base does nothing.
    virtual void ButtonClick(QAction *mSender);
    // The button of an id; the base gives the empty record.
    virtual TzmRec GetRecByID(int mId) const;

protected:
    // The registered callback's value, 0 when none is registered under the name.
    int IFuncValue(const QString &mName) const;

    QString FCategory;
    int FModuleID = 0;
    QString FP7Root;
    int FCounter = 0;
    QObject *FBarManager = nullptr;
    QMap<QString, TzmIntFunc> FIFunc;
    QMap<QString, TzmStrFunc> FSFunc;
    QMenu *FPopupMenu = nullptr;
};

// The twelve buttons of the profile menu, ids 1 to 12.
const TzmRecTable &zmP7ProfileTable();

class ZT_FRAMEWORK_EXPORT TzentriveMenuP7Profile : public TzentriveMenu
{
public:
    void ButtonClick(QAction *mSender) override;
    TzmRec GetRecByID(int mId) const override;
};

IzmP7ProfileButtonsPtr zmP7ProfileButtons();
IzentriveMenuPtr zentriveMenuP7Profile(int mModuleID);

} // namespace zentrive
