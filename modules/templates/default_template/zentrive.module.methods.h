// The module's data: what its grid and its result set show.
#pragma once

#include "Common/data/kzdataset.h"

namespace zentrive_module {

// The program's categories, by caption.
kz::IkzDatasetPtr ModuleCategories(const kz::TkzConnectionPtr &mConnection);

} // namespace zentrive_module
