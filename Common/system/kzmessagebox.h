// Message boxes that show their text as it stands. Texts that come from servers, databases
// or files (faults, error texts, values) never become rich text: no markup, no links.
#pragma once

#include "Common/commonexport.h"

#include <QMessageBox>
#include <QString>

namespace kz {

// Shows mText as plain text in a modal box; returns the button pressed.
ZT_COMMON_EXPORT QMessageBox::StandardButton kzMessageBox(QWidget *mParent, QMessageBox::Icon mIcon,
                                                          const QString &mCaption, const QString &mText,
                                                          QMessageBox::StandardButtons mButtons = QMessageBox::Ok,
                                                          QMessageBox::StandardButton mDefault = QMessageBox::NoButton);

// The same box, not yet shown (the caller opens it and owns it unless mParent does).
ZT_COMMON_EXPORT QMessageBox *kzNewMessageBox(QWidget *mParent, QMessageBox::Icon mIcon, const QString &mCaption,
                                              const QString &mText,
                                              QMessageBox::StandardButtons mButtons = QMessageBox::Ok,
                                              QMessageBox::StandardButton mDefault = QMessageBox::NoButton);

} // namespace kz
