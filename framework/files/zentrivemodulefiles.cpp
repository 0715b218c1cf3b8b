/*
 * Resolves the folders and files of one module below the program folder from a name of the form
 * group_category_module with an optional "|caption", and reads module ids and group names out of
 * marked regions of the constants file. zentriveModuleFiles builds a TzentriveModuleFiles and runs
 * Init, which checks the name and fills the name parts that every path getter reads. The getters
 * build their paths on each call. DllDirname also reads the project file's output folder when that
 * file exists. Text files are read whole by readLines, cut down to one region by regionContent,
 * and then picked apart line by line with a regular expression.
 */
#include "framework/files/zentrivemodulefiles.h"

#include "Common/base/kzexception.h"
#include "Common/data/kzdataset.h"
#include "Common/log/kzlog.h"
#include "Common/path/kzpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <QXmlStreamReader>

namespace zentrive {

// Raised by Init when the whole argument, caption included, does not hold exactly two underscores.
const char *const cModuleNameError =
    "Bitte geben Sie Gruppenbezeichnung UND Kategoriebezeichnung UND Modulbezeichnung getrennt durch einen "
    "Unterstrich an.";
// Raised by Init when the name part before any "|" fails the letters, digits and underscores
// pattern.
const char *const cModuleNameRuleError =
    "Gruppen-, Kategorie- und Modulbezeichnung dürfen nur Buchstaben (a-z) und Ziffern enthalten.";

namespace {

// A name below the program folder (existing names matched ignoring A-Z case).
QString below(const QString &mRelative)
{
    // cleanPath folds ".", ".." and doubled separators, so a relative part such as
    // "modules/x/../y" ends as ".../modules/y".
    return QDir::cleanPath(kz::kzPath()->AppDir(mRelative, false));
}

// Content lines of a region "{$REGION '<caption>'}" ... "{$ENDREGION}" (markers excluded).
QStringList regionContent(const QStringList &mLines, const QString &mCaption)
{
    // The start marker must equal a whole line, because indexOf on a list compares entire strings,
    // so indented markers or a caption in another case miss the region and give an empty list.
    const QString lStart = QStringLiteral("{$REGION '%1'}").arg(mCaption);
    const int lFirst = mLines.indexOf(lStart);
    if (lFirst < 0)
        return {};
    // The search starts after the start marker, so the first end marker that follows closes the
    // region; nested regions are not tracked, and a missing end marker gives an empty list.
    const int lEnd = mLines.indexOf(QStringLiteral("{$ENDREGION}"), lFirst + 1);
    if (lEnd < 0)
        return {};
    // Example: a start marker at index 3 and an end marker at 7 give mid(4, 3), the lines at 4, 5
    // and 6.
    return mLines.mid(lFirst + 1, lEnd - lFirst - 1);
}

QStringList readLines(const QString &mFilename)
{
    QFile lFile(mFilename);
    // Raising here makes every lookup that reads the constants file fail loudly on an unreadable
    // file rather than return an empty result; Text mode turns CRLF endings into plain line ends.
    if (!lFile.open(QIODevice::ReadOnly | QIODevice::Text))
        kz::kzRaise(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2").arg(mFilename, lFile.errorString()));
    QTextStream lIn(&lFile);
    QStringList lLines;
    while (!lIn.atEnd())
        lLines << lIn.readLine();
    return lLines;
}

// The output folder of a project file: the single DCC_ExeOutput of the PropertyGroup with
// Condition "'$(Base_Win32)'!=''"; empty when there is not exactly one.
QString projectOutputDir(const QString &mFilename)
{
    QFile lFile(mFilename);
    // An unreadable project file gives an empty result, not an exception, so DllDirname falls back
    // to moduledir.
    if (!lFile.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader lXml(&lFile);
    QStringList lFound;
    // lPath holds the names of the open elements from the root down; lInGroup is true only inside
    // a Project/PropertyGroup whose Condition matches literally.
    QStringList lPath;
    bool lInGroup = false;
    while (!lXml.atEnd()) {
        const auto lToken = lXml.readNext();
        if (lToken == QXmlStreamReader::StartElement) {
            const QString lName = lXml.name().toString();
            // Only a DCC_ExeOutput that is a direct child of that PropertyGroup counts, that is,
            // when the open path is exactly Project, PropertyGroup; deeper elements are pushed and
            // ignored.
            if (lInGroup && lPath.size() == 2 && lName == QLatin1String("DCC_ExeOutput")) {
                // readElementText reads through the matching end element, so the element is
                // neither pushed nor popped; the continue skips the push below.
                lFound << lXml.readElementText(); // consumes the end element
                continue;
            }
            lPath << lName;
            if (lPath.size() == 2 && lPath.first() == QLatin1String("Project") && lName == QLatin1String("PropertyGroup"))
                lInGroup = lXml.attributes().value(QLatin1String("Condition")) == QLatin1String("'$(Base_Win32)'!=''");
        } else if (lToken == QXmlStreamReader::EndElement && !lPath.isEmpty()) {
            lPath.removeLast();
            // Closing the PropertyGroup drops the path below two entries and ends the group, so a
            // later group with another condition starts outside it.
            if (lPath.size() < 2)
                lInGroup = false;
        }
    }
    // Malformed XML, no match, or several matches (for example two matching groups each with an
    // output) all give an empty result.
    if (lXml.hasError() || lFound.size() != 1)
        return {};
    return lFound.first().trimmed();
}

// Reads the program's constants file afresh on each lookup; it keeps no state.
class TzentriveConstantsFile : public IzentriveConstantsFile
{
public:
    int ModuleIDByName(const QString &mName) override
    {
        const QString lFile = below(QStringLiteral("zentrive.constants"));
        // The group is the part before the first "_", used with its case unchanged, so
        // "Sales_Orders_Invoice" looks in region "modules.Sales".
        const QString lGroup = mName.section(QLatin1Char('_'), 0, 0);
        static const QRegularExpression lPattern(
            QStringLiteral(R"(\s+cmi_(?<mod>[^ ]+)\s*= \s*(?<id>\d+); cmc_\k<mod>\s*= '(?<caption>(?:[^']|'')+)';)"));
        int lResult = 0;
        const QStringList lLines = regionContent(readLines(lFile), QStringLiteral("modules.") + lGroup);
        for (const QString &lLine : lLines) {
            const auto lMatch = lPattern.match(lLine);
            if (!lMatch.hasMatch() || lMatch.capturedLength() == 0)
                continue;
            // The full given name is compared with the cmi_ name, ignoring case; a later matching
            // line overwrites an earlier one, and no match leaves 0.
            if (lMatch.captured(QStringLiteral("mod")).compare(mName, Qt::CaseInsensitive) == 0)
                lResult = lMatch.captured(QStringLiteral("id")).toInt();
        }
        return lResult;
    }
};

// enable_shared_from_this lets Init and the TemplateDir setter return this same object for
// chaining, which needs the object to be owned by a shared_ptr, as zentriveModuleFiles arranges.
class TzentriveModuleFiles : public IzentriveModuleFiles, public std::enable_shared_from_this<TzentriveModuleFiles>
{
public:
    QString DataDir() const override { return below(QStringLiteral("data/") + FModuleName); }
    QString GroupDir() const override { return below(QStringLiteral("modules/") + FGroupName); }
    QString ModuleDir() const override
    {
        return below(QStringLiteral("modules/") + FGroupName + QLatin1Char('/') + FModuleName);
    }
    QString TempDir() const override { return below(QStringLiteral("Temp")); }

    IzentriveModuleFilesPtr Init(const QString &mName) override
    {
        // Counted over the whole argument before the caption is split off, so "a_b_c|x_y" holds
        // three underscores and is refused.
        if (mName.count(QLatin1Char('_')) != 2)
            kz::kzRaise(QString::fromUtf8(cModuleNameError));
        const int lBar = mName.indexOf(QLatin1Char('|'));
        const QString lModuleName = (lBar < 0 ? mName : mName.left(lBar)).trimmed();
        // The name becomes folders, file names and source text: the build tools' rule (A-Z
        // too, as the written names are lower-cased).
        static const QRegularExpression lRule(
            QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9]+_[A-Za-z0-9]+_[A-Za-z0-9_]+")));
        if (!lRule.match(lModuleName).hasMatch())
            kz::kzRaise(QString::fromUtf8(cModuleNameRuleError));
        // Each Init resets the ids; nothing else in this class assigns them, so ModuleID and
        // CategoryID report 0.
        FCategoryID = 0;
        FModuleID = 0;
        FModuleName = lModuleName;
        FGroupName = FModuleName.section(QLatin1Char('_'), 0, 0).trimmed();
        FCatName = FModuleName.section(QLatin1Char('_'), 1, 1).trimmed();
        // Without "|" the caption is the whole argument; an empty caption after "|" falls back to
        // the third name part, so "a_b_c|" gives "c".
        if (lBar < 0)
            FCaption = mName;
        else {
            FCaption = mName.mid(lBar + 1).trimmed();
            if (FCaption.isEmpty())
                FCaption = SimpleModuleName();
        }
        return shared_from_this();
    }

    kz::IkzDatasetPtr GetCategoryDS() override
    {
        // The returned dataset is new and empty; the group list is only logged, and reading it
        // raises when the constants file cannot be read.
        kz::TkzLog::Send(QStringLiteral("groups"), GetGroupList(QString()).join(QLatin1Char('\n')));
        return kz::kzDSFromFieldDefs(QStringLiteral("i_catid;s255_caption"));
    }

    QStringList GetGroupList(const QString &mFile) override
    {
        // Matches group lines such as "//  cgc_sales;        // Sales" as written by
        // ConstantsGroupLine; the short name is lower-cased.
        static const QRegularExpression lPattern(QStringLiteral(R"(//\s+cgc_(\w+);\s+// (\w+)\s*)"));
        QStringList lGroups;
        const QStringList lLines = regionContent(readLines(mFile.isEmpty() ? ConstantsFilename() : mFile),
                                                 QStringLiteral("groups"));
        for (const QString &lLine : lLines) {
            const auto lMatch = lPattern.match(lLine);
            if (lMatch.hasMatch() && lMatch.capturedLength() > 0)
                lGroups << lMatch.captured(1).toLower();
        }
        return lGroups;
    }

    IzentriveModuleFilesPtr TemplateDir(const QString &mFolder) override
    {
        FTemplateDir = mFolder;
        return shared_from_this();
    }
    QString TemplateDir() const override
    {
        // An empty setting means the default template below the modules folder.
        return FTemplateDir.isEmpty() ? below(QStringLiteral("modules/templates/default_template")) : FTemplateDir;
    }
    QString SimpleGroupName() const override { return FModuleName.section(QLatin1Char('_'), 0, 0); }
    QString SimpleCategoryName() const override { return FModuleName.section(QLatin1Char('_'), 1, 1); }
    // section from index 2 to the end returns everything after the second "_".
    QString SimpleModuleName() const override { return FModuleName.section(QLatin1Char('_'), 2); }
    QString ModuleName() const override { return FModuleName; }
    QString GroupName() const override { return FGroupName; }
    QString CatName() const override { return FCatName; }
    QString Caption() const override { return FCaption; }
    QString DataFilename() const override { return DataDir() + QLatin1Char('/') + FModuleName + QStringLiteral(".db"); }
    QString ModulesFolder() const override { return below(QStringLiteral("modules")); }
    IzentriveConstantsFilePtr ConstantsFile() const override { return zentriveConstantsFile(); }
    QString ConstantsFilename() const override { return below(QStringLiteral("zentrive.constants")); }
    QString ProjectFilename() const override
    {
        // The file name is lower-cased, while ModuleDir uses the name as given and relies on below
        // to match an existing folder ignoring case.
        return ModuleDir() + QLatin1Char('/') + FModuleName.toLower() + QString::fromLatin1(cProjectFileExt);
    }
    QString DprFilename() const override
    {
        return ModuleDir() + QLatin1Char('/') + FModuleName.toLower() + QString::fromLatin1(cMainSourceExt);
    }
    QString DllDirname() const override
    {
        const QString lProject = ProjectFilename();
        if (QFileInfo::exists(lProject)) {
            const QString lOut = projectOutputDir(lProject);
            if (!lOut.isEmpty())
                return QDir::cleanPath(QDir(ModuleDir()).absoluteFilePath(lOut));
        }
        return below(QStringLiteral("moduledir"));
    }
    QString DllFilename() const override
    {
        // Unlike the project and main source names, the library name keeps the module name's case.
        return DllDirname() + QLatin1Char('/') + FModuleName + QString::fromLatin1(cLibraryExt);
    }
    QString MainFilename() const override { return ModuleDir() + QStringLiteral("/zentrive.module.main"); }
    QString ConfigFormFilename() const override { return ModuleDir() + QStringLiteral("/zentrive.module.configform"); }
    QString MethodsFilename() const override { return ModuleDir() + QStringLiteral("/zentrive.module.methods"); }
    QStringList SqlFileList() const override
    {
        QDir lDir(below(QStringLiteral("sql")));
        QStringList lResult;
        // QDir::Name sorts alphabetically, so "m_10.sql" comes before "m_2.sql".
        const QStringList lFiles = lDir.entryList({FModuleName + QStringLiteral("_*.sql")}, QDir::Files, QDir::Name);
        for (const QString &lFile : lFiles)
            lResult << lDir.absoluteFilePath(lFile);
        return lResult;
    }
    int ModuleID() const override { return FModuleID; }
    int CategoryID() const override { return FCategoryID; }

private:
    QString FModuleName;
    QString FGroupName;
    QString FCatName;
    QString FCaption;
    QString FTemplateDir;
    int FModuleID = 0;
    int FCategoryID = 0;
};

} // namespace

// Init raises on a bad name, so no partly filled object is returned.
IzentriveModuleFilesPtr zentriveModuleFiles(const QString &mName)
{
    auto lFiles = std::make_shared<TzentriveModuleFiles>();
    return lFiles->Init(mName);
}

// The argument is ignored; each call returns a new reader of the program's constants file.
IzentriveConstantsFilePtr zentriveConstantsFile(const QString &)
{
    return std::make_shared<TzentriveConstantsFile>();
}

} // namespace zentrive
