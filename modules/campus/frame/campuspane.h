// The list pane of the campus forms: a bold caption above a read-only grid that takes the
// height, in a widget without margins.
#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace kz {
class TkzGridView;
} // namespace kz

namespace zentrive::campus {

// Creates the pane below mParent; mCaption and mGrid (object name mName) receive its widgets.
QWidget *CaptionedGridPane(QWidget *mParent, QLabel *&mCaption, kz::TkzGridView *&mGrid, const QString &mName,
                           const QString &mCaptionText = QString());

} // namespace zentrive::campus
