/*
 * TkzForm keeps its own left, top, width and height for a widget, and each fluent call rewrites
 * some of them from the work-area or desktop rectangle it was given. Only Show writes them back to
 * the widget. Sizing calls must come before placing calls, because AlignRight, AlignBottom and the
 * centring calls read the current width or height. TkzLayoutItem stacks an optional caption above
 * one control. TkzLayout moves a control into one item found under a widget and takes it out of,
 * and hides, any other such item that held it.
 */
#include "host/formhelpers.h"

#include "Common/strings/kzstr.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace zentrive::host {

// ---- TkzForm ----------------------------------------------------------------

TkzForm::TkzForm(QWidget *mForm, const QRect &mWorkArea, const QRect &mDesktop)
    : FForm(mForm), FWorkArea(mWorkArea), FDesktop(mDesktop)
{
    // A null form leaves all four bounds at zero, and Show then changes nothing.
    const QRect lGeo = mForm ? mForm->geometry() : QRect();
    FLeft = lGeo.left();
    FTop = lGeo.top();
    FWidth = lGeo.width();
    FHeight = lGeo.height();
}

IkzFormPtr TkzForm::Show()
{
    if (FForm)
        FForm->setGeometry(FLeft, FTop, FWidth, FHeight);
    return Self();
}

IkzFormPtr TkzForm::FullWidth()
{
    // Uses the desktop rectangle, not the work area, so the form may run under task bars;
    // FullHeight below uses the work area.
    FWidth = FDesktop.width();
    FLeft = FDesktop.left();
    return Self();
}

IkzFormPtr TkzForm::FullHeight()
{
    FHeight = FWorkArea.height();
    FTop = FWorkArea.top();
    return Self();
}

IkzFormPtr TkzForm::AlignLeft(int mMargin)
{
    FLeft = FWorkArea.left() + mMargin;
    return Self();
}

IkzFormPtr TkzForm::AlignRight(int mMargin)
{
    // Example: work area left 0 and width 1920, form width 400, margin 10 give left 1920 - 400 -
    // 10 = 1510.
    FLeft = FWorkArea.left() + FWorkArea.width() - FWidth - mMargin;
    return Self();
}

IkzFormPtr TkzForm::AlignTop()
{
    FTop = FWorkArea.top();
    return Self();
}

IkzFormPtr TkzForm::AlignBottom()
{
    FTop = FWorkArea.top() + FWorkArea.height() - FHeight;
    return Self();
}

IkzFormPtr TkzForm::Percent(int mPercent)
{
    // Width is set first, then height; neither call moves the form.
    PercentH(mPercent);
    return PercentV(mPercent);
}

IkzFormPtr TkzForm::PercentH(int mPercent)
{
    // The product comes before the division: 50 percent of a 1366-wide work area gives 68300 / 100
    // = 683.
    FWidth = mPercent * FWorkArea.width() / 100;
    return Self();
}

IkzFormPtr TkzForm::PercentV(int mPercent)
{
    FHeight = mPercent * FWorkArea.height() / 100;
    return Self();
}

IkzFormPtr TkzForm::Center()
{
    CenterH();
    return CenterV();
}

IkzFormPtr TkzForm::CenterH()
{
    // Reads FWidth, so call it after sizing. Example: left 0, width 1920, form 800 give (1920 -
    // 800) / 2 = 560.
    FLeft = FWorkArea.left() + (FWorkArea.width() - FWidth) / 2;
    return Self();
}

IkzFormPtr TkzForm::CenterV()
{
    FTop = FWorkArea.top() + (FWorkArea.height() - FHeight) / 2;
    return Self();
}

IkzFormPtr TkzForm::CenterLeftOfForm(QWidget *mForm, int mSpace)
{
    // A null reference form counts as width 0, so the form then spans the work area minus a space
    // on each side.
    const int lOther = mForm ? mForm->width() : 0;
    FLeft = FWorkArea.left() + mSpace + lOther;
    // Example: work area 0 to 1920, reference form 300 wide, space 8 give left 308 and width 1920
    // - 300 - 16 = 1604.
    FWidth = FWorkArea.width() - lOther - 2 * mSpace;
    return Self();
}

// Gives exactly the bounds of CenterLeftOfForm: the form is placed past the reference form's
// width, measured from the work area's left edge.
IkzFormPtr TkzForm::CenterRightOfForm(QWidget *mForm, int mSpace) { return CenterLeftOfForm(mForm, mSpace); }

IkzFormPtr kzForm(QWidget *mForm, const QRect &mWorkArea, const QRect &mDesktop)
{
    return std::make_shared<TkzForm>(mForm, mWorkArea, mDesktop);
}

