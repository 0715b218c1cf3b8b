/*
 * Creates the folders and files of a new module and records its category and module in the
 * constants file, the main source and the program database. The constructor checks the name
 * through zentriveModuleFiles, refuses captions with line breaks, and creates the lower-cased
 * group and module folders. CopyModuleFilesFromTemplate copies the template files, and
 * InitProjectFiles renames the project and main source and assigns ids. InitDatabase writes a
 * module row only when FModuleID is nonzero, and InitProjectFiles is what assigns it here. The
 * Constants*Line helpers build the fixed-width lines that the rxConstants patterns read back;
 * Read* and Write* move whole regions between the file and the tables in FTables.
 */
#include "framework/files/zentrivemodulegenerator.h"

#include "Common/base/kzexception.h"
#include "Common/dbconn/kzconnection.h"
#include "Common/data/kzdataset.h"
#include "Common/lists/kzslist.h"
#include "Common/log/kzlog.h"
#include "framework/files/kzregionfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace zentrive {

namespace {
// Line breaks and other control characters would split a line of the constants file.
QString checkedCaption(const QString &mCaption)
{
    // Tab and the other Cc characters are refused along with U+2028 and U+2029, so one caption
    // always stays on one line.
    for (const QChar c : mCaption)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            kz::kzRaise(QStringLiteral("Die Bezeichnung darf keinen Zeilenumbruch und keine Steuerzeichen enthalten."));
    return mCaption;
}
} // namespace

QString ConstantsQuoted(const QString &mCaption)
{
    QString lQuoted = checkedCaption(mCaption);
    // Doubles single quotes so "O'Neil" becomes "O''Neil", the form the caption patterns accept
    // inside '...'.
    return lQuoted.replace(QLatin1Char('\''), QStringLiteral("''"));
}

QString ConstantsUnquoted(const QString &mQuoted)
{
    QString lText = mQuoted;
    // Reverses ConstantsQuoted for captions read back from the file.
    return lText.replace(QStringLiteral("''"), QStringLiteral("'"));
}

QString ConstantsGroupLine(const QString &mShort, const QString &mCaption)
{
    // The ";" is appended before the 14-wide left-aligned padding, so "sales" gives "cgc_sales;"
    // followed by eight spaces and then " // " and the caption.
    return QStringLiteral("//  cgc_%1 // %2").arg(mShort + QLatin1Char(';'), -14).arg(checkedCaption(mCaption));
}

QString ConstantsCategoryLine(const QString &mShort, int mID, const QString &mCaption)
{
    // The short name is left-aligned to 15 characters and the id right-aligned to 4, so "orders"
    // with id 7 gives "cci_orders" plus nine spaces, then "= cCatBase *    7;".
    return QStringLiteral("  cci_%1 = cCatBase * %2; ccc_%3 = '%4';")
        .arg(mShort, -15)
        .arg(mID, 4)
        .arg(mShort, -15)
        .arg(ConstantsQuoted(mCaption));
}

QString ConstantsGroupCategoryLine(const QString &mCategory, int mID)
{
    // A category added from a group uses its short name as its caption.
    return ConstantsCategoryLine(mCategory, mID, mCategory);
}

QString ConstantsModuleLine(const QString &mShort, int mID, const QString &mCaption)
{
    return QStringLiteral("  cmi_%1 = %2; cmc_%3 = '%4';")
        .arg(mShort, -34)
        .arg(mID, 4)
        .arg(mShort, -34)
        .arg(ConstantsQuoted(mCaption));
}

QString ConstantsGroupModuleLine(const QString &mModule, int mID, const QString &mGroup, const QString &mCaption)
{
    // The stored caption is prefixed with the group, for example "sales: Invoices".
    return ConstantsModuleLine(mModule, mID, mGroup + QStringLiteral(": ") + mCaption);
}

