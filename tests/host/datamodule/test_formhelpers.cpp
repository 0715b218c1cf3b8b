// Form geometry against a given work area, and embedding controls into layout items.
#include "host/formhelpers.h"

#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <functional>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace zentrive::host;

namespace {
// One table case: work area and desktop given to kzForm, the form's starting bounds, the helper
// calls to chain, and the bounds expected after them.
struct GeometryCase
{
    const char *name;
    QRect work;
    QRect desktop;
    QRect start; // form bounds before
    std::function<void(const IkzFormPtr &)> ops;
    QRect expected;
};

class FormGeometry : public ::testing::TestWithParam<GeometryCase>
{
};

// Work area 40 px shorter than the desktop; sizes and centering are taken from it.
const QRect cWork(0, 0, 1920, 1040);
const QRect cDesk(0, 0, 1920, 1080);
// A work area below a 40 px panel on a screen right of another one.
const QRect cWorkOff(1920, 40, 1600, 860);
const QRect cDeskOff(0, 0, 3520, 1080);
// Start bounds; calls that change only one axis keep the other from here.
const QRect cStart(10, 20, 400, 300);
} // namespace

// Calls change only the helper's Bounds; the widget keeps its geometry until Show applies them.
TEST_P(FormGeometry, BoundsAfterOperations)
{
    const GeometryCase &c = GetParam();
    QWidget lForm;
    lForm.setGeometry(c.start);
    IkzFormPtr lHelper = kzForm(&lForm, c.work, c.desktop);
    c.ops(lHelper);
    EXPECT_EQ(lHelper->Bounds(), c.expected);
    EXPECT_EQ(lForm.geometry(), c.start) << "only Show changes the form";
    lHelper->Show();
    EXPECT_EQ(lForm.geometry(), c.expected);
}

// Traces: 80% of 1920x1040 is 1536x832, centered at ((1920-1536)/2, (1040-832)/2) = (192, 104);
// PercentH(33) gives 1920*33/100 = 633, truncated; AlignRight(5) gives 1920-400-5 = 1515;
// AlignBottom gives 1040-300 = 740. Offset area: 50% is 800x430 at (1920+400, 40+215); FullWidth
// spans the desktop (0, width 3520) while FullHeight spans the work area (40, height 860).
INSTANTIATE_TEST_SUITE_P(
    Table, FormGeometry,
    ::testing::Values(
        GeometryCase{"Percent80", cWork, cDesk, cStart, [](auto f) { f->Percent(80); }, QRect(10, 20, 1536, 832)},
        GeometryCase{"Percent80Center", cWork, cDesk, cStart, [](auto f) { f->Percent(80)->Center(); },
                     QRect(192, 104, 1536, 832)},
        GeometryCase{"PercentHV", cWork, cDesk, cStart, [](auto f) { f->PercentH(33)->PercentV(10); },
                     QRect(10, 20, 633, 104)},
        GeometryCase{"CenterH", cWork, cDesk, cStart, [](auto f) { f->CenterH(); }, QRect(760, 20, 400, 300)},
        GeometryCase{"CenterV", cWork, cDesk, cStart, [](auto f) { f->CenterV(); }, QRect(10, 370, 400, 300)},
        GeometryCase{"FullWidth", cWork, cDesk, cStart, [](auto f) { f->FullWidth(); }, QRect(0, 20, 1920, 300)},
        GeometryCase{"FullHeight", cWork, cDesk, cStart, [](auto f) { f->FullHeight(); }, QRect(10, 0, 400, 1040)},
        GeometryCase{"AlignLeft", cWork, cDesk, cStart, [](auto f) { f->AlignLeft(5); }, QRect(5, 20, 400, 300)},
        GeometryCase{"AlignRight", cWork, cDesk, cStart, [](auto f) { f->AlignRight(5); },
                     QRect(1515, 20, 400, 300)},
        GeometryCase{"AlignTopBottom", cWork, cDesk, cStart, [](auto f) { f->AlignBottom(); },
                     QRect(10, 740, 400, 300)},
        GeometryCase{"AlignTop", cWork, cDesk, cStart, [](auto f) { f->AlignBottom()->AlignTop(); },
                     QRect(10, 0, 400, 300)},
        // The work area's origin counts.
        GeometryCase{"OffsetCenter", cWorkOff, cDeskOff, cStart, [](auto f) { f->Percent(50)->Center(); },
                     QRect(1920 + 400, 40 + 215, 800, 430)},
        GeometryCase{"OffsetAlignRightBottom", cWorkOff, cDeskOff, cStart,
                     [](auto f) { f->AlignRight(10)->AlignBottom(); }, QRect(1920 + 1190, 40 + 560, 400, 300)},
        GeometryCase{"OffsetFullHeightWidth", cWorkOff, cDeskOff, cStart,
                     [](auto f) { f->FullHeight()->FullWidth(); }, QRect(0, 40, 3520, 860)}),
    [](const auto &info) { return std::string(info.param.name); });

