// The path helper on temporary folders: program folder, search order, masks, deletions,
// unique names, dir-up at the root.
#include "Common/base/kzexception.h"
#include "Common/log/kzlog.h"
#include "Common/path/kzpath.h"
#include "Common/path/kzpathcomposer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kz;

inline void PrintTo(const QString &mText, std::ostream *mOut) { *mOut << '"' << mText.toStdString() << '"'; }

namespace {

class PathTest : public ::testing::Test
{
protected:
    void TearDown() override { TkzPath::SetProgramDirForTests(QString()); }

    QString touch(const QString &mRelative, const QByteArray &mBytes = "x")
    {
        const QString lPath = FDir.filePath(mRelative);
        QDir().mkpath(QFileInfo(lPath).path());
        QFile lFile(lPath);
        EXPECT_TRUE(lFile.open(QIODevice::WriteOnly));
        lFile.write(mBytes);
        return lPath;
    }
    QString mkdir(const QString &mRelative)
    {
        const QString lPath = FDir.filePath(mRelative);
        QDir().mkpath(lPath);
        return lPath;
    }

    QTemporaryDir FDir;
};

QString errorOf(const std::function<void()> &mCall)
{
    try {
        mCall();
    } catch (const EkzException &e) {
        return e.message();
    }
    return QString();
}

} // namespace

TEST_F(PathTest, ProgramFolderStripsBuildFolders)
{
    struct Case
    {
        QString exeDir;
        QString appDir;
    };
    const Case lCases[] = {
        {"/opt/zt/Win32/Debug", "/opt/zt"},
        {"/opt/zt/win32/DEBUG", "/opt/zt"},
        {"/opt/zt/Win32/Release", "/opt/zt"},
        {"/a/Win32/Debug/b/Win32/Debug", "/a/b/Win32/Debug"},
        {"/opt/zt", "/opt/zt"},
    };
    for (const Case &c : lCases) {
        TkzPath::SetProgramDirForTests(c.exeDir);
        EXPECT_EQ(kzPath()->AppDir(false), c.appDir) << c.exeDir.toStdString();
        EXPECT_EQ(kzPath()->AppDir(true), c.appDir + "/");
        EXPECT_EQ(TkzPath::ExecutableDir(), c.exeDir);
    }
    TkzPath::SetProgramDirForTests("/opt/zt", "Zentrive");
    EXPECT_EQ(kzPath()->AppIniFilename(), "/opt/zt/Zentrive.ini");
    TkzPath::SetProgramDirForTests("/opt/zt", "tool.exe");
    EXPECT_EQ(kzPath()->AppIniFilename(), "/opt/zt/tool.ini");
    EXPECT_EQ(kzPath()->AppDirWithFilename("x.txt"), "/opt/zt/x.txt");
}

TEST_F(PathTest, ProgramRelativeNamesIgnoreCase)
{
    mkdir("SQL");
    mkdir("Data/_main");
    TkzPath::SetProgramDirForTests(FDir.path());
    EXPECT_EQ(kzPath()->AppDir("sql", true), FDir.path() + "/SQL/");
    EXPECT_EQ(kzPath()->AppDir("data/_MAIN", false), FDir.path() + "/Data/_main");
    EXPECT_EQ(kzPath()->AppDir("keys", false), FDir.path() + "/keys");
}

TEST_F(PathTest, SearchForFileOrderNeverTheCurrentFolder)
{
    const QString lProgram = mkdir("prog");
    const QString lElsewhere = mkdir("cwd");
    TkzPath::SetProgramDirForTests(lProgram);
    const QString lOldCwd = QDir::currentPath();
    QDir::setCurrent(lElsewhere);
    touch("cwd/N.map");
    touch("cwd/N");
    EXPECT_EQ(errorOf([] { kzPath()->SearchForFile("N", ".map", "mapping"); }), "Fehler beim Laden der Datei: N.map");
    const QString lInSub = touch("prog/mapping/N.map");
    EXPECT_EQ(kzPath()->SearchForFile("N", ".map", "mapping"), lInSub);
    const QString lInProgram = touch("prog/N.map");
    EXPECT_EQ(kzPath()->SearchForFile("N", ".MAP", "mapping"), lInProgram);
    EXPECT_EQ(kzPath()->SearchForFile("N.map", ".map", "mapping"), lInProgram);
    // An absolute name is taken as given.
    EXPECT_EQ(kzPath()->SearchForFile(FDir.filePath("cwd/N"), ".map", "mapping"), FDir.filePath("cwd/N"));
    QDir::setCurrent(lOldCwd);
}

