// paperforge's form: the areas (document types) with their number of documents on the left,
// the documents grouped by type on the right; an area click shows only its documents.
#pragma once

#include "modules/campus/frame/campusmodule.h"

class QAction;
class QLabel;
class QMenu;

namespace kz {
class TkzGridView;
}

namespace paperforge {

// The name shown for a document type: the first entry of the type table with that value;
// an unknown value as its number.
QString TypeName(const QVariant &mType);

class TformConfigForm : public zentrive::campus::TformCampusP7
{
    Q_OBJECT
public:
    explicit TformConfigForm(zentrive::IzentriveModuleP7 *mModule);
    ~TformConfigForm() override;

    // Loads the areas and all active documents, every group expanded.
    void LoadDocuments();
    // The typeid of the current area, 0 without one.
    int CurTypeID() const;

    kz::TkzConnectionPtr FConnection; // not used
    kz::IkzDatasetPtr FDocsDS;
    kz::IkzDatasetPtr FDocTypesDS;

    QLabel *LabelAreas = nullptr;
    QLabel *LabelDocs = nullptr;
    kz::TkzGridView *cxGrid1 = nullptr; // areas
    kz::TkzGridView *cxGrid2 = nullptr; // documents
    QMenu *PopupMenu2 = nullptr;
    QAction *bbOpenInP7 = nullptr;

public Q_SLOTS:
    void cxGrid1CellClick();
    void bbOpenInP7Click();

private:
    void bindAreas();
    void bindDocs(const kz::IkzDatasetPtr &mDS);
};

} // namespace paperforge
