/*
 * Builds message boxes whose text is shown as plain text, so any markup in it appears literally.
 * kzMessageBox creates one through kzNewMessageBox, runs it modally and deletes it afterwards.
 */
#include "Common/system/kzmessagebox.h"

#include <QPointer>

namespace kz {

QMessageBox *kzNewMessageBox(QWidget *mParent, QMessageBox::Icon mIcon, const QString &mCaption, const QString &mText,
                             QMessageBox::StandardButtons mButtons, QMessageBox::StandardButton mDefault)
{
    // The box is created with an empty text, and the text is set only after the format is fixed to
    // plain text.
    auto *lBox = new QMessageBox(mIcon, mCaption, QString(), mButtons, mParent);
    lBox->setTextFormat(Qt::PlainText);
    lBox->setText(mText);
    if (mDefault != QMessageBox::NoButton)
        lBox->setDefaultButton(mDefault);
    return lBox;
}

QMessageBox::StandardButton kzMessageBox(QWidget *mParent, QMessageBox::Icon mIcon, const QString &mCaption,
                                         const QString &mText, QMessageBox::StandardButtons mButtons,
                                         QMessageBox::StandardButton mDefault)
{
    // The parent may go while the box is open: the box is then gone with it.
    QPointer<QMessageBox> lBox = kzNewMessageBox(mParent, mIcon, mCaption, mText, mButtons, mDefault);
    const int lAnswer = lBox->exec();
    // If the parent was destroyed during exec, the box went with it and the QPointer is null, so
    // this delete does nothing.
    delete lBox.data();
    return QMessageBox::StandardButton(lAnswer);
}

} // namespace kz