namespace {

// The value of group mGroupName of every matching content line of a region.
QStringList regionValues(const IkzRegionFilePtr &mFile, const QString &mRegion, const char *mPattern,
                         const QString &mGroupName)
{
    // Lines that do not match, or match only an empty string, are skipped.
    const QRegularExpression lPattern(QString::fromLatin1(mPattern));
    QStringList lResult;
    for (const QString &lLine : mFile->GetRegionContent(mRegion)->AsArray()) {
        const auto lMatch = lPattern.match(lLine);
        if (lMatch.hasMatch() && lMatch.capturedLength() > 0)
            lResult << lMatch.captured(mGroupName);
    }
    return lResult;
}

// The id of the line naming mName in a per-group region, 0 when none.
int regionID(const IkzRegionFilePtr &mFile, const QString &mRegion, const char *mPattern, const QString &mGroupName,
             const QString &mName)
{
    const QRegularExpression lPattern(QString::fromLatin1(mPattern));
    int lID = 0;
    // A later matching line overwrites an earlier one, and no match leaves 0.
    for (const QString &lLine : mFile->GetRegionContent(mRegion)->AsArray()) {
        const auto lMatch = lPattern.match(lLine);
        if (lMatch.hasMatch() && lMatch.capturedLength() > 0 &&
            lMatch.captured(mGroupName).compare(mName, Qt::CaseInsensitive) == 0)
            lID = lMatch.captured(QStringLiteral("id")).toInt();
    }
    return lID;
}

// Inserts a line just before the region's end marker.
void insertBeforeEnd(const IkzRegionFilePtr &mFile, const QString &mRegion, const QString &mLine)
{
    QStringList lContent = mFile->GetRegionContent(mRegion)->AsArray();
    lContent << mLine;
    // Only the in-memory region changes; the caller must call SaveToFile.
    mFile->ReplaceRegion(mRegion, lContent);
}

void copyFile(const QString &mFrom, const QString &mTo)
{
    // A missing template file is skipped silently, so templates may leave out any of the files.
    if (!QFileInfo::exists(mFrom))
        return;
    // An existing target raises instead of being overwritten.
    if (QFileInfo::exists(mTo))
        kz::kzRaise(QStringLiteral("Die Datei \"%1\" existiert bereits.").arg(mTo));
    if (!QFile::copy(mFrom, mTo))
        kz::kzRaise(QStringLiteral("Die Datei \"%1\" kann nicht nach \"%2\" kopiert werden.").arg(mFrom, mTo));
    // The copy is set to owner read and write, and read for group and others.
    QFile::setPermissions(mTo, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                   QFileDevice::ReadOther);
}

void mkpath(const QString &mFolder)
{
    // mkpath also succeeds when the folder already exists, so a second generator for the same name
    // does not fail here.
    if (!QDir().mkpath(mFolder))
        kz::kzRaise(QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(mFolder));
}

} // namespace

// zentriveModuleFiles raises on a bad name before any folder is created.
TzentriveModuleGenerator::TzentriveModuleGenerator(const QString &mName) : FFiles(zentriveModuleFiles(mName))
{
    // The caption goes into the constants file: refused before anything is created.
    checkedCaption(FFiles->Caption());
    const QFileInfo lGroup(FFiles->GroupDir());
    // Only the last component is lower-cased, so ".../modules/Sales" becomes ".../modules/sales";
    // the module folder below it is the full module name in lower case.
    const QString lGroupDir = lGroup.absolutePath() + QLatin1Char('/') + lGroup.fileName().toLower();
    mkpath(lGroupDir);
    mkpath(lGroupDir + QLatin1Char('/') + FFiles->ModuleName().toLower());
}

QString TzentriveModuleGenerator::ModuleNameShort() const
{
    return FFiles->SimpleModuleName();
}

QString TzentriveModuleGenerator::MainSourceFilename() const
{
    // MainFilename already ends in "zentrive.module.main", so this names
    // ".../zentrive.module.main.cpp".
    return FFiles->MainFilename() + QStringLiteral(".cpp");
}

void TzentriveModuleGenerator::CopyModuleFilesFromTemplate(const QString &mTemplate)
{
    // The template's project and source files are named after its folder, so "default_template"
    // supplies "default_template.zproj" and "default_template.cpp".
    const QDir lFrom(mTemplate.isEmpty() ? FFiles->TemplateDir() : mTemplate);
    const QString lTemplateName = lFrom.dirName();
    const QDir lTo(FFiles->ModuleDir());
    const QString lModule = FFiles->ModuleName().toLower();
    copyFile(lFrom.filePath(lTemplateName + QString::fromLatin1(cProjectFileExt)),
             lTo.filePath(lModule + QString::fromLatin1(cProjectFileExt)));
    copyFile(lFrom.filePath(lTemplateName + QString::fromLatin1(cMainSourceExt)),
             lTo.filePath(lModule + QString::fromLatin1(cMainSourceExt)));
    // Each unit is copied as .cpp and .h; a unit missing from the template is skipped by copyFile.
    for (const char *lUnit : {"zentrive.module.main", "zentrive.module.configform", "zentrive.module.methods"})
        for (const char *lExt : {".cpp", ".h"}) {
            const QString lName = QString::fromLatin1(lUnit) + QString::fromLatin1(lExt);
            copyFile(lFrom.filePath(lName), lTo.filePath(lName.toLower()));
        }
}

