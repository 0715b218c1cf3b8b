// Message boxes show outside texts as they stand: markup and links stay visible characters.
#include "Common/system/kzmessagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QString cServerText =
    QStringLiteral("<b>Wartung</b> – bitte <a href=\"https://example.invalid/login\">hier anmelden</a>&nbsp;<br>sofort");

QLabel *textLabel(QMessageBox *mBox) { return mBox->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")); }

TEST(KzMessageBox, NewBoxShowsMarkupAsPlainText)
{
    std::unique_ptr<QMessageBox> lBox(kz::kzNewMessageBox(nullptr, QMessageBox::Warning, QStringLiteral("Fehler"),
                                                          cServerText, QMessageBox::Ok | QMessageBox::Cancel,
                                                          QMessageBox::Cancel));
    EXPECT_EQ(lBox->textFormat(), Qt::PlainText);
    EXPECT_EQ(lBox->text(), cServerText);
    QLabel *lLabel = textLabel(lBox.get());
    ASSERT_NE(lLabel, nullptr);
    EXPECT_EQ(lLabel->textFormat(), Qt::PlainText);
    EXPECT_EQ(lLabel->text(), cServerText);
    EXPECT_EQ(lBox->windowTitle(), QStringLiteral("Fehler"));
    EXPECT_EQ(lBox->defaultButton(), lBox->button(QMessageBox::Cancel));
    // The same text in a label of Qt's default format would be taken as markup.
    EXPECT_TRUE(Qt::mightBeRichText(cServerText));
}

TEST(KzMessageBox, ModalBoxShowsThePlainTextAndReturnsTheButton)
{
    Qt::TextFormat lShownFormat = Qt::RichText;
    QString lShownText;
    QTimer::singleShot(0, [&] {
        // The box of this test answers Yes (or closes), so that a failure never hangs.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *lBox = qobject_cast<QMessageBox *>(w);
            if (!lBox || !lBox->isVisible() || lBox->windowTitle() != QStringLiteral("Frage"))
                continue;
            if (QLabel *lLabel = textLabel(lBox)) {
                lShownFormat = lLabel->textFormat();
                lShownText = lLabel->text();
            }
            if (QAbstractButton *lYes = lBox->button(QMessageBox::Yes))
                lYes->click();
            else
                lBox->done(QMessageBox::Cancel);
        }
    });
    const QMessageBox::StandardButton lAnswer =
        kz::kzMessageBox(nullptr, QMessageBox::Question, QStringLiteral("Frage"), cServerText,
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    EXPECT_EQ(lAnswer, QMessageBox::Yes);
    EXPECT_EQ(lShownFormat, Qt::PlainText);
    EXPECT_EQ(lShownText, cServerText);
}

} // namespace
