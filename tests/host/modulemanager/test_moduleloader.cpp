// Module libraries are loaded by the real path that was checked: the dynamic loader, dladdr and
// the sanitizers name their file. Each exports only its factory and is gone after its release.
// The program libraries a module needs are checked the same way before it is loaded.
#include "framework/files/zentrivelibrarycheck.h"
#include "framework/helpers/zentrivemoduleloader.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

using namespace zentrive;
using zt::test::binDir;
using zt::test::runProgram;

namespace {

// Owner id given to a program library in the another_account case, through lchown as root or the
// owner hook otherwise.
const uint cOtherAccount = 65534;

// The prebuilt test modules lie in "testmodules" beside the binary folder; the path is made
// absolute.
QString testModulesDir() { return QDir(binDir() + QStringLiteral("/../testmodules")).absolutePath(); }

// The files mapped into this process.
QSet<QString> mappedFiles()
{
    // Reads /proc/self/maps; if the file cannot be opened, the set is empty.
    QSet<QString> lFiles;
    QFile lMaps(QStringLiteral("/proc/self/maps"));
    if (!lMaps.open(QIODevice::ReadOnly))
        return lFiles;
    for (const QByteArray &lLine : lMaps.readAll().split('\n')) {
        // The path field starts at the first '/'; lines without one, such as anonymous mappings,
        // are skipped.
        const int lSlash = lLine.indexOf('/');
        if (lSlash > 0)
            lFiles.insert(QFile::decodeName(lLine.mid(lSlash)));
    }
    return lFiles;
}

// The dynamic symbols a library defines.
QStringList definedDynamicSymbols(const QString &mLibrary)
{
    int lExit = -1;
    // With --format=posix each output line starts with the symbol name, which section takes as the
    // first space-separated field.
    const QString lOut = runProgram(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                                           QStringLiteral("--format=posix"), mLibrary},
                                    &lExit);
    QStringList lSymbols;
    for (const QString &lLine : lOut.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lSymbols << lLine.section(QLatin1Char(' '), 0, 0);
    // On a non-zero exit a one-element list holding nm's output is returned, so the failed
    // comparison shows why.
    return lExit == 0 ? lSymbols : QStringList{QStringLiteral("nm failed: ") + lOut};
}

// The name the dynamic loader gives the object that holds mAddress.
QString phdrNameOf(const void *mAddress)
{
    // Walks every loaded object and returns the name of the one whose PT_LOAD segment, from
    // dlpi_addr + p_vaddr for p_memsz bytes, holds the address. Returning 1 stops the walk, and
    // the name stays empty if no segment matches. The lambda captures nothing, so it converts to
    // the function pointer dl_iterate_phdr takes, and its state travels through mData.
    struct TWanted
    {
        ElfW(Addr) Address;
        QString Name;
    } lWanted{reinterpret_cast<ElfW(Addr)>(mAddress), QString()};
    ::dl_iterate_phdr(
        [](struct dl_phdr_info *mInfo, size_t, void *mData) {
            auto *lWanted = static_cast<TWanted *>(mData);
            for (int i = 0; i < mInfo->dlpi_phnum; ++i) {
                const ElfW(Phdr) &p = mInfo->dlpi_phdr[i];
                const ElfW(Addr) lStart = mInfo->dlpi_addr + p.p_vaddr;
                if (p.p_type == PT_LOAD && lWanted->Address >= lStart && lWanted->Address < lStart + p.p_memsz) {
                    lWanted->Name = QFile::decodeName(mInfo->dlpi_name);
                    return 1;
                }
            }
            return 0;
        },
        &lWanted);
    return lWanted.Name;
}

// The factory of a library loaded here, found without loading it again.
void *factoryOf(const QString &mLibrary)
{
    // RTLD_NOLOAD returns a handle only when the library is already loaded and never loads it. The
    // extra reference is dropped again by dlclose, so the count stays where Load left it.
    void *lHandle = ::dlopen(QFile::encodeName(mLibrary).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!lHandle)
        return nullptr;
    void *lFactory = ::dlsym(lHandle, ZENTRIVE_EXPORT_NAME);
    ::dlclose(lHandle);
    return lFactory;
}

} // namespace