QStringList TzentriveModuleGenerator::GetCategoryList(const QString &mFile, const QString &mGroup)
{
    const IkzRegionFilePtr lFile = kzRegionFile(mFile.isEmpty() ? FFiles->ConstantsFilename() : mFile);
    // An empty mFile means the program's constants file; the per-group region name is lower-cased.
    return regionValues(lFile, QStringLiteral("categories.") + mGroup.toLower(), rxConstants::GroupCategory,
                        QStringLiteral("cat"));
}

QStringList TzentriveModuleGenerator::GetModuleList(const QString &mFile, const QString &mGroup)
{
    const IkzRegionFilePtr lFile = kzRegionFile(mFile.isEmpty() ? FFiles->ConstantsFilename() : mFile);
    return regionValues(lFile, QStringLiteral("modules.") + mGroup.toLower(), rxConstants::GroupModule,
                        QStringLiteral("mod"));
}

int TzentriveModuleGenerator::GetNextFreeIDInCategory()
{
    const IkzRegionFilePtr lFile = kzRegionFile(FFiles->ConstantsFilename());
    return kzNextFreeID(lFile->GetRegionContent(QStringLiteral("categories.") + FFiles->GroupName().toLower())->AsArray(),
                        QString::fromLatin1(rxConstants::GroupCategory));
}

int TzentriveModuleGenerator::GetNextFreeIDInModule()
{
    const IkzRegionFilePtr lFile = kzRegionFile(FFiles->ConstantsFilename());
    return kzNextFreeID(lFile->GetRegionContent(QStringLiteral("modules.") + FFiles->GroupName().toLower())->AsArray(),
                        QString::fromLatin1(rxConstants::GroupModule));
}

IkzProjectFilePtr TzentriveModuleGenerator::ProjectFile() const
{
    return kzProjectFile(FFiles->ProjectFilename());
}

IkzMainSourceFilePtr TzentriveModuleGenerator::DprFile() const
{
    return kzMainSourceFile(FFiles->DprFilename());
}

void TzentriveModuleGenerator::setupProjectFile(const IkzProjectFilePtr &mFile, const QString &mName)
{
    const QString lName = mName.toLower();
    // Every name written into the project is the lower-cased module name.
    mFile->SetNewGUID()
        ->SetMainSource(lName + QString::fromLatin1(cMainSourceExt))
        ->SetSanitizedProjectName(lName)
        ->SetDeployFile(lName + QString::fromLatin1(cLibraryExt));
}

