// Fluent helpers for host windows: sizing and placing a form relative to the screen's
// work area, and embedding a form or control into an item of a layout.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>

class QLabel;
class QVBoxLayout;

namespace zentrive::host {

class IkzForm;
using IkzFormPtr = std::shared_ptr<IkzForm>;

// Works on a copy of the form's bounds; only Show changes the form.
class IkzForm
{
public:
    virtual ~IkzForm() = default;
    virtual IkzFormPtr Show() = 0;
    virtual IkzFormPtr FullWidth() = 0;
    virtual IkzFormPtr FullHeight() = 0;
    virtual IkzFormPtr AlignLeft(int mMargin) = 0;
    virtual IkzFormPtr AlignRight(int mMargin) = 0;
    virtual IkzFormPtr AlignTop() = 0;
    virtual IkzFormPtr AlignBottom() = 0;
    virtual IkzFormPtr Percent(int mPercent) = 0;
    virtual IkzFormPtr PercentH(int mPercent) = 0;
    virtual IkzFormPtr PercentV(int mPercent) = 0;
    virtual IkzFormPtr Center() = 0;
    virtual IkzFormPtr CenterH() = 0;
    virtual IkzFormPtr CenterV() = 0;
    virtual IkzFormPtr CenterLeftOfForm(QWidget *mForm, int mSpace) = 0;
    virtual IkzFormPtr CenterRightOfForm(QWidget *mForm, int mSpace) = 0;
    // The working bounds as they stand.
    virtual QRect Bounds() const = 0;
};

class TkzForm : public IkzForm, public std::enable_shared_from_this<TkzForm>
{
public:
    TkzForm(QWidget *mForm, const QRect &mWorkArea, const QRect &mDesktop);

    IkzFormPtr Show() override;
    IkzFormPtr FullWidth() override;
    IkzFormPtr FullHeight() override;
    IkzFormPtr AlignLeft(int mMargin) override;
    IkzFormPtr AlignRight(int mMargin) override;
    IkzFormPtr AlignTop() override;
    IkzFormPtr AlignBottom() override;
    IkzFormPtr Percent(int mPercent) override;
    IkzFormPtr PercentH(int mPercent) override;
    IkzFormPtr PercentV(int mPercent) override;
    IkzFormPtr Center() override;
    IkzFormPtr CenterH() override;
    IkzFormPtr CenterV() override;
    IkzFormPtr CenterLeftOfForm(QWidget *mForm, int mSpace) override;
    IkzFormPtr CenterRightOfForm(QWidget *mForm, int mSpace) override;
    QRect Bounds() const override { return QRect(FLeft, FTop, FWidth, FHeight); }

private:
    IkzFormPtr Self() { return shared_from_this(); }

    QWidget *FForm;
    qint32 FHeight, FLeft, FTop, FWidth;
    QRect FWorkArea;
    QRect FDesktop;
};

// Work area (without task bars) and whole desktop of the form's screen.
IkzFormPtr kzForm(QWidget *mForm);
// The same with given screen areas (tests, several screens).
IkzFormPtr kzForm(QWidget *mForm, const QRect &mWorkArea, const QRect &mDesktop);

// An item of a layout: an optional caption above one control.
class TkzLayoutItem : public QWidget
{
    Q_OBJECT
public:
    explicit TkzLayoutItem(QWidget *mParent = nullptr, const QString &mCaption = QString());

    QString Caption() const;
    void SetCaption(const QString &mCaption);
    bool CaptionVisible() const;
    void SetCaptionVisible(bool mVisible);
    // The control the item holds, or none.
    QWidget *Control() const { return FControl; }
    // Puts mControl into the item (none empties it); a previous control is taken out, not freed.
    void SetControl(QWidget *mControl);
    // Takes the control out of the item without freeing it; returns it.
    QWidget *TakeControl();

private:
    QLabel *FCaption;
    QVBoxLayout *FBox;
    QWidget *FControl = nullptr;
};

class IkzLayout;
using IkzLayoutPtr = std::shared_ptr<IkzLayout>;

class IkzLayout
{
public:
    virtual ~IkzLayout() = default;
    // Moves mControl into mTargetItem (out of any other item of the layout, which is hidden);
    // a form gives the item its caption, loses its border, and the item's caption is hidden.
    // mVSize > 0 sets the item's height.
    virtual IkzLayoutPtr AttachControlToItem(QWidget *mControl, TkzLayoutItem *mTargetItem, int mVSize) = 0;
};

class TkzLayout : public IkzLayout, public std::enable_shared_from_this<TkzLayout>
{
public:
    explicit TkzLayout(QWidget *mLayoutControl) : FLayoutControl(mLayoutControl) {}
    IkzLayoutPtr AttachControlToItem(QWidget *mControl, TkzLayoutItem *mTargetItem, int mVSize) override;

private:
    QWidget *FLayoutControl;
};

// mLayoutControl: the widget whose descendant TkzLayoutItems form the layout.
IkzLayoutPtr kzLayout(QWidget *mLayoutControl);

} // namespace zentrive::host
