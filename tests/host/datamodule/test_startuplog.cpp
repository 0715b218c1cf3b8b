// The start-up log window: lines, last-line replacement, the self-closing timer.
#include "host/startuplog.h"

#include "Common/base/kzexception.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using zentrive::host::TformInit;

// TformInit is built on its own with no owner; title, size, stay-on-top flag and scroll bars are
// fixed at construction, and the timer pointer stays null until the first ShowFor needs it.
TEST(StartupLog, WindowLooksAsSpecified)
{
    TformInit lForm;
    EXPECT_EQ(lForm.windowTitle(), QString("Anwendung starten und initialisieren"));
    EXPECT_EQ(lForm.size(), QSize(545, 304));
    EXPECT_TRUE(lForm.windowFlags() & Qt::WindowStaysOnTopHint);
    // The button box is created with the window but kept hidden; only ShowUntilClosed brings it
    // up, as a later test checks.
    auto *lButtons = lForm.findChild<QDialogButtonBox *>();
    ASSERT_NE(lButtons, nullptr);
    EXPECT_TRUE(lButtons->isHidden());
    EXPECT_EQ(lForm.Memo()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(lForm.Memo()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(lForm.Timer(), nullptr); // created on first use
}

// SetLastMessage overwrites the line the preceding SetMessage appended, so each pair leaves a
// single line. Placeholders are filled in order from the list, and "%%" yields one percent sign:
// "%d%% von %s" with {100, "drei"} gives "100% von drei".
TEST(StartupLog, MessagesAppendAndLastLineIsReplaced)
{
    TformInit lForm;
    lForm.SetMessage("Verbindung zu App-Datenbank wird hergestellt...");
    lForm.SetLastMessage("Verbindung zur App-Datenbank ist hergestellt.");
    lForm.SetMessage("SSH-Verbindung zu \"%s\" wird hergestellt...", {"Tunnel Süd"});
    lForm.SetLastMessage("SSH-Verbindung zu \"%s\" ist hergestellt.", {"Tunnel Süd"});
    lForm.SetMessage("%d%% von %s", {QVariant(100), "drei"});
    EXPECT_EQ(lForm.Lines(), QStringList({"Verbindung zur App-Datenbank ist hergestellt.",
                                          "SSH-Verbindung zu \"Tunnel Süd\" ist hergestellt.", "100% von drei"}));
}

// With no line to replace, SetLastMessage appends; once a line exists it replaces it, so two calls
// leave one line.
TEST(StartupLog, LastMessageOnEmptyLogAppends)
{
    TformInit lForm;
    lForm.SetLastMessage("erste Zeile");
    EXPECT_EQ(lForm.Lines(), QStringList({"erste Zeile"}));
    lForm.SetLastMessage("ersetzt");
    EXPECT_EQ(lForm.Lines(), QStringList({"ersetzt"}));
}

TEST(StartupLog, FormatWithTooFewArgumentsRaises)
{
    // FormatMessage is static and needs no window: two "%s" with one argument throws EkzException,
    // while text without placeholders and an empty list comes back unchanged.
    EXPECT_THROW(TformInit::FormatMessage("%s und %s", {"a"}), kz::EkzException);
    EXPECT_EQ(TformInit::FormatMessage("ohne Platzhalter", {}), QString("ohne Platzhalter"));
}

// ShowFor shows the window and starts the timer; when it fires, the window hides and the timer is
// inactive again. The 3000 ms wait only bounds how long a failure can take.
TEST(StartupLog, ShowForClosesAfterEachCallsInterval)
{
    TformInit lForm;
    lForm.ShowFor(100);
    EXPECT_TRUE(lForm.isVisible());
    ASSERT_NE(lForm.Timer(), nullptr);
    EXPECT_TRUE(lForm.Timer()->isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !lForm.isVisible(); }, 3000));
    EXPECT_FALSE(lForm.Timer()->isActive());

    // A later call with another interval uses its own interval.
    lForm.ShowFor(1500);
    // The second call sets its own interval; still being visible after 400 ms shows that the
    // earlier 100 ms was not reused.
    EXPECT_EQ(lForm.Timer()->interval(), 1500);
    QTest::qWait(400);
    EXPECT_TRUE(lForm.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !lForm.isVisible(); }, 5000));
}