void TzentriveModuleGenerator::InitProjectFiles()
{
    // 1-2: project file and main source name the module.
    const IkzProjectFilePtr lProject = ProjectFile();
    setupProjectFile(lProject, FFiles->ModuleName());
    lProject->SaveToFile();
    DprFile()->ChangeDprFilename()->SetCaptionForCodeSite()->SaveToFile();

    // 3-5: the ids in the constants file.
    const QString lGroup = FFiles->GroupName().toLower();
    // A group that is not listed in region "groups" stops here, after the project files: the
    // constants file and main unit stay untouched and both ids stay as they were.
    if (!FFiles->GetGroupList(QString()).contains(lGroup))
        return;
    const IkzRegionFilePtr lConstants = kzRegionFile(FFiles->ConstantsFilename());
    const QString lCatRegion = QStringLiteral("categories.") + lGroup;
    const QString lCategory = FFiles->CatName().toLower();
    // The category is added only when absent; the file is saved after each insertion.
    if (!regionValues(lConstants, lCatRegion, rxConstants::GroupCategory, QStringLiteral("cat")).contains(lCategory)) {
        FCategoryID = kzNextFreeID(lConstants->GetRegionContent(lCatRegion)->AsArray(),
                                   QString::fromLatin1(rxConstants::GroupCategory));
        insertBeforeEnd(lConstants, lCatRegion, ConstantsGroupCategoryLine(lCategory, FCategoryID));
        lConstants->SaveToFile();
    }
    const QString lModRegion = QStringLiteral("modules.") + lGroup;
    const QString lModule = FFiles->ModuleName().toLower();
    // The module is registered under its full lower-cased name, so "Sales_Orders_Invoice" with
    // caption "Invoices" gives cmi_sales_orders_invoice with caption "sales: Invoices".
    if (!regionValues(lConstants, lModRegion, rxConstants::GroupModule, QStringLiteral("mod")).contains(lModule)) {
        FModuleID = kzNextFreeID(lConstants->GetRegionContent(lModRegion)->AsArray(),
                                 QString::fromLatin1(rxConstants::GroupModule));
        insertBeforeEnd(lConstants, lModRegion, ConstantsGroupModuleLine(lModule, FModuleID, lGroup, FFiles->Caption()));
        lConstants->SaveToFile();
    }

    // 6: the info region of the main unit, with the values the constants file gives.
    const int lCatID = FCategoryID ? FCategoryID
                                   : regionID(lConstants, lCatRegion, rxConstants::GroupCategory, QStringLiteral("cat"), lCategory);
    const int lModID = FModuleID ? FModuleID
                                 : regionID(lConstants, lModRegion, rxConstants::GroupModule, QStringLiteral("mod"), lModule);
    const IkzRegionFilePtr lMain = kzRegionFile(MainSourceFilename());
    // The whole info region is replaced by these five lines, with both versions fixed at "1.0".
    lMain->ReplaceRegion(QStringLiteral("TzentriveModuleMain.Create.Info"),
                         {QStringLiteral("    FInfo.FCategoryID = %1; // cci_%2").arg(lCatID).arg(lCategory),
                          QStringLiteral("    FInfo.FCaption = QStringLiteral(\"%1\"); // cmc_%2")
                              .arg(kzCppStringText(FFiles->Caption()), lModule),
                          QStringLiteral("    FInfo.FID = %1; // cmi_%2").arg(lModID).arg(lModule),
                          QStringLiteral("    FInfo.FMainVersion = QStringLiteral(\"1.0\");"),
                          QStringLiteral("    FInfo.FModuleVersion = QStringLiteral(\"1.0\");")});
    lMain->SaveToFile();
}

void TzentriveModuleGenerator::InitDatabase(const kz::TkzConnectionPtr &mConnection)
{
    // Connects first when needed, so a closed connection is not an error.
    if (!mConnection->Connected())
        mConnection->Connect();
    QSqlDatabase lDb = mConnection->database();
    auto lRaise = [](const QSqlQuery &q) {
        kz::kzRaise(QStringLiteral("Fehler in der Programmdatenbank: %1").arg(q.lastError().text()));
    };
    // Runs only without a category id from InitProjectFiles: exactly one row with that caption is
    // taken, none inserts a new row, and several leave the id 0, which skips the module row below.
    if (FCategoryID == 0) {
        QSqlQuery q(lDb);
        q.prepare(QStringLiteral("SELECT id FROM categories WHERE caption = :caption"));
        q.bindValue(QStringLiteral(":caption"), FFiles->CatName());
        if (!q.exec())
            lRaise(q);
        QList<int> lIDs;
        while (q.next())
            lIDs << q.value(0).toInt();
        if (lIDs.size() == 1) {
            FCategoryID = lIDs.first();
        } else if (lIDs.isEmpty()) {
            QSqlQuery lInsert(lDb);
            lInsert.prepare(QStringLiteral("INSERT INTO categories (caption) VALUES (:caption)"));
            lInsert.bindValue(QStringLiteral(":caption"), FFiles->CatName());
            if (!lInsert.exec())
                lRaise(lInsert);
            FCategoryID = lInsert.lastInsertId().toInt();
        }
    }
    // FModuleID is nonzero only when InitProjectFiles added the module line on this object, so an
    // existing module gets no database row here.
    if (FCategoryID == 0 || FModuleID == 0)
        return;
    QSqlQuery lFind(lDb);
    // The row is written with the caption, not the module name: look for it by id and file name.
    lFind.prepare(QStringLiteral("SELECT COUNT(*) FROM modules WHERE id = :id OR lower(filename) = :filename"));
    lFind.bindValue(QStringLiteral(":id"), FModuleID);
    lFind.bindValue(QStringLiteral(":filename"), FFiles->ModuleName().toLower());
    if (!lFind.exec() || !lFind.next())
        lRaise(lFind);
    if (lFind.value(0).toInt() > 0)
        return;
    QSqlQuery lInsert(lDb);
    // The new module row has type 1 and is written inactive.
    lInsert.prepare(QStringLiteral("INSERT INTO modules (id, catid, moduletype, filename, caption, active) "
                                   "VALUES (:id, :catid, 1, :filename, :caption, 0)"));
    lInsert.bindValue(QStringLiteral(":id"), FModuleID);
    lInsert.bindValue(QStringLiteral(":catid"), FCategoryID);
    lInsert.bindValue(QStringLiteral(":filename"), FFiles->ModuleName().toLower());
    lInsert.bindValue(QStringLiteral(":caption"), FFiles->Caption());
    if (!lInsert.exec())
        lRaise(lInsert);
}

