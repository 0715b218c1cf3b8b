// Small in-memory tables for the grid tests.
#pragma once

#include "Common/data/kzmemdata.h"
#include "Common/grid/kzdatasetmodel.h"
#include "Common/grid/kzgridview.h"

#include <QDateTime>
#include <QVariantList>
#include <memory>

namespace zt::test {

// An open in-memory table with the given rows (values in field order; an invalid QVariant is Null).
inline std::unique_ptr<kz::TkzDxMemData> makeTable(const QString &mDefs, const QList<QVariantList> &mRows)
{
    std::unique_ptr<kz::TkzDxMemData> t(kz::TkzDxMemData::CreateTable(mDefs));
    t->Open();
    for (const QVariantList &r : mRows) {
        t->Append();
        for (int i = 0; i < r.size(); ++i)
            if (r[i].isValid())
                t->Field(i)->SetValue(r[i]);
        t->Post();
    }
    t->First();
    return t;
}

// People: id, name, city, age, score, active, born.
inline std::unique_ptr<kz::TkzDxMemData> makePeople()
{
    const QDateTime d(QDate(1990, 5, 17), QTime(0, 0));
    return makeTable("i_id;s50_name;s50_city;i_age;f_score;b_active;d_born",
                     {
                         {1, "Anna", "Bonn", 34, 1.5, true, d},
                         {2, "Bert", "Köln", 28, 2.25, false, d.addDays(1)},
                         {3, "Carla", "Bonn", 41, QVariant(), true, d.addDays(2)},
                         {4, "Dieter", "Aachen", 19, 3.0, false, QVariant()},
                         {5, "Eva", "Köln", 55, 0.5, true, d.addDays(4)},
                     });
}

// A grid view bound to a table with one column per field.
struct BoundGrid
{
    explicit BoundGrid(kz::TkzDataSet *mTable) : View(new kz::TkzGridView)
    {
        View->resize(800, 400);
        View->SetSourceModel(new kz::TkzDatasetModel(mTable), true);
        View->CreateAllColumns();
    }
    ~BoundGrid() { delete View; }
    kz::TkzGridView *View;
};

} // namespace zt::test