// Each staged library must define only the factory symbol. It is then loaded twice, and each time
// FileOf, dladdr and the program headers name the checked canonical path, and the file is gone
// from the mappings after Unload.
TEST(StagedModules, ExportOnlyTheFactoryAreKnownByTheirRealPathAndLeaveNoMappingAfterRelease)
{
    zt::test::TempProgramFolder lProgram;
    // The canonical path is used because the loader reports the resolved path.
    const QString lModuleDir = QDir(lProgram.path()).canonicalPath() + QStringLiteral("/moduledir");
    const QStringList lNames = QDir(lModuleDir).entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Name);
    // The staged program folder holds exactly nine module libraries.
    ASSERT_EQ(lNames.size(), 9) << lNames.join(' ').toStdString();
    const QSet<QString> lBefore = mappedFiles();
    QSet<QString> lStayed;
    for (const QString &lName : lNames) {
        const QString lPath = lModuleDir + QLatin1Char('/') + lName;
        SCOPED_TRACE(lName.toStdString());
        EXPECT_EQ(definedDynamicSymbols(lPath), QStringList{QString::fromLatin1(ZENTRIVE_EXPORT_NAME)});
        for (int lRound = 0; lRound < 2; ++lRound) {
            SCOPED_TRACE(lRound);
            TModuleLoadResult lLoad = TModuleLoader::Load(lPath);
            ASSERT_TRUE(lLoad.Module) << lLoad.Error.toStdString();
            EXPECT_EQ(lLoad.Module->Info().Filename(), QFileInfo(lName).completeBaseName());
            EXPECT_EQ(TModuleLoader::FileOf(lLoad.Handle), lPath);
            const void *lFactory = factoryOf(lPath);
            ASSERT_NE(lFactory, nullptr);
            Dl_info lInfo{};
            ASSERT_NE(::dladdr(lFactory, &lInfo), 0);
            EXPECT_EQ(QFile::decodeName(lInfo.dli_fname), lPath);
            EXPECT_EQ(phdrNameOf(lFactory), lPath);
            // The module object is destroyed before Unload, because its code and destructor live
            // in the library.
            lLoad.Module.reset();
            EXPECT_TRUE(TModuleLoader::Unload(lLoad.Handle));
            EXPECT_FALSE(mappedFiles().contains(lPath));
        }
        // Files mapped now but not before the loop are libraries the modules pulled in that stayed
        // after their release.
        lStayed += mappedFiles() - lBefore;
    }
    EXPECT_EQ(TModuleLoader::LoadedCount(), 0);
    // Libraries the modules needed that stay mapped after their release (the note names why).
    QStringList lStayedList(lStayed.begin(), lStayed.end());
    lStayedList.sort();
    std::cout << "Still mapped after the release of every module:\n  " << lStayedList.join("\n  ").toStdString()
              << std::endl;
    for (const QString &lFile : lStayedList)
        EXPECT_FALSE(lFile.startsWith(lModuleDir)) << lFile.toStdString();
}

TEST(ModuleLibraries, OneWithTextRelocationsIsStartedOncePerLoad)
{
    zt::test::TempProgramFolder lProgram;
    const QString lPath = QDir(lProgram.path()).canonicalPath() + QStringLiteral("/moduledir/textrelmodule.so");
    ASSERT_TRUE(zt::test::copyFile(testModulesDir() + QStringLiteral("/textrelmodule.so"), lPath));
    int lExit = -1;
    // The fixture really has them.
    EXPECT_TRUE(runProgram(QStringLiteral("readelf"), {QStringLiteral("-d"), lPath}, &lExit).contains("TEXTREL"));
    // The module counts its start-ups in this variable; clearing it makes the first load read 1
    // and the second 2, so each load runs its start exactly once.
    qunsetenv("ZT_TEXTREL_STARTS");
    for (int lRound = 1; lRound <= 2; ++lRound) {
        TModuleLoadResult lLoad = TModuleLoader::Load(lPath);
        ASSERT_TRUE(lLoad.Module) << lLoad.Error.toStdString();
        // The value the relocated word points to.
        EXPECT_EQ(lLoad.Module->ID(), 4721);
        EXPECT_EQ(qgetenv("ZT_TEXTREL_STARTS"), QByteArray::number(lRound));
        lLoad.Module.reset();
        EXPECT_TRUE(TModuleLoader::Unload(lLoad.Handle));
        EXPECT_FALSE(mappedFiles().contains(lPath));
    }
}