void TzentriveModuleGenerator::DBCreateNewCategory(const kz::TkzConnectionPtr &mConnection,
                                                   const TzentriveCatModRec &mRecord)
{
    if (!mConnection->Connected())
        mConnection->Connect();
    QSqlQuery q(mConnection->database());
    // A category whose id already exists is left alone without an error; the same id is bound
    // under two placeholder names.
    q.prepare(QStringLiteral("INSERT INTO categories (id, caption, active) SELECT :id, :caption, 1 "
                             "WHERE NOT EXISTS (SELECT 1 FROM categories WHERE id = :id2)"));
    q.bindValue(QStringLiteral(":id"), mRecord.ID);
    q.bindValue(QStringLiteral(":caption"), mRecord.Caption);
    q.bindValue(QStringLiteral(":id2"), mRecord.ID);
    if (!q.exec())
        kz::kzRaise(QStringLiteral("Fehler in der Programmdatenbank: %1").arg(q.lastError().text()));
}

void TzentriveModuleGenerator::RenameModule(const QString &mNewName)
{
    // The new name becomes file names and source text: the same rule as the module's own.
    const QString lNew = zentriveModuleFiles(mNewName)->ModuleName().toLower();
    const QDir lDir(FFiles->ModuleDir());
    const IkzProjectFilePtr lProject = ProjectFile();
    setupProjectFile(lProject, lNew);
    // Writes new files beside the old ones in the current module folder; nothing here removes the
    // old files, renames the folder, or changes FFiles.
    lProject->SaveToFile(lDir.filePath(lNew + QString::fromLatin1(cProjectFileExt)));
    // The main source names its own file: load it under the new name first.
    const QString lNewSource = lDir.filePath(lNew + QString::fromLatin1(cMainSourceExt));
    // The old main source is saved under the new name and then loaded from there, so
    // ChangeDprFilename sees the new file name.
    DprFile()->SaveToFile(lNewSource);
    kzMainSourceFile(lNewSource)->ChangeDprFilename()->SetCaptionForCodeSite()->SaveToFile();
}

void TzentriveModuleGenerator::ReadGroups()
{
    const kz::IkzDatasetPtr lTable = kz::kzDSFromFieldDefs(QStringLiteral("s50_short;s255_caption"));
    const QRegularExpression lPattern(QString::fromLatin1(rxConstants::Group));
    for (const QString &lLine : kzRegionFile(FFiles->ConstantsFilename())->GetRegionContent(QStringLiteral("groups"))->AsArray()) {
        const auto m = lPattern.match(lLine);
        if (!m.hasMatch() || m.capturedLength() == 0)
            continue;
        // Group captions are stored as read, with no unquoting, as group lines carry no quotes.
        lTable->Append()->SetS(QStringLiteral("short"), m.captured(1).toLower())->SetS(QStringLiteral("caption"), m.captured(2))->Post();
    }
    FTables.insert(QStringLiteral("groups"), lTable);
}