// Both sides give the same bounds: left 320+8 = 328 and width 1920-320-2*8 = 1584, so the form
// keeps an 8 px gap on each side of the other form.
TEST(FormGeometry, CenterLeftAndRightOfForm)
{
    QWidget lOther;
    lOther.setGeometry(0, 0, 320, 200);
    for (bool lLeft : {true, false}) {
        QWidget lForm;
        lForm.setGeometry(cStart);
        IkzFormPtr lHelper = kzForm(&lForm, cWork, cDesk);
        if (lLeft)
            lHelper->CenterLeftOfForm(&lOther, 8);
        else
            lHelper->CenterRightOfForm(&lOther, 8);
        EXPECT_EQ(lHelper->Bounds(), QRect(328, 20, 1920 - 320 - 16, 300));
    }
}

// Without an explicit area, the form's screen's available geometry is used; width is 80% in
// integer arithmetic and left is centered within that area.
TEST(FormGeometry, DefaultUsesTheScreensWorkArea)
{
    QWidget lForm;
    lForm.setGeometry(cStart);
    QScreen *lScreen = lForm.screen();
    ASSERT_NE(lScreen, nullptr);
    const QRect lWork = lScreen->availableGeometry();
    const QRect lBounds = kzForm(&lForm)->Percent(80)->Center()->Bounds();
    EXPECT_EQ(lBounds.width(), 80 * lWork.width() / 100);
    EXPECT_EQ(lBounds.left(), lWork.left() + (lWork.width() - lBounds.width()) / 2);
}

// A top-level frame attached to an item is reparented and stops being a window; its frame is
// removed and its window title becomes the item's caption, which is then hidden; the hidden item
// is shown.
TEST(Layout, AttachingAFormTakesItsCaptionAndHidesTheItemCaption)
{
    QWidget lLayoutControl;
    auto *lBox = new QVBoxLayout(&lLayoutControl);
    auto *lItem = new TkzLayoutItem(&lLayoutControl, "alt");
    lBox->addWidget(lItem);
    lItem->hide();

    auto *lForm = new QFrame(); // a window of its own until embedded
    lForm->setFrameShape(QFrame::Box);
    lForm->setWindowTitle("Modulformular");
    kzLayout(&lLayoutControl)->AttachControlToItem(lForm, lItem, 0);

    EXPECT_EQ(lItem->Control(), lForm);
    EXPECT_EQ(lForm->parentWidget(), lItem);
    EXPECT_FALSE(lForm->isWindow());
    EXPECT_EQ(lForm->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(lItem->Caption(), QString("Modulformular"));
    EXPECT_FALSE(lItem->CaptionVisible());
    EXPECT_FALSE(lItem->isHidden());
    EXPECT_FALSE(lForm->isHidden());
}

// Attaching the same form again moves it: the first item loses its control and is hidden, and a
// size of 120 fixes the new item's height at 120 px.
TEST(Layout, AttachingAHeldFormMovesItAndHidesTheOtherItem)
{
    QWidget lLayoutControl;
    auto *lBox = new QVBoxLayout(&lLayoutControl);
    auto *lA = new TkzLayoutItem(&lLayoutControl, "A");
    auto *lB = new TkzLayoutItem(&lLayoutControl, "B");
    lBox->addWidget(lA);
    lBox->addWidget(lB);
    auto *lForm = new QWidget();
    lForm->setWindowTitle("Formular");
    IkzLayoutPtr lLayout = kzLayout(&lLayoutControl);
    lLayout->AttachControlToItem(lForm, lA, 0)->AttachControlToItem(lForm, lB, 120);

    EXPECT_EQ(lA->Control(), nullptr);
    EXPECT_TRUE(lA->isHidden());
    EXPECT_EQ(lB->Control(), lForm);
    EXPECT_EQ(lForm->parentWidget(), lB);
    EXPECT_EQ(lB->Caption(), QString("Formular")); // still known as a form after the move
    EXPECT_FALSE(lB->CaptionVisible());
    EXPECT_EQ(lB->maximumHeight(), 120);
    EXPECT_EQ(lB->minimumHeight(), 120);
}

// The label is created with a parent and is no window, so its window title is ignored and the item
// keeps its own visible caption.
TEST(Layout, AttachingAPlainControlKeepsTheItemCaption)
{
    QWidget lLayoutControl;
    auto *lBox = new QVBoxLayout(&lLayoutControl);
    auto *lItem = new TkzLayoutItem(&lLayoutControl, "Details");
    lBox->addWidget(lItem);
    auto *lLabel = new QLabel("x", &lLayoutControl);
    lLabel->setWindowTitle("ignoriert");
    const int lHeightBefore = lItem->maximumHeight();
    kzLayout(&lLayoutControl)->AttachControlToItem(lLabel, lItem, 0);
    EXPECT_EQ(lItem->Control(), lLabel);
    EXPECT_EQ(lItem->Caption(), QString("Details"));
    EXPECT_TRUE(lItem->CaptionVisible());
    EXPECT_EQ(lItem->maximumHeight(), lHeightBefore); // mVSize 0 leaves the height alone
}
