// Where module libraries are loaded from: owner and write bits of the library, its folder and
// every folder above, links, file names from the registry, loading the real path that was
// checked, and the program libraries a module needs.
#include "framework/files/zentrivelibrarycheck.h"
#include "framework/helpers/zentrivemoduleloader.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zentrive;

namespace {

const uint cOtherAccount = 65534;

// A program folder <tmp>/prog with moduledir/ztscan_alpha.so. Owners are changed for real when
// the test runs as root; otherwise through the owner seam of the check.
class LibraryCheck : public ::testing::Test
{
public:
    // Each test gets a fresh program folder below the canonical form of the temporary path,
    // because the check reports real paths and the expectations compare them as plain text.
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FProgram = QDir(FDir.path()).canonicalPath() + "/prog";
        ASSERT_TRUE(QDir().mkpath(FProgram + "/moduledir"));
        ASSERT_TRUE(zt::test::copyFile(scanDir() + "/ztscan_alpha.so", library()));
        // The hook gets each path the check looks at and the owner it found there. It compares
        // canonical paths, so a path reached through a link still matches the sets. It returns
        // cOtherAccount for foreign paths, 0 for root paths, and otherwise the real owner
        // unchanged. As root both sets stay empty, so every owner passes through.
        SetModuleOwnerHookForTests([this](const QString &mPath, uint mOwner) {
            const QString lPath = QFileInfo(mPath).canonicalFilePath();
            if (FSeemForeign.contains(lPath))
                return cOtherAccount;
            if (FSeemRoot.contains(lPath))
                return 0u;
            return mOwner;
        });
    }
    void TearDown() override
    {
        // Cleared first, so later tests see the real owners again.
        SetModuleOwnerHookForTests({});
        // Qt cannot name what it cannot carry as text: the names that are no UTF-8 go first.
        for (const QByteArray &lRaw : std::as_const(FRaw)) {
            struct stat lStat {};
            if (::lstat(lRaw.constData(), &lStat) == 0)
                S_ISDIR(lStat.st_mode) ? ::rmdir(lRaw.constData()) : ::unlink(lRaw.constData());
        }
        // Writable again, so that the temporary folder can be removed.
        ::chmod(QFile::encodeName(FProgram).constData(), 0700);
    }
    // The folder that holds the prebuilt test modules ztscan_alpha.so and ztscan_noexport.so.
    static QString scanDir() { return qEnvironmentVariable("ZT_SCAN_DIR"); }
    QString moduleDir() const { return FProgram + "/moduledir"; }
    QString library() const { return moduleDir() + "/ztscan_alpha.so"; }
    // Static so that the case lambdas can call it through a LibraryCheck reference. An ASSERT in a
    // void helper only leaves the helper: the failure is recorded and the test body goes on.
    static void chmodPath(const QString &mPath, mode_t mMode)
    {
        ASSERT_EQ(::chmod(QFile::encodeName(mPath).constData(), mMode), 0) << mPath.toStdString();
    }
    // As root the owner really changes. Otherwise the canonical path is recorded for the owner
    // hook, which needs the path to exist at this point.
    void giveToOtherAccount(const QString &mPath)
    {
        if (::geteuid() == 0)
            // The user id only: every file of root has group 0, and a check of the group must not pass.
            ASSERT_EQ(::lchown(QFile::encodeName(mPath).constData(), cOtherAccount, gid_t(-1)), 0);
        else
            FSeemForeign.insert(QFileInfo(mPath).canonicalFilePath());
    }
    // As root nothing is done, because a folder created by root already belongs to uid 0.
    void giveToRoot(const QString &mPath)
    {
        if (::geteuid() != 0)
            FSeemRoot.insert(QFileInfo(mPath).canonicalFilePath());
    }
    // Beside the program folder, by bytes, for names that are no UTF-8.
    QString top() const { return QDir(FDir.path()).canonicalPath(); }
    // The path is built from the encoded top() as bytes, so a byte such as 0xff in mRelative
    // survives, which a QString path would not.
    QByteArray rawPath(const QByteArray &mRelative) const { return QFile::encodeName(top()) + '/' + mRelative; }
    void rawFolder(const QByteArray &mRelative)
    {
        ASSERT_EQ(::mkdir(rawPath(mRelative).constData(), 0755), 0) << mRelative.toStdString();
        // Recorded for TearDown; prepending keeps children ahead of the folders that hold them.
        FRaw.prepend(rawPath(mRelative));
    }
    // The source has a valid text name and is read through Qt; the target is named by bytes.
    void rawCopy(const QString &mFrom, const QByteArray &mRelative)
    {
        QFile lFrom(mFrom);
        ASSERT_TRUE(lFrom.open(QIODevice::ReadOnly)) << mFrom.toStdString();
        const QByteArray lBytes = lFrom.readAll();
        // O_EXCL: an existing entry is never overwritten; the copy gets mode 0755, which the check
        // accepts.
        const int lFd = ::open(rawPath(mRelative).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
        ASSERT_GE(lFd, 0) << mRelative.toStdString();
        // Recorded right after open, so TearDown removes the file even when the write check below
        // fails.
        FRaw.prepend(rawPath(mRelative));
        EXPECT_EQ(::write(lFd, lBytes.constData(), size_t(lBytes.size())), ssize_t(lBytes.size()));
        ::close(lFd);
    }
    QTemporaryDir FDir;
    QString FProgram;
    // Canonical paths that the owner hook reports as foreign or as root's; filled only when not
    // running as root.
    QSet<QString> FSeemForeign, FSeemRoot;
    QList<QByteArray> FRaw;
};

// The names the dynamic loader gives the loaded objects whose file is called mFile.
QStringList loadedAs(const QString &mFile)
{
    // File starts with '/', so endsWith matches a whole file name: "/libx.so" does not match
    // ".../mylibx.so".
    struct TWanted
    {
        QString File;
        QStringList Names;
    } lWanted{QLatin1Char('/') + mFile, {}};
    ::dl_iterate_phdr(
        [](struct dl_phdr_info *mInfo, size_t, void *mData) {
            auto *lWanted = static_cast<TWanted *>(mData);
            const QString lName = QFile::decodeName(mInfo->dlpi_name);
            if (lName.endsWith(lWanted->File))
                lWanted->Names << lName;
            // Returning 0 lets dl_iterate_phdr go on through every loaded object; a nonzero value
            // would stop the walk.
            return 0;
        },
        &lWanted);
    return lWanted.Names;
}

// True when the encoded path appears anywhere in the process's memory map, as a substring, so a
// short name such as "/libzentrivewebclients.so" matches any folder. It is false when
// /proc/self/maps cannot be opened.
bool mapped(const QString &mFile)
{
    QFile lMaps("/proc/self/maps");
    return lMaps.open(QIODevice::ReadOnly) && lMaps.readAll().contains(QFile::encodeName(mFile));
}

} // namespace