void TzentriveModuleGenerator::ReadCategories()
{
    const kz::IkzDatasetPtr lTable = kz::kzDSFromFieldDefs(QStringLiteral("i_id;s50_short;s255_caption"));
    const QRegularExpression lPattern(QString::fromLatin1(rxConstants::Category));
    for (const QString &lLine :
         kzRegionFile(FFiles->ConstantsFilename())->GetRegionContent(QStringLiteral("categories"))->AsArray()) {
        const auto m = lPattern.match(lLine);
        if (!m.hasMatch() || m.capturedLength() == 0)
            continue;
        // The capture order is short name, id and then caption; captions are unquoted on reading.
        lTable->Append()
            ->SetI(QStringLiteral("id"), m.captured(2).toInt())
            ->SetS(QStringLiteral("short"), m.captured(1).toLower())
            ->SetS(QStringLiteral("caption"), ConstantsUnquoted(m.captured(3)))
            ->Post();
    }
    FTables.insert(QStringLiteral("categories"), lTable);
}

void TzentriveModuleGenerator::ReadModules()
{
    const kz::IkzDatasetPtr lTable =
        kz::kzDSFromFieldDefs(QStringLiteral("i_id;s50_group;s50_category;s100_module;s50_short;s255_caption"));
    const QRegularExpression lPattern(QString::fromLatin1(rxConstants::Module));
    for (const QString &lLine :
         kzRegionFile(FFiles->ConstantsFilename())->GetRegionContent(QStringLiteral("modules"))->AsArray()) {
        const auto m = lPattern.match(lLine);
        if (!m.hasMatch() || m.capturedLength() == 0)
            continue;
        // Captures 1 to 3 hold group, category and module, 4 the id, 5 the short name and 6 the
        // caption.
        lTable->Append()
            ->SetI(QStringLiteral("id"), m.captured(4).toInt())
            ->SetS(QStringLiteral("group"), m.captured(1).toLower())
            ->SetS(QStringLiteral("category"), m.captured(2).toLower())
            ->SetS(QStringLiteral("module"), m.captured(3).toLower())
            ->SetS(QStringLiteral("short"), m.captured(5).toLower())
            ->SetS(QStringLiteral("caption"), ConstantsUnquoted(m.captured(6)))
            ->Post();
    }
    FTables.insert(QStringLiteral("modules"), lTable);
}

QStringList TzentriveModuleGenerator::WriteGroups()
{
    QStringList lLines;
    // When Table yields no table the result is an empty list.
    if (const kz::IkzDatasetPtr t = Table(QStringLiteral("groups")))
        for (t->First(); !t->Eof(); t->Next())
            lLines << ConstantsGroupLine(t->AsS(QStringLiteral("short")), t->AsS(QStringLiteral("caption")));
    return lLines;
}

QStringList TzentriveModuleGenerator::WriteCategories()
{
    QStringList lLines;
    if (const kz::IkzDatasetPtr t = Table(QStringLiteral("categories")))
        for (t->First(); !t->Eof(); t->Next())
            lLines << ConstantsCategoryLine(t->AsS(QStringLiteral("short")), int(t->AsI(QStringLiteral("id"))),
                                            t->AsS(QStringLiteral("caption")));
    return lLines;
}

QStringList TzentriveModuleGenerator::WriteModules()
{
    QStringList lLines;
    QString lGroup;
    bool lFirst = true;
    if (const kz::IkzDatasetPtr t = Table(QStringLiteral("modules")))
        for (t->First(); !t->Eof(); t->Next()) {
            const QString g = t->AsS(QStringLiteral("group"));
            // A "// group:" header precedes the first row and every row whose group differs from
            // the row before, so groups a, a, b, a give three headers.
            if (lFirst || g != lGroup)
                lLines << QStringLiteral("// group: ") + g;
            lFirst = false;
            lGroup = g;
            lLines << ConstantsModuleLine(t->AsS(QStringLiteral("short")), int(t->AsI(QStringLiteral("id"))),
                                          t->AsS(QStringLiteral("caption")));
        }
    return lLines;
}

void TzentriveModuleGenerator::SaveConstantsRegion(const QString &mRegion, const QStringList &mLines)
{
    // Re-reads the constants file, replaces the whole region and saves at once.
    kzRegionFile(FFiles->ConstantsFilename())->ReplaceRegion(mRegion, mLines)->SaveToFile();
}

} // namespace zentrive