TEST(ModuleLibrariesDeathTest, AFaultInsideAModuleIsReportedWithItsSourceFileAndFunction)
{
    // The threadsafe style runs the death statement in a fresh run of the test binary rather than
    // a plain fork of this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    zt::test::TempProgramFolder lProgram;
    const QString lPath = QDir(lProgram.path()).canonicalPath() + QStringLiteral("/moduledir/faultmodule.so");
    ASSERT_TRUE(zt::test::copyFile(testModulesDir() + QStringLiteral("/faultmodule.so"), lPath));
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's report names the frame inside the module by its source.
    const char *lReport = "in faultmodule::TzentriveModuleMain::RefreshData\\(\\) [^ ]*/faultmodule\\.cpp:[0-9]+";
#else
    const char *lReport = "";
#endif
    // The statement runs in a child process; RefreshData faults inside the module, and the child's
    // stderr is matched against lReport.
    EXPECT_DEATH(
        {
            TModuleLoadResult lLoad = TModuleLoader::Load(lPath);
            if (!lLoad.Module) {
                std::cerr << lLoad.Error.toStdString() << std::endl;
                // A clean exit(0) does not count as a death, so a failed load fails the test with
                // the load error on stderr.
                std::exit(0);
            }
            lLoad.Module->RefreshData();
        },
        lReport);
}