struct PlaceCase
{
    const char *Name;
    // Changes modes or owners of the fixture's paths before any check runs.
    std::function<void(LibraryCheck &)> Shape;
    const char *Culprit; // "" = accepted; else the path named as failing, below the program folder
    // German text that must follow the quoted culprit path in the refusals.
    const char *Reason;
};

class LibraryPlaces : public LibraryCheck, public ::testing::WithParamInterface<PlaceCase>
{
};

TEST_P(LibraryPlaces, OwnersAndWriteBitsOfTheLibraryAndEveryFolderAbove)
{
    const PlaceCase &c = GetParam();
    // All four entry points then run on the same shape: the library refusal, the folder refusal,
    // OpenModuleLibrary and Load.
    c.Shape(*this);
    const QString lLibraryRefusal = ModuleLibraryRefusal(library());
    const QString lFolderRefusal = ModuleFolderRefusal(moduleDir());
    QString lOpenError;
    const int lFd = OpenModuleLibrary(library(), &lOpenError);
    // Only whether the open succeeded matters, so the descriptor is closed at once.
    if (lFd >= 0)
        ::close(lFd);
    // Taken before Load, so a refused case can show that no module was registered.
    const int lLoaded = TModuleLoader::LoadedCount();
    TModuleLoadResult lLoad = TModuleLoader::Load(library());
    if (!*c.Culprit) {
        EXPECT_EQ(lLibraryRefusal, QString());
        EXPECT_EQ(lFolderRefusal, QString());
        EXPECT_GE(lFd, 0) << lOpenError.toStdString();
        // The accepted case: no refusal, an open descriptor and a module whose ID is 9001.
        ASSERT_TRUE(lLoad.Module) << lLoad.Error.toStdString();
        EXPECT_EQ(lLoad.Module->ID(), 9001);
        // The object's code lies in the library, so it is destroyed before Unload releases the
        // handle.
        lLoad.Module.reset();
        EXPECT_TRUE(TModuleLoader::Unload(lLoad.Handle));
        return;
    }
    // The culprit resolved below FProgram: "." gives cleanPath("<tmp>/prog/.") = "<tmp>/prog", and
    // "moduledir" gives "<tmp>/prog/moduledir".
    const QString lCulprit = QDir::cleanPath(FProgram + "/" + QString::fromUtf8(c.Culprit));
    // For example „<tmp>/prog/moduledir“ gehört einem anderen Konto.
    const QString lNamed = "„" + lCulprit + "“ " + QString::fromUtf8(c.Reason);
    EXPECT_TRUE(lLibraryRefusal.startsWith("Die Moduldatei „" + library() + "“")) << lLibraryRefusal.toStdString();
    EXPECT_TRUE(lLibraryRefusal.contains(lNamed)) << lLibraryRefusal.toStdString();
    EXPECT_LT(lFd, 0);
    // OpenModuleLibrary and Load both report exactly the library refusal text, so all three share
    // one check.
    EXPECT_EQ(lOpenError, lLibraryRefusal);
    EXPECT_EQ(lLoad.Module, nullptr);
    EXPECT_EQ(lLoad.Error, lLibraryRefusal);
    EXPECT_EQ(TModuleLoader::LoadedCount(), lLoaded);
    // When only the library file is at fault, the folder check passes. Otherwise the folder
    // refusal names the same culprit, because it covers moduledir and every folder above it.
    if (lCulprit == library()) {
        EXPECT_EQ(lFolderRefusal, QString());
    } else {
        EXPECT_TRUE(lFolderRefusal.startsWith("Der Modulordner „" + moduleDir() + "“")) << lFolderRefusal.toStdString();
        EXPECT_TRUE(lFolderRefusal.contains(lNamed)) << lFolderRefusal.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Framework, LibraryPlaces,
    ::testing::Values(
        PlaceCase{"plain", [](LibraryCheck &) {}, "", ""},
        PlaceCase{"library_writable_by_group", [](LibraryCheck &t) { LibraryCheck::chmodPath(t.library(), 0664); },
                  "moduledir/ztscan_alpha.so", "ist für Gruppe oder andere beschreibbar"},
        PlaceCase{"library_writable_by_others", [](LibraryCheck &t) { LibraryCheck::chmodPath(t.library(), 0646); },
                  "moduledir/ztscan_alpha.so", "ist für Gruppe oder andere beschreibbar"},
        PlaceCase{"library_of_another_account", [](LibraryCheck &t) { t.giveToOtherAccount(t.library()); },
                  "moduledir/ztscan_alpha.so", "gehört einem anderen Konto"},
        PlaceCase{"moduledir_of_another_account", [](LibraryCheck &t) { t.giveToOtherAccount(t.moduleDir()); },
                  "moduledir", "gehört einem anderen Konto"},
        PlaceCase{"moduledir_writable_by_others", [](LibraryCheck &t) { LibraryCheck::chmodPath(t.moduleDir(), 0777); },
                  "moduledir", "ist für Gruppe oder andere beschreibbar"},
        // Others could put another moduledir in its place.
        PlaceCase{"program_folder_writable_by_others", [](LibraryCheck &t) { LibraryCheck::chmodPath(t.FProgram, 0777); },
                  ".", "ist für Gruppe oder andere beschreibbar"},
        PlaceCase{"program_folder_of_another_account", [](LibraryCheck &t) { t.giveToOtherAccount(t.FProgram); }, ".",
                  "gehört einem anderen Konto"},
        PlaceCase{"sticky_program_folder_of_another_account",
                  [](LibraryCheck &t) {
                      // A sticky bit does not help when a foreign account owns the folder: its
                      // owner may still replace any entry.
                      t.giveToOtherAccount(t.FProgram);
                      LibraryCheck::chmodPath(t.FProgram, 01777);
                  },
                  ".", "gehört einem anderen Konto"},
        // Like /tmp: others may add entries there, but not replace ours.
        PlaceCase{"sticky_folder_of_root_above",
                  [](LibraryCheck &t) {
                      // As root giveToRoot does nothing, since the folder already belongs to root.
                      // Root plus the sticky bit is accepted for folders above.
                      t.giveToRoot(t.FProgram);
                      LibraryCheck::chmodPath(t.FProgram, 01777);
                  },
                  "", ""},
        PlaceCase{"sticky_moduledir_of_root",
                  [](LibraryCheck &t) {
                      // The module folder itself is still refused, although root owns it and it is
                      // sticky: others could add new module files to it.
                      t.giveToRoot(t.moduleDir());
                      LibraryCheck::chmodPath(t.moduleDir(), 01777);
                  },
                  "moduledir", "ist für Gruppe oder andere beschreibbar"}),
    [](const ::testing::TestParamInfo<PlaceCase> &mInfo) { return std::string(mInfo.param.Name); });

TEST_F(LibraryCheck, LinksAndOtherFiles)
{
    // A link in place of the library is not followed, wherever it points.
    const QString lElsewhere = FProgram + "/elsewhere.so";
    // The library moves to elsewhere.so and a link takes its place.
    ASSERT_TRUE(QFile::rename(library(), lElsewhere));
    ASSERT_TRUE(QFile::link(lElsewhere, library()));
    EXPECT_TRUE(ModuleLibraryRefusal(library()).contains("ist ein symbolischer Verweis")) << ModuleLibraryRefusal(library()).toStdString();
    EXPECT_FALSE(TModuleLoader::Load(library()).Module);
    // Only the link goes; elsewhere.so keeps the library for the step with the linked module
    // folder.
    QFile::remove(library());

    // A fifo or a folder is no library (and opening a fifo does not wait for a writer).
    ASSERT_EQ(::mkfifo(QFile::encodeName(library()).constData(), 0600), 0);
    EXPECT_TRUE(ModuleLibraryRefusal(library()).contains("ist keine Datei"));
    QFile::remove(library());
    ASSERT_TRUE(QDir().mkdir(library()));
    // A folder at the library path gets the same message as the fifo.
    EXPECT_TRUE(ModuleLibraryRefusal(library()).contains("ist keine Datei"));
    QDir().rmdir(library());

    // A moduledir that is a link: the folders it leads to are checked.
    ASSERT_TRUE(QFile::rename(lElsewhere, library()));
    // moduledir becomes a link to <tmp>/prog/real, which holds the library.
    const QString lReal = FProgram + "/real";
    ASSERT_TRUE(QDir().rename(moduleDir(), lReal));
    ASSERT_TRUE(QFile::link(lReal, moduleDir()));
    // A link of this account to a sound folder passes both checks.
    EXPECT_EQ(ModuleLibraryRefusal(library()), QString());
    EXPECT_EQ(ModuleFolderRefusal(moduleDir()), QString());
    // Once the target is writable by others, both refusals name lReal, not the link path.
    chmodPath(lReal, 0777);
    EXPECT_TRUE(ModuleLibraryRefusal(library()).contains("„" + lReal + "“ ist für Gruppe oder andere beschreibbar"))
        << ModuleLibraryRefusal(library()).toStdString();
    EXPECT_TRUE(ModuleFolderRefusal(moduleDir()).contains("Der Ordner „" + lReal + "“ ist für Gruppe oder andere beschreibbar"))
        << ModuleFolderRefusal(moduleDir()).toStdString();
    // Back to 0755, so the remaining steps and TearDown see a sound folder.
    chmodPath(lReal, 0755);

    // Nothing there: nothing to refuse, but nothing to open either.
    EXPECT_EQ(ModuleLibraryRefusal(FProgram + "/moduledir/none.so"), QString());
    EXPECT_EQ(ModuleFolderRefusal(FProgram + "/none"), QString());
    QString lError;
    EXPECT_LT(OpenModuleLibrary(FProgram + "/moduledir/none.so", &lError), 0);
    EXPECT_TRUE(lError.contains("fehlt")) << lError.toStdString();
}

TEST_F(LibraryCheck, TheModuleKnowsTheFileItWasLoadedFrom)
{
    TModuleLoadResult lLoad = TModuleLoader::Load(library());
    ASSERT_TRUE(lLoad.Module) << lLoad.Error.toStdString();
    // The object's virtual table lies in the module library.
    const void *lInLibrary = *reinterpret_cast<void *const *>(lLoad.Module.get());
    Dl_info lInfo{};
    ASSERT_NE(dladdr(lInLibrary, &lInfo), 0);
    // library() is canonical, so the dynamic loader holds the module under its real path.
    EXPECT_EQ(QFile::decodeName(lInfo.dli_fname), library());
    EXPECT_EQ(LibraryPathOfAddress(lInLibrary), library());
    // The file name without folder and ".so".
    EXPECT_EQ(LibraryNameOfAddress(lInLibrary), "ztscan_alpha");
    // The loader maps the handle back to the same real path.
    EXPECT_EQ(TModuleLoader::FileOf(lLoad.Handle), library());
    lLoad.Module.reset();
    EXPECT_TRUE(TModuleLoader::Unload(lLoad.Handle));
}

TEST_F(LibraryCheck, DescriptorNamesOfLibrariesStillMappedAreNotReused)
{
    // Another library stays mapped under the names of descriptors that are closed by now (as a
    // library that dlclose keeps would): loading must still give the library that was asked for.
    const QByteArray lOther = QFile::encodeName(scanDir() + "/ztscan_noexport.so");
    // Eight handles, each under a name /proc/self/fd/N.
    QList<void *> lHandles;
    QList<int> lFds;
    for (int i = 0; i < 8; ++i) {
        const int lFd = ::open(lOther.constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(lFd, 0);
        lFds << lFd;
        void *lHandle = ::dlopen(("/proc/self/fd/" + QByteArray::number(lFd)).constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lHandle, nullptr) << ::dlerror();
        lHandles << lHandle;
    }
    // Once closed, the descriptor numbers can be handed out again while the handles keep their
    // /proc/self/fd names. If Load opened the module under such a reused name, the dynamic loader
    // could return ztscan_noexport.so, and the ID would not be 9001.
    for (int lFd : lFds)
        ::close(lFd);
    TModuleLoadResult lLoad = TModuleLoader::Load(library());
    // Read before cleanup; 0 when the load failed.
    const qint32 lID = lLoad.Module ? lLoad.Module->ID() : 0;
    lLoad.Module.reset();
    TModuleLoader::Unload(lLoad.Handle);
    for (void *lHandle : lHandles)
        ::dlclose(lHandle);
    EXPECT_TRUE(lLoad.Error.isEmpty()) << lLoad.Error.toStdString();
    EXPECT_EQ(lID, 9001);
}

TEST(ModuleFileNames, OnlyPlainNamesMakeALibraryPath)
{
    // A name becomes <dir>/moduledir/<name>.so. Letters, digits, '_', '-' and '.' pass, as
    // "Tst_Scan-1.2" shows.
    EXPECT_EQ(TModuleLoader::LibraryPath("/p", "goodmodule"), "/p/moduledir/goodmodule.so");
    EXPECT_EQ(TModuleLoader::LibraryPath("/p", "Tst_Scan-1.2"), "/p/moduledir/Tst_Scan-1.2.so");
    // Separators, whitespace, control characters, "..", a backslash, ';', '*' and the empty name
    // all give an empty path.
    for (const char *lName : {"sub/x", "x y", "x\n", "\nx", "x\r", "../x", "..", "/x", "x\\y", "x;y", "x*", "x\t", ""}) {
        SCOPED_TRACE(lName);
        EXPECT_EQ(TModuleLoader::LibraryPath("/p", QString::fromLatin1(lName)), QString());
    }
}

TEST_F(LibraryCheck, ProgramLibrariesAModuleNeedsAreFoundBesideItsFolder)
{
    // A module needing a library of the program folder that this process has not loaded: the
    // dynamic loader follows its RUNPATH $ORIGIN/.. from the module's real path.
    const QString lBin = qEnvironmentVariable("ZT_BIN_DIR");
    const QString lModule = moduleDir() + "/p7_places_regionroll.so";
    const QString lNeeded = FProgram + "/libzentrivewebclients.so";
    ASSERT_TRUE(zt::test::copyFile(lBin + "/moduledir/p7_places_regionroll.so", lModule));
    ASSERT_TRUE(zt::test::copyFile(lBin + "/libzentrivewebclients.so", lNeeded));
    auto lMapped = [](const QString &mFile) {
        QFile lMaps("/proc/self/maps");
        return lMaps.open(QIODevice::ReadOnly) && lMaps.readAll().contains(QFile::encodeName(mFile));
    };
    // The test process must not have this library loaded already; otherwise the dependency would
    // be satisfied without the RUNPATH lookup.
    ASSERT_FALSE(lMapped("/libzentrivewebclients.so"));
    // The second round shows that the first unload left nothing behind that could satisfy the
    // dependency.
    for (int lRound = 0; lRound < 2; ++lRound) {
        TModuleLoadResult lLoad = TModuleLoader::Load(lModule);
        ASSERT_TRUE(lLoad.Module) << lLoad.Error.toStdString();
        EXPECT_EQ(lLoad.Module->Info().Filename(), "p7_places_regionroll");
        EXPECT_TRUE(lMapped(lNeeded));
        lLoad.Module.reset();
        EXPECT_TRUE(TModuleLoader::Unload(lLoad.Handle));
        EXPECT_FALSE(lMapped(lModule));
        // Loaded for the module, released with it.
        EXPECT_FALSE(lMapped(lNeeded));
        // No loaded object ends in that name. dlopen with RTLD_NOLOAD returns null when nothing is
        // loaded; a handle it does return adds a reference, so it is closed.
        EXPECT_EQ(loadedAs("libzentrivewebclients.so"), QStringList());
        void *lStill = ::dlopen("libzentrivewebclients.so", RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(lStill, nullptr);
        if (lStill)
            ::dlclose(lStill);
    }
}

TEST_F(LibraryCheck, AProgramLibraryThatIsALinkIsLoadedByTheRealPathThatWasChecked)
{
    // libzentrivewebclients.so of the program folder is a link (of this account) to a file in a
    // folder of this account.
    const QString lBin = qEnvironmentVariable("ZT_BIN_DIR");
    const QString lModule = moduleDir() + "/p7_places_regionroll.so";
    const QString lLink = FProgram + "/libzentrivewebclients.so";
    const QString lReal = top() + "/real/libzentrivewebclients.so";
    ASSERT_TRUE(zt::test::copyFile(lBin + "/moduledir/p7_places_regionroll.so", lModule));
    ASSERT_TRUE(QDir().mkpath(top() + "/real"));
    ASSERT_TRUE(zt::test::copyFile(lBin + "/libzentrivewebclients.so", lReal));
    // The program folder's copy is a link to <tmp>/real.
    ASSERT_TRUE(QFile::link(lReal, lLink));
    ASSERT_EQ(loadedAs("libzentrivewebclients.so"), QStringList());
    QList<TProgramLibrary> lLibraries;
    QString lError;
    // The module path is already canonical, so it comes back unchanged. lLibraries lists each
    // program library that was checked, with the path it resolved to.
    EXPECT_EQ(CheckedModuleLibraryPath(lModule, &lError, &lLibraries), lModule) << lError.toStdString();
    QStringList lChecked;
    for (const TProgramLibrary &lLibrary : lLibraries)
        lChecked << lLibrary.Name + "=" + lLibrary.Path;
    // For example "libzentrivewebclients.so=<tmp>/real/libzentrivewebclients.so": the link's
    // target, not the link.
    EXPECT_TRUE(lChecked.contains("libzentrivewebclients.so=" + lReal)) << lChecked.join(' ').toStdString();
    TModuleLoadResult lLoad = TModuleLoader::Load(lModule);
    ASSERT_TRUE(lLoad.Module) << lLoad.Error.toStdString();
    // The dynamic loader holds it under exactly that real path.
    EXPECT_EQ(loadedAs("libzentrivewebclients.so"), QStringList{lReal});
    lLoad.Module.reset();
    EXPECT_TRUE(TModuleLoader::Unload(lLoad.Handle));
    EXPECT_EQ(loadedAs("libzentrivewebclients.so"), QStringList());
}

TEST_F(LibraryCheck, NamesInNoUtf8OnTheWayRefuseTheModuleAndTheTwinsOfTheirTextAreNeverLoaded)
{
    // A module below <tmp>/m\xff reached through a link; beside it the twin <tmp>/m\uFFFD holds
    // another library by the same names.
    rawFolder("m\xff");
    rawFolder("m\xff/moduledir");
    rawCopy(library(), "m\xff/moduledir/ztscan_alpha.so");
    // lTwin is the path that results when the invalid byte turns into U+FFFD in text; it holds a
    // different library.
    const QString lTwin = top() + "/m\uFFFD/moduledir/ztscan_alpha.so";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(lTwin).absolutePath()));
    ASSERT_TRUE(zt::test::copyFile(scanDir() + "/ztscan_noexport.so", lTwin));
    // <tmp>/linked points to the byte folder, so the given path is valid text and only the
    // resolved path holds the bad byte.
    ASSERT_EQ(::symlink(rawPath("m\xff").constData(), QFile::encodeName(top() + "/linked").constData()), 0);
    const QString lGiven = top() + "/linked/moduledir/ztscan_alpha.so";
    // The message writes the byte escaped: the C++ literal "\\xFF" is a backslash followed by xFF.
    const QString lFolder = top() + "/m\\xFF";
    const int lLoaded = TModuleLoader::LoadedCount();
    TModuleLoadResult lLoad = TModuleLoader::Load(lGiven);
    EXPECT_EQ(lLoad.Module, nullptr);
    EXPECT_EQ(lLoad.Error.toStdString(), ("Die Moduldatei „" + lGiven + "“: Der Ordner „" + lFolder +
                                          "“ hat einen Namen, der kein gültiges UTF-8 ist; sie wird nicht geladen.")
                                             .toStdString());
    EXPECT_EQ(ModuleFolderRefusal(top() + "/linked/moduledir").toStdString(),
              ("Der Modulordner „" + top() + "/linked/moduledir“: Der Ordner „" + lFolder +
               "“ hat einen Namen, der kein gültiges UTF-8 ist; aus ihm werden keine Module geladen.")
                  .toStdString());
    // Nothing was registered, and the twin was never mapped, so the load could not have gone
    // through a text form of the resolved path.
    EXPECT_EQ(TModuleLoader::LoadedCount(), lLoaded);
    EXPECT_FALSE(mapped(lTwin));

    // A program library of the module linked into <tmp>/w\xff, twin <tmp>/w\uFFFD beside it.
    const QString lBin = qEnvironmentVariable("ZT_BIN_DIR");
    const QString lModule = moduleDir() + "/p7_places_regionroll.so";
    ASSERT_TRUE(zt::test::copyFile(lBin + "/moduledir/p7_places_regionroll.so", lModule));
    rawFolder("w\xff");
    rawCopy(lBin + "/libzentrivewebclients.so", "w\xff/libzentrivewebclients.so");
    const QString lLibraryTwin = top() + "/w\uFFFD/libzentrivewebclients.so";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(lLibraryTwin).absolutePath()));
    ASSERT_TRUE(zt::test::copyFile(lBin + "/libzentrivewebclients.so", lLibraryTwin));
    const QString lLink = FProgram + "/libzentrivewebclients.so";
    // The program folder's library is a link into the byte folder w\xff.
    ASSERT_EQ(::symlink(rawPath("w\xff/libzentrivewebclients.so").constData(), QFile::encodeName(lLink).constData()), 0);
    lLoad = TModuleLoader::Load(lModule);
    EXPECT_EQ(lLoad.Module, nullptr);
    // The refusal names the link, the escaped folder and the module that needs the library.
    EXPECT_EQ(lLoad.Error.toStdString(), ("Die Programmbibliothek „" + lLink + "“: Der Ordner „" + top() +
                                          "/w\\xFF“ hat einen Namen, der kein gültiges UTF-8 ist; die Moduldatei „" +
                                          lModule + "“, die sie braucht, wird nicht geladen.")
                                             .toStdString());
    EXPECT_EQ(TModuleLoader::LoadedCount(), lLoaded);
    EXPECT_FALSE(mapped(lLibraryTwin));
    // Neither the twin library nor the module itself was mapped.
    EXPECT_FALSE(mapped(lModule));
}