TEST_F(PathTest, ListingsByMask)
{
    touch("d/b.TXT");
    touch("d/a.txt");
    touch("d/c.dll");
    touch("d/noext");
    mkdir("d/sub.txt");
    touch("d/sub.txt/inner.txt");
    const QString lDir = FDir.filePath("d");
    const auto lPath = kzPath();
    EXPECT_EQ(lPath->FileList(lDir, "*.txt")->AsArray(), (QStringList{"a.txt", "b.TXT"}));
    EXPECT_EQ(lPath->FileList(lDir, "*.dll;*.txt")->AsArray(), (QStringList{"c.dll", "a.txt", "b.TXT"}));
    EXPECT_EQ(lPath->FileList(lDir, "a*;*.txt")->AsArray(), (QStringList{"a.txt", "a.txt", "b.TXT"}));
    EXPECT_EQ(lPath->FileList(lDir, "?.*")->AsArray(), (QStringList{"a.txt", "b.TXT", "c.dll"}));
    EXPECT_EQ(lPath->FileList(lDir, "*.*")->Count(), 4);
    EXPECT_EQ(lPath->FileListFull(lDir, "c.dll")->AsArray(), QStringList{lDir + "/c.dll"});
    EXPECT_EQ(lPath->FileCount(lDir, "*.txt"), 3); // the folder sub.txt counts too
    EXPECT_EQ(lPath->FileCount(lDir, "*.*"), 5);
    const QList<TkzFileRecord> lData = lPath->FileListData(lDir, "c.dll");
    ASSERT_EQ(lData.size(), 1);
    EXPECT_EQ(lData.at(0).filename, "c.dll");
    EXPECT_EQ(lData.at(0).folder, lDir);
    EXPECT_EQ(lData.at(0).filesize, 1);
    EXPECT_EQ(lData.at(0).fullname(), lDir + "/c.dll");
    EXPECT_GT(lData.at(0).timestamp, 40000);
    EXPECT_EQ(lPath->FileList(lDir, "*.txt", true)->AsArray(), (QStringList{"a.txt", "b.TXT", "inner.txt"}));

    const auto lMissing = lPath->FileList(FDir.filePath("nope"), "*.*");
    ASSERT_NE(lMissing, nullptr);
    EXPECT_EQ(lMissing->Count(), 0);
    EXPECT_EQ(lPath->FileCount(FDir.filePath("nope"), "*.*"), 0);
    // Masks are bare name patterns: nothing outside the folder is reached.
    touch("outside.txt");
    EXPECT_EQ(lPath->FileList(lDir, "../*.txt")->Count(), 0);
    EXPECT_EQ(lPath->FileList(lDir, "sub.txt/*")->Count(), 0);
    EXPECT_EQ(lPath->DeleteAllFiles(lDir, "../outside.txt;..\\outside.txt"), 0);
    EXPECT_TRUE(QFile::exists(FDir.filePath("outside.txt")));
}

TEST_F(PathTest, DeletionsSkipFoldersAndNeverFollowLinks)
{
    touch("d/a.tmp");
    touch("d/b.tmp");
    mkdir("d/c.tmp");
    const QString lTarget = touch("keep/target.tmp");
    ASSERT_TRUE(QFile::link(lTarget, FDir.filePath("d/link.tmp")));
    const QString lDir = FDir.filePath("d");
    EXPECT_EQ(kzPath()->DeleteAllFiles(lDir, "*.tmp"), 3);
    EXPECT_TRUE(QFile::exists(lTarget));
    EXPECT_TRUE(QFileInfo(FDir.filePath("d/c.tmp")).isDir());
    EXPECT_EQ(kzPath()->DeleteAllFiles(FDir.filePath("nope"), "*.*"), 0);

    EXPECT_FALSE(kzPath()->DeleteDirIfEmpty(lDir)); // holds the empty folder c.tmp
    EXPECT_TRUE(QFileInfo(lDir).isDir());
    EXPECT_TRUE(kzPath()->DeleteDirIfEmpty(FDir.filePath("d/c.tmp")));
    EXPECT_TRUE(kzPath()->DeleteDirIfEmpty(lDir));
    EXPECT_FALSE(QFileInfo::exists(lDir));
    EXPECT_FALSE(kzPath()->DeleteDirIfEmpty(lDir));
}