TEST(ProgramLibraries, OneOthersCouldChangeRefusesTheModuleThatNeedsIt)
{
    // Returns a change that adds the given permission bits to a file's current ones.
    const auto lAllow = [](QFileDevice::Permissions mMore) {
        return [mMore](const QString &mFile) { ASSERT_TRUE(QFile::setPermissions(mFile, QFile::permissions(mFile) | mMore)); };
    };
    const char *const lWritable = "Die Programmbibliothek „%1“ ist für Gruppe oder andere beschreibbar; die Moduldatei "
                                  "„%2“, die sie braucht, wird nicht geladen.";
    const struct
    {
        const char *Name;
        const char *Module;  // in moduledir
        const char *Library; // the program library that is changed
        std::function<void(const QString &)> Change;
        const char *Refusal; // "" = loaded; "%1" the library, "%2" the module
    } lCases[] = {
        {"others_may_write", "p7_places_regionroll.so", "libzentrivewebclients.so", lAllow(QFileDevice::WriteOther), lWritable},
        {"group_may_write", "p7_places_regionroll.so", "libzentrivewebclients.so", lAllow(QFileDevice::WriteGroup), lWritable},
        // As root the user id only changes: every file of root has group 0.
        {"another_account", "p7_places_regionroll.so", "libzentrivewebclients.so",
         [](const QString &mFile) {
             if (::geteuid() == 0) {
                 // lchown with group -1 changes only the owner and does not follow a symbolic
                 // link.
                 ASSERT_EQ(::lchown(QFile::encodeName(mFile).constData(), cOtherAccount, gid_t(-1)), 0);
             } else {
                 // Without root, the owner hook makes the loader see cOtherAccount as the owner of
                 // this one file and leaves every other file's owner unchanged.
                 SetModuleOwnerHookForTests(
                     [mFile](const QString &mPath, uint mOwner) { return mPath == mFile ? cOtherAccount : mOwner; });
             }
         },
         "Die Programmbibliothek „%1“ gehört einem anderen Konto; die Moduldatei „%2“, die sie braucht, wird nicht geladen."},
        {"no_elf_file", "p7_places_regionroll.so", "libzentrivewebclients.so",
         [](const QString &mFile) {
             QFile lFile(mFile);
             ASSERT_TRUE(lFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
             lFile.write("keine Bibliothek");
         },
         "Die Programmbibliothek „%1“ ist keine gültige ELF-Bibliothek (keine ELF-Datei); die Moduldatei „%2“, die sie "
         "braucht, wird nicht geladen."},
        // The program folder's copy is checked although this process has a library of that name.
        {"loaded_here_already", "p7_places_regionroll.so", "libzentriveframework.so", lAllow(QFileDevice::WriteOther),
         lWritable},
        {"messaging", "mailmodule.so", "libzentrivemessaging.so", lAllow(QFileDevice::WriteOther), lWritable},
        // A link there is what the dynamic loader would take by that name: leading nowhere (or
        // into a folder that is missing) it refuses the module instead of passing as the system's.
        {"link_to_a_missing_file", "p7_places_regionroll.so", "libzentrivewebclients.so",
         [](const QString &mFile) {
             ASSERT_TRUE(QFile::remove(mFile));
             ASSERT_TRUE(QFile::link(mFile + QStringLiteral(".gone"), mFile));
         },
         "Die Programmbibliothek „%1“ ist ein symbolischer Verweis ins Leere („%1.gone“ fehlt); die Moduldatei „%2“, "
         "die sie braucht, wird nicht geladen."},
        {"link_into_a_missing_folder", "mailmodule.so", "libzentrivemessaging.so",
         [](const QString &mFile) {
             ASSERT_TRUE(QFile::remove(mFile));
             ASSERT_TRUE(QFile::link(mFile + QStringLiteral(".d/libzentrivemessaging.so"), mFile));
         },
         "Die Programmbibliothek „%1“ ist ein symbolischer Verweis ins Leere („%1.d“ fehlt); die Moduldatei „%2“, die "
         "sie braucht, wird nicht geladen."},
        // A library the module does not need is not its business.
        {"not_needed", "p7_places_regionroll.so", "libzentrivemessaging.so", lAllow(QFileDevice::WriteOther), ""},
        {"messaging_private", "mailmodule.so", "libzentrivemessaging.so", [](const QString &) {}, ""},
    };
    // Each case gets a fresh program folder, so one case's permission, owner or link changes
    // cannot reach the next.
    for (const auto &k : lCases) {
        SCOPED_TRACE(k.Name);
        zt::test::TempProgramFolder lProgram;
        const QString lFolder = QDir(lProgram.path()).canonicalPath();
        const QString lModule = lFolder + QStringLiteral("/moduledir/") + QString::fromLatin1(k.Module);
        const QString lLibrary = lFolder + QLatin1Char('/') + QString::fromLatin1(k.Library);
        // mailmodule.so is copied into every folder so that the messaging cases find it in
        // moduledir.
        ASSERT_TRUE(zt::test::copyFile(testModulesDir() + QStringLiteral("/mailmodule.so"),
                                       lFolder + QStringLiteral("/moduledir/mailmodule.so")));
        // The library has to be a regular file before the case changes it.
        ASSERT_TRUE(QFileInfo(lLibrary).isFile()) << lLibrary.toStdString();
        k.Change(lLibrary);
        const int lLoaded = TModuleLoader::LoadedCount();
        TModuleLoadResult lLoad = TModuleLoader::Load(lModule);
        // The hook is cleared before any assertion can end the case, so it never reaches the next
        // case.
        SetModuleOwnerHookForTests({});
        // Cases with a blank refusal text must load, report the module's base name and unload.
        if (!*k.Refusal) {
            ASSERT_TRUE(lLoad.Module) << lLoad.Error.toStdString();
            EXPECT_EQ(lLoad.Module->Info().Filename(), QFileInfo(lModule).completeBaseName());
            lLoad.Module.reset();
            EXPECT_TRUE(TModuleLoader::Unload(lLoad.Handle));
            continue;
        }
        EXPECT_EQ(lLoad.Module, nullptr);
        // %1 is filled with the library path and %2 with the module path; the link cases use %1
        // twice.
        EXPECT_EQ(lLoad.Error, QString::fromUtf8(k.Refusal).arg(lLibrary, lModule));
        // A refused module leaves the loaded count unchanged, and neither the module nor the
        // library is mapped.
        EXPECT_EQ(TModuleLoader::LoadedCount(), lLoaded);
        EXPECT_FALSE(mappedFiles().contains(lModule));
        EXPECT_FALSE(mappedFiles().contains(lLibrary));
    }
}
