// The frame of every module form: a tool-bar row with two tool buttons on the right, the
// module's own content below, a status bar, and the twelve tool images. TformModuleP7 serves
// the Pq7 modules (its info button opens the module's documentation page), TformModule the
// administration modules. A form points to its module without owning it; the module owns the form.
#pragma once

#include <type_traits>

#include "framework/contract/zentrivemodule.h"

#include <QIcon>
#include <QList>
#include <QWidget>

class QHBoxLayout;
class QStatusBar;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace zentrive {

// Indexes into TformModuleBase::ImageList.
enum TformModuleImage {
    imgFeature, imgCancel, imgSave, imgNew, imgDeleteList, imgCopy, imgAddFile, imgApply, imgInfo,
    imgProperties, imgDownload, imgUpload
};

class ZT_FRAMEWORK_EXPORT TformModuleBase : public QWidget
{
    Q_OBJECT
public:
    explicit TformModuleBase(QWidget *mParent = nullptr);

    // The layout control filling the form; ContentLayout takes the module's own controls.
    QVBoxLayout *LayoutControl = nullptr;
    QHBoxLayout *TopRow = nullptr;
    QVBoxLayout *ContentLayout = nullptr;
    QToolBar *toolbar1 = nullptr;
    QToolButton *RzToolButtonMain2 = nullptr; // image 9
    QToolButton *RzToolButtonMain1 = nullptr; // image 8
    QStatusBar *StatusBar1 = nullptr;
    QList<QIcon> ImageList;

protected:
    // Takes the host's look-and-feel for the form's layout.
    void ApplyModuleLayout(IzentriveModule *mModule);
};

class ZT_FRAMEWORK_EXPORT TformModuleP7 : public TformModuleBase
{
    Q_OBJECT
public:
    // CreateFormWithModule: no owner; the module stays the owner of the form.
    explicit TformModuleP7(IzentriveModuleP7 *mModule);
    IzentriveModuleP7 *Module() const { return FModule; }
    // The module's documentation page: <root>/doku.php?id=module:<name with ":" for "_">.
    static QString DocumentationUrl(const QString &mRoot, const QString &mModuleName);

public Q_SLOTS:
    void RzToolButtonMain1Click();

protected:
    void FormCreate();
    IzentriveModuleP7 *FModule = nullptr;
};

// Creates a module's form without owner, keeping the module in the form (both bases take it in
// their constructor); the module owns the form and frees it when it lets go of everything.
template <class TForm, class TModule>
TForm *CreateFormWithModule(TModule *mModule)
{
    static_assert(std::is_base_of_v<TformModuleBase, TForm>, "a module form");
    return new TForm(mModule);
}

class ZT_FRAMEWORK_EXPORT TformModule : public TformModuleBase
{
    Q_OBJECT
public:
    explicit TformModule(IzentriveModule *mModule);
    IzentriveModule *Module() const { return FModule; }

protected:
    // Forms built on this base call it first in their own creation.
    void FormCreate();
    IzentriveModule *FModule = nullptr;
};

} // namespace zentrive