TEST_F(PathTest, ChangeExtensions)
{
    touch("d/a.txt");
    touch("d/b.txt");
    touch("d/c.dat");
    kzPath()->FilesChangeExtension(FDir.filePath("d"), "*.txt", ".bak");
    EXPECT_EQ(kzPath()->FileList(FDir.filePath("d"), "*.*")->AsArray(), (QStringList{"a.bak", "b.bak", "c.dat"}));
}

TEST_F(PathTest, UniqueNames)
{
    const QString lFile = FDir.filePath("N.E");
    EXPECT_EQ(kzPath()->UniqueFileName(lFile, "_%s", 3)->AsString(), lFile);
    touch("N.E");
    EXPECT_EQ(kzPath()->UniqueFileName(lFile, "_%s", 3)->AsString(), FDir.filePath("N_001.E"));
    touch("N_001.E");
    EXPECT_EQ(kzPath()->UniqueFileName(lFile, "_%s", 3)->AsString(), FDir.filePath("N_002.E"));
    EXPECT_EQ(kzPath()->UniqueFileName(lFile, "(%s)", 0)->AsString(), FDir.filePath("N(1).E"));
    const QString lOldCwd = QDir::currentPath();
    QDir::setCurrent(FDir.path());
    EXPECT_EQ(kzPath()->UniqueFileName("N.E", "_%s", 3)->AsString(), "N_002.E");
    QDir::setCurrent(lOldCwd);

    EXPECT_EQ(kzPath()->UniqueDirName(FDir.path(), "out", "_%s", 2)->AsString(), FDir.filePath("out"));
    mkdir("out");
    mkdir("out_01");
    EXPECT_EQ(kzPath()->UniqueDirName(FDir.path(), "out", "_%s", 2)->AsString(), FDir.filePath("out_02"));
    EXPECT_FALSE(QFileInfo::exists(FDir.filePath("out_02")));
}

TEST_F(PathTest, DirUpStopsAtTheRoot)
{
    EXPECT_EQ(kzPath("/a/b/f.txt")->FileDirUp(1)->AsString(), "/a/f.txt");
    EXPECT_EQ(kzPath("/a/b/f.txt")->FileDirUp(5)->AsString(), "/f.txt");
    EXPECT_EQ(kzPath("/a/b/f.txt")->FileDirUp(0)->AsString(), "/a/b/f.txt");
    EXPECT_EQ(kzPath("/a/b")->FolderDirUp(1)->AsString(), "/a");
    EXPECT_EQ(kzPath("/a/b/")->FolderDirUp(5)->AsString(), "/");
    EXPECT_EQ(kzPath("a/b/f.txt")->FileDirUp(5)->AsString(), "f.txt");
}

TEST_F(PathTest, PathTextOperations)
{
    EXPECT_EQ(kzPath("/a/b/f.txt")->DirListConcat(), (QStringList{"/", "/a", "/a/b", "/a/b/f.txt"}));
    EXPECT_EQ(kzPath("/a//b")->Split(), (QStringList{"", "a", "", "b"}));
    EXPECT_EQ(kzPath("/a")->Concat("b")->Concat("c.txt")->AsString(), "/a/b/c.txt");
    EXPECT_EQ(kzPath("/a/b.tar.gz")->ExtractFilename(), "b.tar");
    EXPECT_EQ(kzPath("/a/b.txt")->RemoveExtension()->AsString(), "/a/b");
    EXPECT_EQ(kzPath("/a/b..")->RemoveExtension()->AsString(), "/a/b");
    EXPECT_TRUE(kzPath()->IsFileType("photo.JPG", "png;jpg"));
    EXPECT_FALSE(kzPath()->IsFileType("photo", "png;jpg"));
    EXPECT_FALSE(kzPath()->IsFileType("photo.jpeg", "png;jpg"));
}

