#include "modules/admin/frame/adminmodule.h"

#include <QFileInfo>

namespace zentrive::admin {

namespace {
// The path of the module library this frame is linked into (not of the host or the framework).
QString libraryPath()
{
    return zentrive::LibraryPathOfAddress(reinterpret_cast<const void *>(&libraryPath));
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