IkzFormPtr kzForm(QWidget *mForm)
{
    // Falls back to the primary screen when the form is null or not on a screen yet; with no
    // screen at all both rectangles stay empty.
    QScreen *lScreen = mForm && mForm->screen() ? mForm->screen() : QGuiApplication::primaryScreen();
    const QRect lWork = lScreen ? lScreen->availableGeometry() : QRect();
    const QRect lDesk = lScreen ? lScreen->virtualGeometry() : QRect();
    return kzForm(mForm, lWork, lDesk);
}

// ---- TkzLayoutItem ----------------------------------------------------------

TkzLayoutItem::TkzLayoutItem(QWidget *mParent, const QString &mCaption) : QWidget(mParent)
{
    // No outer margins and 2 pixels between caption and control.
    FBox = new QVBoxLayout(this);
    FBox->setContentsMargins(0, 0, 0, 0);
    FBox->setSpacing(2);
    FCaption = new QLabel(mCaption, this);
    FCaption->setObjectName("caption");
    FCaption->setTextFormat(Qt::PlainText); // a form's title as it stands
    // An empty caption hides the label, so the control gets the whole item.
    FCaption->setVisible(!mCaption.isEmpty());
    FBox->addWidget(FCaption);
}

QString TkzLayoutItem::Caption() const { return FCaption->text(); }

void TkzLayoutItem::SetCaption(const QString &mCaption) { FCaption->setText(mCaption); }

// isHidden reads the label's own flag, so this stays true while the item itself is hidden.
bool TkzLayoutItem::CaptionVisible() const { return !FCaption->isHidden(); }

void TkzLayoutItem::SetCaptionVisible(bool mVisible) { FCaption->setVisible(mVisible); }

QWidget *TkzLayoutItem::TakeControl()
{
    QWidget *lControl = FControl;
    if (lControl) {
        // The control leaves the layout and is hidden but keeps this item as its parent; the
        // caller decides what happens to it next.
        FBox->removeWidget(lControl);
        lControl->hide();
        FControl = nullptr;
    }
    return lControl;
}

void TkzLayoutItem::SetControl(QWidget *mControl)
{
    // Setting the held control again does nothing, so it is not taken out, hidden and shown again.
    if (mControl == FControl)
        return;
    TakeControl();
    if (!mControl)
        return;
    mControl->setParent(this);
    // Stretch 1 gives the control all the height left below the caption.
    FBox->addWidget(mControl, 1);
    FControl = mControl;
    mControl->show();
}

// ---- TkzLayout --------------------------------------------------------------

namespace {
// A form is a window of its own; once embedded it keeps a mark, so a later move still knows it.
const char *const cFormMark = "kzIsForm";

bool IsForm(QWidget *mControl)
{
    // The mark is set as a side effect of the check and is not cleared anywhere here.
    if (mControl->isWindow())
        mControl->setProperty(cFormMark, true);
    return mControl->property(cFormMark).toBool();
}
} // namespace

IkzLayoutPtr TkzLayout::AttachControlToItem(QWidget *mControl, TkzLayoutItem *mTargetItem, int mVSize)
{
    // A null control or item changes nothing but still returns the layout for chaining.
    if (!mControl || !mTargetItem)
        return shared_from_this();
    // Checked before SetControl reparents the control, while a form is still a window.
    const bool lIsForm = IsForm(mControl);
    if (FLayoutControl) {
        // Searches all descendants of the layout widget. The target item is skipped so that it
        // keeps its control.
        const auto lItems = FLayoutControl->findChildren<TkzLayoutItem *>();
        for (TkzLayoutItem *lItem : lItems) {
            if (lItem != mTargetItem && lItem->Control() == mControl) {
                lItem->TakeControl();
                lItem->hide();
            }
        }
    }
    if (lIsForm) {
        // The title is stored although the caption is hidden just below, so Caption() still
        // returns it.
        mTargetItem->SetCaption(kz::kzDeepCopy(mControl->windowTitle()));
        if (auto *lFrame = qobject_cast<QFrame *>(mControl))
            lFrame->setFrameShape(QFrame::NoFrame);
        mTargetItem->SetCaptionVisible(false);
    }
    mTargetItem->show();
    mTargetItem->SetControl(mControl);
    // A size of 0 or less leaves the item's height limits as they are.
    if (mVSize > 0)
        mTargetItem->setFixedHeight(mVSize);
    return shared_from_this();
}

IkzLayoutPtr kzLayout(QWidget *mLayoutControl) { return std::make_shared<TkzLayout>(mLayoutControl); }

} // namespace zentrive::host
