// The module's form: a caption and a grid over the program's categories.
#pragma once

#include "framework/forms/formmodulebase.h"

#include "Common/data/kzdataset.h"

class QLabel;

namespace kz {
class TkzGridView;
}

namespace zentrive_module {

class TformConfigForm : public zentrive::TformModule
{
    Q_OBJECT
public:
    explicit TformConfigForm(zentrive::IzentriveModule *mModule);
    ~TformConfigForm() override;
    void LoadData();

    QLabel *LabelCaption = nullptr;
    kz::TkzGridView *cxGrid1 = nullptr;
    kz::IkzDatasetPtr FDS;
};

} // namespace zentrive_module
