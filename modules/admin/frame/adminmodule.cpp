#include "modules/admin/frame/adminmodule.h"

#include <QFileInfo>

#include <dlfcn.h>

namespace zentrive::admin {

namespace {
// The path of the module library (not of the host's executable).
QString libraryPath()
{
    Dl_info lInfo{};
    if (dladdr(reinterpret_cast<const void *>(&libraryPath), &lInfo) == 0 || !lInfo.dli_fname)
        return {};
    return QString::fromLocal8Bit(lInfo.dli_fname);
}
} // namespace

void SetAdminModuleInfo(TzentriveModuleInfo &mInfo, TzentriveModuleView &mView, qint32 mID, qint32 mCategoryID,
                        const QString &mCaption)
{
    const QFileInfo lLibrary(libraryPath());
    mInfo.FID = mID;
    mInfo.FCategoryID = mCategoryID;
    mInfo.FCaption = mCaption;
    mInfo.FMainVersion = QStringLiteral("1.0");
    mInfo.FModuleVersion = QStringLiteral("1.0");
    mInfo.FFilename = lLibrary.completeBaseName();
    mInfo.FFilesize = qint32(lLibrary.size());
    mView.FCurrent = vtGrid;
    mView.FShowDataPane = false;
    mView.FPresetPaneWidth = 200;
    mView.FHideTreeList = false;
}

} // namespace zentrive::admin
