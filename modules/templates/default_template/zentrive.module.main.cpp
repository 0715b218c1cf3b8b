/*
 * Sets up the template module's descriptor and view in the constructor. GetConfigForm creates the
 * form on its first call only. RefreshData reloads the categories into FDS and then signals that
 * the result set changed.
 */
#include "zentrive.module.main.h"
#include "zentrive.module.configform.h"
#include "zentrive.module.methods.h"

namespace zentrive_module {

namespace {
// Does nothing. Its address lies inside this library, so LibraryNameOfAddress can find the
// library's file name from it.
void addressInThisLibrary() {}
} // namespace

TzentriveModuleMain::TzentriveModuleMain()
{
// {$REGION 'TzentriveModuleMain.Create.Info'}
    FInfo.FCategoryID = 0;
    FInfo.FCaption = QStringLiteral("Vorlage");
    FInfo.FID = 0;
    FInfo.FMainVersion = QStringLiteral("1.0");
    FInfo.FModuleVersion = QStringLiteral("1.0");
// {$ENDREGION}
    FInfo.FFilename = zentrive::LibraryNameOfAddress(reinterpret_cast<const void *>(&addressInThisLibrary));
    FView.FCurrent = zentrive::vtGrid;
    FView.FShowDataPane = false;
    FView.FPresetPaneWidth = 200;
    FView.FHideTreeList = false;
}

QWidget *TzentriveModuleMain::GetConfigForm()
{
    // Later calls skip creation and return the same form through BaseConfigForm.
    if (!FConfigForm) {
        FConfigForm = new TformConfigForm(this);
        SetBaseConfigForm(FConfigForm);
    }
    return BaseConfigForm();
}

void TzentriveModuleMain::RefreshData()
{
    FDS = ModuleCategories(dbZentrive());
    FireResultSetChanged();
}

} // namespace zentrive_module