// ShowUntilClosed stops a running ShowFor timer, so the window stays up and relies on the user
// instead.
TEST(StartupLog, ShowUntilClosedStaysUntilTheUserClosesIt)
{
    TformInit lForm;
    lForm.ShowFor(100);
    lForm.ShowUntilClosed();
    EXPECT_FALSE(lForm.Timer()->isActive());
    QTest::qWait(400);
    EXPECT_TRUE(lForm.isVisible());
    ASSERT_NE(lForm.CloseButton(), nullptr);
    EXPECT_TRUE(lForm.CloseButton()->isVisible());
    EXPECT_EQ(lForm.CloseButton()->text(), QString("Schließen"));
    // The box holds two buttons, the visible close button and a Cancel button that stays hidden.
    EXPECT_EQ(lForm.findChild<QDialogButtonBox *>()->buttons().size(), 2);
    EXPECT_FALSE(lForm.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->isVisible());
    QTest::mouseClick(lForm.CloseButton(), Qt::LeftButton);
    EXPECT_FALSE(lForm.isVisible());
    // Shown again by its timer it looks as before.
    lForm.ShowFor(100);
    // After a user close, a timed show hides the button box again, so the two modes do not leak
    // into each other.
    EXPECT_TRUE(lForm.findChild<QDialogButtonBox *>()->isHidden());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !lForm.isVisible(); }, 3000));
}

// A ShowFor while the timer runs throws "Der Timer läuft schon..." and leaves the first interval
// (5000) and the running timer untouched.
TEST(StartupLog, ShowForWhileRunningRaisesAndChangesNothing)
{
    TformInit lForm;
    lForm.ShowFor(5000);
    try {
        lForm.ShowFor(50);
        FAIL() << "no error";
    } catch (const kz::EkzException &e) {
        EXPECT_EQ(e.message(), QString("Der Timer läuft schon..."));
    }
    EXPECT_EQ(lForm.Timer()->interval(), 5000);
    EXPECT_TRUE(lForm.Timer()->isActive());
    QTest::qWait(200);
    EXPECT_TRUE(lForm.isVisible());
    // Calling DoOnTimer directly does what the timer firing does: it hides the window and stops
    // the timer, without waiting five seconds.
    lForm.DoOnTimer();
    EXPECT_FALSE(lForm.isVisible());
    EXPECT_FALSE(lForm.Timer()->isActive());
}

// formInit creates the global log window as a child of the given owner on first use. A later call
// returns the same object with its lines emptied, and formInitInstance only reads the pointer
// without creating anything.
TEST(StartupLog, GlobalWindowIsCreatedOnceAndEmptiedOnRequest)
{
    QWidget lOwner;
    TformInit *lFirst = zentrive::host::formInit(&lOwner);
    EXPECT_EQ(lFirst->parent(), &lOwner);
    lFirst->SetMessage("Zeile");
    EXPECT_EQ(zentrive::host::formInitInstance(), lFirst);
    EXPECT_EQ(zentrive::host::formInitInstance()->Lines(), QStringList({"Zeile"}));
    TformInit *lSecond = zentrive::host::formInit(&lOwner);
    EXPECT_EQ(lSecond, lFirst);
    EXPECT_TRUE(lSecond->Lines().isEmpty());
}

// Destroying the owner destroys the window as its child, and the global pointer reads null
// afterwards instead of dangling.
TEST(StartupLog, GlobalWindowGoesWithItsOwner)
{
    {
        QWidget lOwner;
        zentrive::host::formInit(&lOwner);
    }
    EXPECT_EQ(zentrive::host::formInitInstance(), nullptr);
}