TEST_F(LibraryCheck, AModuleReachedThroughALinkedFolderIsLoadedAndKnownByItsRealPath)
{
    const QString lLinked = QDir(FDir.path()).canonicalPath() + "/linked";
    // <tmp>/linked points to the program folder.
    ASSERT_TRUE(QFile::link(FProgram, lLinked));
    const QString lGiven = lLinked + "/moduledir/ztscan_alpha.so";
    QString lError;
    // The check returns the real path library(), not the linked path it was given.
    EXPECT_EQ(CheckedModuleLibraryPath(lGiven, &lError), library()) << lError.toStdString();
    TModuleLoadResult lLoad = TModuleLoader::Load(lGiven);
    ASSERT_TRUE(lLoad.Module) << lLoad.Error.toStdString();
    const void *lInLibrary = *reinterpret_cast<void *const *>(lLoad.Module.get());
    Dl_info lInfo{};
    ASSERT_NE(dladdr(lInLibrary, &lInfo), 0);
    EXPECT_EQ(QFile::decodeName(lInfo.dli_fname), library());
    EXPECT_EQ(TModuleLoader::FileOf(lLoad.Handle), library());
    lLoad.Module.reset();
    EXPECT_TRUE(TModuleLoader::Unload(lLoad.Handle));
}

