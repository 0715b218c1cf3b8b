/*
 * Builds regionroll's module on the campus frame. The constructor sets its descriptor and clears
 * FActivePresets. CreateConfigForm hands out the module's form. StartUp makes sure the districts
 * and zip-code tables exist and are among the cached tables, then refreshes.
 */
#include "modules/campus/regionroll/modulemain.h"

#include "modules/campus/regionroll/configform.h"
#include "modules/campus/regionroll/core/directory.h"

#include "Common/log/kzlog.h"

namespace regionroll {

TzentriveModuleMain::TzentriveModuleMain()
    : TzentriveCampusModule({2012, 123, QStringLiteral("P7: Unvollständige Adressen")})
{
    FInfo.FActivePresets = 0;
}

QWidget *TzentriveModuleMain::CreateConfigForm()
{
    return new TformConfigForm(this);
}

void TzentriveModuleMain::StartUp()
{
    // Each entry gives a table name, its column definitions and the ORDER BY used when it is added
    // to the cached tables.
    const struct
    {
        const char *table;
        const char *defs;
        const char *order;
    } lTables[] = {{cDistrictsTable, cDistrictsDefs, "ORDER BY districtcode"},
                   {cZipcodesTable, cZipcodesDefs, "ORDER BY zipcode"}};
    for (const auto &t : lTables) {
        const QString lName = QString::fromLatin1(t.table);
        // A table that is already cached is neither created nor added again. A failure on one
        // table is logged under its name, and the loop goes on with the next table.
        if (FTables && FTables->contains(lName))
            continue;
        try {
            CreateTableByDefs(lName, QString::fromLatin1(t.defs));
            AddTableToTables(lName, QString(), QString::fromLatin1(t.order));
        } catch (const std::exception &e) {
            kz::TkzLog::SendException(lName, e);
        }
    }
    RefreshData();
}

} // namespace regionroll

ZENTRIVE_MODULE(regionroll::TzentriveModuleMain)