TEST_F(PathTest, FolderListings)
{
    mkdir("r/b/b1");
    mkdir("r/a/a1/a2");
    touch("r/file");
    const QString lRoot = FDir.filePath("r");
    EXPECT_EQ(kzPath()->DirList(lRoot)->AsArray(), (QStringList{"a", "b"}));
    EXPECT_EQ(kzPath()->DirListFull(lRoot)->AsArray(), (QStringList{lRoot + "/a", lRoot + "/b"}));
    EXPECT_EQ(kzPath()->DirListRecurse(lRoot, 1)->AsArray(), (QStringList{"a", "a1", "b", "b1"}));
    EXPECT_EQ(kzPath()->DirListFullRecurse(lRoot, 5)->AsArray(),
              (QStringList{lRoot + "/a", lRoot + "/a/a1", lRoot + "/a/a1/a2", lRoot + "/b", lRoot + "/b/b1"}));
    EXPECT_EQ(kzPath()->DirList(FDir.filePath("nope"))->Count(), 0);
}

TEST_F(PathTest, FailedRenamesAndFolderCreationsAreLogged)
{
    touch("d/a.txt");
    touch("d/a.bak/blocker"); // a folder of the target name: the rename fails
    touch("plainfile");
    QStringList lLines;
    TkzLog::SetTestSink([&](const QString &mLine) { lLines << mLine; });
    kzPath()->FilesChangeExtension(FDir.filePath("d"), "*.txt", "bak");
    kzPathComposer(FDir.filePath("plainfile/sub/"))->Fullname(false)->ForceDir();
    kzPath()->FileList(FDir.filePath("d"), "../*");
    TkzLog::SetTestSink(nullptr);
    EXPECT_TRUE(QFile::exists(FDir.filePath("d/a.txt")));
    ASSERT_EQ(lLines.size(), 3) << lLines.join("\n").toStdString();
    EXPECT_TRUE(lLines.at(0).contains("umbenannt"));
    EXPECT_TRUE(lLines.at(1).contains("nicht angelegt"));
    EXPECT_TRUE(lLines.at(2).contains("abgelehnt"));
}

TEST_F(PathTest, MasksWithTwoDotsAreRefusedWithAWarning)
{
    touch("d/..x.txt");
    touch("d/a.txt");
    const QString lDir = FDir.filePath("d");
    for (const QString &lMask : {QStringLiteral(".."), QStringLiteral("..*"), QStringLiteral("*.."), QStringLiteral("a.txt;..")}) {
        SCOPED_TRACE(lMask.toStdString());
        QStringList lLines;
        TkzLog::SetTestSink([&](const QString &mLine) { lLines << mLine; });
        const QStringList lFound = kzPath()->FileList(lDir, lMask)->AsArray();
        const int lCount = kzPath()->FileCount(lDir, lMask);
        TkzLog::SetTestSink(nullptr);
        const QStringList lExpected = lMask.startsWith("a.txt") ? QStringList{"a.txt"} : QStringList{};
        EXPECT_EQ(lFound, lExpected);
        EXPECT_EQ(lCount, lExpected.size());
        ASSERT_EQ(lLines.size(), 2) << lLines.join("\n").toStdString();
        EXPECT_TRUE(lLines.at(0).contains("abgelehnt"));
        EXPECT_TRUE(lLines.at(0).contains(lMask.section(QLatin1Char(';'), -1))) << lLines.at(0).toStdString();
    }
    EXPECT_EQ(kzPath()->DeleteAllFiles(lDir, ".."), 0);
    EXPECT_EQ(kzPath()->DeleteAllFiles(lDir, "..*"), 0);
    EXPECT_TRUE(QFile::exists(FDir.filePath("d/..x.txt")));
}
