/*
 * Turns lists of button ids into QActions on a popup menu, and opens the matching campus page when
 * an action is clicked. A TzmButtons builder collects ids by looking up short names in a record
 * table, with 0 standing for a separator. AddButtonsToPopupMenu walks that list, gets each record
 * from the menu's GetRecByID, and names each action after category, short name, module id and
 * counter. A click reaches ButtonClick through a weak reference. The profile subclass then reads
 * the id from the "profileid" callback, builds the page with p7Url on the stored root and opens
 * it.
 */
#include "framework/p7/zentrivemenu.h"
#include "framework/p7/p7url.h"

#include "Common/base/kzexception.h"

#include <QAction>
#include <QMenu>
#include <QVariant>

namespace zentrive {

namespace {

// A-Z folded compare, as everywhere in the core library.
bool sameText(const QString &mA, const QString &mB)
{
    // Strings of different length can never match, so the per-character loop can index both
    // strings safely.
    if (mA.size() != mB.size())
        return false;
    for (qsizetype i = 0; i < mA.size(); ++i) {
        QChar a = mA.at(i), b = mB.at(i);
        // Only ASCII a to z are folded, by subtracting 32 to reach A to Z. Other characters must
        // match exactly, so "ä" and "Ä" differ.
        if (a >= QLatin1Char('a') && a <= QLatin1Char('z'))
            a = QChar(a.unicode() - 32);
        if (b >= QLatin1Char('a') && b <= QLatin1Char('z'))
            b = QChar(b.unicode() - 32);
        if (a != b)
            return false;
    }
    return true;
}

// Each btn call appends the id found under its short name and returns the same builder. Buttons
// therefore appear in call order, not table order.
class TzmP7ProfileButtons : public IzmP7ProfileButtons, public TzmButtons,
                            public std::enable_shared_from_this<TzmP7ProfileButtons>
{
public:
    kz::IkzIListPtr AsList() const override { return TzmButtons::AsList(); }
    IzmP7ProfileButtonsPtr AddSeparator() override { addSeparator(); return shared_from_this(); }
    IzmP7ProfileButtonsPtr btnAddresses() override { return add("Addresses"); }
    IzmP7ProfileButtonsPtr btnAntraege() override { return add("Antraege"); }
    IzmP7ProfileButtonsPtr btnEdit() override { return add("Edit"); }
    IzmP7ProfileButtonsPtr btnFinanzen() override { return add("Finanzen"); }
    IzmP7ProfileButtonsPtr btnKontakthistorie() override { return add("Kontakthistorie"); }
    IzmP7ProfileButtonsPtr btnLinks() override { return add("Links"); }
    IzmP7ProfileButtonsPtr btnProfile() override { return add("Profile"); }
    IzmP7ProfileButtonsPtr btnStatistic() override { return add("Statistic"); }
    IzmP7ProfileButtonsPtr btnStudentEdit() override { return add("StudentEdit"); }
    IzmP7ProfileButtonsPtr btnWeitere() override { return add("Weitere"); }
    IzmP7ProfileButtonsPtr btnWerdegang() override { return add("Werdegang"); }
    IzmP7ProfileButtonsPtr btnEmailApprovals() override { return add("EmailApprovals"); }

private:
    IzmP7ProfileButtonsPtr add(const char *mShort)
    {
        addByShort(zmP7ProfileTable(), QString::fromLatin1(mShort));
        return shared_from_this();
    }
};

} // namespace

// ---- button lists --------------------------------------------------------------------------

TzmButtons::TzmButtons() : FList(kz::kzIList()) {}

void TzmButtons::addSeparator()
{
    // Zero marks a separator. AddButtonsToPopupMenu turns it into a group break before the next
    // button.
    FList->Add(0);
}

void TzmButtons::addByShort(const TzmRecTable &mTable, const QString &mShort)
{
    // The first record whose short name matches wins. The search is linear over the table.
    for (const TzmRec &lRec : mTable) {
        if (sameText(lRec.Short, mShort)) {
            FList->Add(lRec.id);
            return;
        }
    }
    // An unknown short name raises before anything is appended, so the list is unchanged.
    kz::kzRaise(QStringLiteral("Unbekannter Menüeintrag \"%1\".").arg(mShort));
}

// ---- menu ----------------------------------------------------------------------------------

IzentriveMenuPtr TzentriveMenu::Category(const QString &mValue)
{
    FCategory = mValue;
    return shared_from_this();
}

IzentriveMenuPtr TzentriveMenu::ModuleID(int mValue)
{
    FModuleID = mValue;
    return shared_from_this();
}

IzentriveMenuPtr TzentriveMenu::P7Root(const QString &mRoot)
{
    FP7Root = mRoot;
    return shared_from_this();
}

IzentriveMenuPtr TzentriveMenu::BarManager(QObject *mBarManager)
{
    FBarManager = mBarManager;
    return shared_from_this();
}

IzentriveMenuPtr TzentriveMenu::PopupMenu(QMenu *mPopupMenu)
{
    FPopupMenu = mPopupMenu;
    return shared_from_this();
}

IzentriveMenuPtr TzentriveMenu::SetIFunc(const QString &mCaption, const TzmIntFunc &mFunction)
{
    // QMap::insert replaces an earlier callback of the same name. Names are case-sensitive, and
    // ButtonClick looks up exact lowercase names such as "profileid".
    FIFunc.insert(mCaption, mFunction);
    return shared_from_this();
}

IzentriveMenuPtr TzentriveMenu::SetSFunc(const QString &mCaption, const TzmStrFunc &mFunction)
{
    FSFunc.insert(mCaption, mFunction);
    return shared_from_this();
}

int TzentriveMenu::IFuncValue(const QString &mName) const
{
    const auto lIt = FIFunc.constFind(mName);
    // An empty std::function is treated like a missing one, so calling it cannot throw
    // bad_function_call.
    if (lIt == FIFunc.constEnd() || !*lIt)
        return 0;
    return (*lIt)();
}

void TzentriveMenu::ButtonClick(QAction *) {}

TzmRec TzentriveMenu::GetRecByID(int) const
{
    return TzmRec();
}

IzentriveMenuPtr TzentriveMenu::AddButtonsToPopupMenu(const kz::IkzIListPtr &mTags, int mCounter)
{
    // The popup menu must be set first, because every action is added to it.
    if (!FPopupMenu)
        kz::kzRaise(QStringLiteral("Dem Menü \"%1\" fehlt das Kontextmenü.").arg(FCategory));
    // Actions are parented to the bar manager when one is set, otherwise to the popup menu. Qt
    // deletes them together with that owner.
    QObject *lOwner = FBarManager ? FBarManager : static_cast<QObject *>(FPopupMenu);
    const QStringList lCategories = lOwner->property("barCategories").toStringList();
    // For example, category "Profile" looks for "profile category". The index is -1 when it is
    // absent or when the owner has no "barCategories" property, since an invalid QVariant gives an
    // empty list.
    const int lBarCategory = lCategories.indexOf(FCategory.toLower() + QStringLiteral(" category"));
    FCounter = mCounter;
    bool lPendingSeparator = false;
    // A weak reference, so the actions do not keep the menu alive. A click after the menu is
    // destroyed does nothing.
    const std::weak_ptr<TzentriveMenu> lSelf = shared_from_this();
    mTags->ForEach([&](int lId) {
        // Consecutive zeros collapse into one pending separator. A trailing zero adds nothing.
        if (lId == 0) {
            lPendingSeparator = true;
            return;
        }
        // An id the subclass does not know gives the empty record. The action is then created with
        // an empty caption and short name.
        const TzmRec lRec = GetRecByID(lId);
        // The multiplication is done in 64 bits so large module ids cannot overflow. For example,
        // module 3 and counter 1 give "bbProfileEdit301".
        const QString lName = QStringLiteral("bb") + FCategory + lRec.Short
                              + QString::number(qint64(FModuleID) * 100 + mCounter);
        // findChild also searches nested children. A duplicate raises in the middle of the loop,
        // and the actions already created by this call stay on the menu.
        if (lOwner->findChild<QAction *>(lName))
            kz::kzRaise(QStringLiteral("Ein Menüeintrag mit dem Namen \"%1\" existiert bereits.").arg(lName));
        auto *lAction = new QAction(lRec.caption, lOwner);
        lAction->setObjectName(lName);
        lAction->setStatusTip(lRec.caption);
        lAction->setToolTip(lRec.caption);
        // ButtonClick switches on this stored record id.
        lAction->setData(lRec.id);
        lAction->setProperty("barCategory", lBarCategory);
        // Using the action as context object drops the connection when the action is destroyed.
        QObject::connect(lAction, &QAction::triggered, lAction, [lSelf, lAction] {
            if (auto lMenu = lSelf.lock())
                lMenu->ButtonClick(lAction);
        });
        // No separator is added while the menu is still empty, so a leading zero never shows as a
        // line. The "beginGroup" property is still set.
        if (lPendingSeparator && !FPopupMenu->actions().isEmpty())
            FPopupMenu->addSeparator();
        lAction->setProperty("beginGroup", lPendingSeparator);
        FPopupMenu->addAction(lAction);
        lPendingSeparator = false;
    });
    return shared_from_this();
}

// ---- profile menu --------------------------------------------------------------------------

const TzmRecTable &zmP7ProfileTable()
{
    // The static local is built once on first use. Its ids 1 to 12 are the cases of
    // TzentriveMenuP7Profile::ButtonClick, so both must change together.
    static const TzmRecTable lTable = {
        {1, QStringLiteral("Profile"), QStringLiteral("Profil in P7 anzeigen")},
        {2, QStringLiteral("Edit"), QStringLiteral("Profil in P7 bearbeiten")},
        {3, QStringLiteral("Addresses"), QStringLiteral("Adressen des Profils in P7 bearbeiten")},
        {4, QStringLiteral("StudentEdit"), QStringLiteral("Studentendaten des Profils in P7 bearbeiten")},
        {5, QStringLiteral("Weitere"), QStringLiteral("Weitere Profildaten in P7 bearbeiten")},
        {6, QStringLiteral("Links"), QStringLiteral("Zuordnung des Profils in P7 bearbeiten")},
        {7, QStringLiteral("Statistic"), QStringLiteral("Statistik des Profils in P7 bearbeiten")},
        {8, QStringLiteral("Finanzen"), QStringLiteral("Finanzen des Profils in P7 bearbeiten")},
        {9, QStringLiteral("Werdegang"), QStringLiteral("Werdegang des Profils in P7 bearbeiten")},
        {10, QStringLiteral("Kontakthistorie"), QStringLiteral("Kontakthistorie des Profils in P7 öffnen")},
        {11, QStringLiteral("Antraege"), QStringLiteral("Anträge des Profils in P7 bearbeiten")},
        {12, QStringLiteral("EmailApprovals"), QStringLiteral("EMailFreigaben in P7 bearbeiten")},
    };
    return lTable;
}

TzmRec TzentriveMenuP7Profile::GetRecByID(int mId) const
{
    for (const TzmRec &lRec : zmP7ProfileTable())
        if (lRec.id == mId)
            return lRec;
    return TzmRec();
}

void TzentriveMenuP7Profile::ButtonClick(QAction *mSender)
{
    // Nothing happens when no callback is registered at all. If callbacks exist but none is named
    // "profileid", the id is 0: PageProfile then opens nothing, and the other pages are built with
    // 0.
    if (FIFunc.isEmpty() || !mSender)
        return;
    const int lId = IFuncValue(QStringLiteral("profileid"));
    // A fresh address object per click means a changed P7Root takes effect on the next click.
    const Ip7UrlPtr lUrl = p7Url(FP7Root);
    switch (mSender->data().toInt()) {
    case 1: lUrl->PageProfile(lId); break;
    case 2: lUrl->PageProfileEdit(lId); break;
    case 3: lUrl->PageProfileAddresses(lId); break;
    case 4: lUrl->PageProfileEdit(lId); break;
    case 5: lUrl->PageProfileWeitere(lId); break;
    case 6: lUrl->PageProfileLinks(lId); break;
    case 7: lUrl->PageProfileStatistic(lId); break;
    case 8: lUrl->PageProfileFinanzen(lId); break;
    case 9: lUrl->PageProfileWerdegang(lId); break;
    case 10: lUrl->PageProfileKontakthistorie(lId); break;
    case 11: lUrl->PageProfileAntraege(lId); break;
    case 12: lUrl->PageEmailApprovals(); break;
    // Unknown action ids open nothing.
    default: return;
    }
    lUrl->Open();
}

IzmP7ProfileButtonsPtr zmP7ProfileButtons()
{
    return std::make_shared<TzmP7ProfileButtons>();
}

IzentriveMenuPtr zentriveMenuP7Profile(int mModuleID)
{
    auto lMenu = std::make_shared<TzentriveMenuP7Profile>();
    // The category becomes part of each action name and of the bar category lookup. The root is
    // not set here, so the caller must set it with P7Root.
    lMenu->Category(QStringLiteral("Profile"));
    lMenu->ModuleID(mModuleID);
    return lMenu;
}

} // namespace zentrive
