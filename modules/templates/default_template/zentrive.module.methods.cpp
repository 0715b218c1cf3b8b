/*
 * Loads the categories as id, caption and active, sorted by caption.
 */
#include "zentrive.module.methods.h"

namespace zentrive_module {

kz::IkzDatasetPtr ModuleCategories(const kz::TkzConnectionPtr &mConnection)
{
    return kz::kzDSFromSQL(mConnection, QStringLiteral("SELECT id, caption, active FROM categories ORDER BY caption"));
}

} // namespace zentrive_module