TEST_F(LibraryCheck, AModuleThatIsNoSoundElfFileIsRefusedBeforeTheDynamicLoaderSeesIt)
{
    // No program headers: nothing to load, and no DT_NEEDED to read.
    QFile lFile(library());
    ASSERT_TRUE(lFile.open(QIODevice::ReadWrite));
    QByteArray lBytes = lFile.readAll();
    ASSERT_GT(lBytes.size(), 64);
    // Offsets 56 and 57 hold the 16-bit e_phnum; with both bytes zero the count is 0 in either
    // byte order.
    lBytes[56] = 0; // e_phnum of a 64-bit header
    lBytes[57] = 0;
    ASSERT_TRUE(lFile.seek(0));
    // Written back in place; the file size is unchanged.
    ASSERT_EQ(lFile.write(lBytes), lBytes.size());
    lFile.close();
    TModuleLoadResult lLoad = TModuleLoader::Load(library());
    EXPECT_EQ(lLoad.Module, nullptr);
    EXPECT_EQ(lLoad.Error, "Die Moduldatei „" + library() +
                               "“ kann nicht geladen werden: Sie ist keine gültige ELF-Bibliothek (Programmköpfe außerhalb der "
                               "Datei).");
}

TEST_F(LibraryCheck, ProgramLibrariesAreLoadedFromTheFilesThatWereCheckedWhateverTheSearchPathSays)
{
    // A copy of the program library in a folder of LD_LIBRARY_PATH, which the dynamic loader
    // searches before the module's RUNPATH; the dynamic loader reads it when the process starts.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString lBin = qEnvironmentVariable("ZT_BIN_DIR");
    const QString lModule = moduleDir() + "/p7_places_regionroll.so";
    const QString lChecked = FProgram + "/libzentrivewebclients.so";
    const QString lDecoy = QDir(FDir.path()).canonicalPath() + "/search/libzentrivewebclients.so";
    ASSERT_TRUE(zt::test::copyFile(lBin + "/moduledir/p7_places_regionroll.so", lModule));
    ASSERT_TRUE(zt::test::copyFile(lBin + "/libzentrivewebclients.so", lChecked));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(lDecoy).absolutePath()));
    ASSERT_TRUE(zt::test::copyFile(lBin + "/libzentrivewebclients.so", lDecoy));
    // isNull tells an unset variable from an empty one, so the restore below puts back whichever
    // it was.
    const QByteArray lSearchPath = qgetenv("LD_LIBRARY_PATH");
    // Only the decoy's folder is on the search path.
    qputenv("LD_LIBRARY_PATH", QFile::encodeName(QFileInfo(lDecoy).absolutePath()));
    // The child checks that no such library was mapped before Load, then that the checked copy is
    // mapped and the decoy is not. It prints these values for the pattern and exits with 0 only
    // when all of them hold; _Exit skips destructors and atexit handlers in the child.
    EXPECT_EXIT(
        {
            QFile lMaps("/proc/self/maps");
            const bool lBefore = lMaps.open(QIODevice::ReadOnly) && lMaps.readAll().contains("/libzentrivewebclients.so");
            lMaps.close();
            TModuleLoadResult lLoad = TModuleLoader::Load(lModule);
            QByteArray lMapped;
            if (lMaps.open(QIODevice::ReadOnly))
                lMapped = lMaps.readAll();
            const bool lFromChecked = lMapped.contains(QFile::encodeName(lChecked));
            const bool lFromDecoy = lMapped.contains(QFile::encodeName(lDecoy));
            std::fprintf(stderr, "before %d module %d checked %d decoy %d %s\n", lBefore, lLoad.Module != nullptr,
                         lFromChecked, lFromDecoy, lLoad.Error.toUtf8().constData());
            std::_Exit(!lBefore && lLoad.Module && lFromChecked && !lFromDecoy ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "before 0 module 1 checked 1 decoy 0");
    // The parent's environment is restored.
    if (lSearchPath.isNull())
        qunsetenv("LD_LIBRARY_PATH");
    else
        qputenv("LD_LIBRARY_PATH", lSearchPath);
}
