// The path composer: parts of the input, the simple name rule, extensions, time stamps.
#include "Common/datetime/kzdatetime.h"
#include "Common/path/kzpathcomposer.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kz;

// Lets GoogleTest print QString values in quotes when an expectation fails.
inline void PrintTo(const QString &mText, std::ostream *mOut) { *mOut << '"' << mText.toStdString() << '"'; }

TEST(KzPathComposer, PerMachineAndNumberedNames)
{
    // Traced: "/app/" plus the simple name "prog" plus "_lab", then Ext("") adds the input's
    // ".ini" again.
    EXPECT_EQ(kzPathComposer("/app/prog.ini")->DirWithBackslash()->SimpleFilename()->Append("_lab")->Ext("")->AsString(),
              "/app/prog_lab.ini");
    // Only the part after the last dot is the extension, so ".2024" stays in the simple name and
    // is added a second time.
    EXPECT_EQ(kzPathComposer("/app/backup.2024")->DirWithBackslash()->SimpleFilename()->Append("_lab")->Ext("")->AsString(),
              "/app/backup.2024_lab.2024");
    EXPECT_EQ(kzPathComposer("/app/data.json")->SimpleFilename()->AsString(), "data.json");
    // The simple name drops ".ini" but keeps ".json", as the previous line shows.
    EXPECT_EQ(kzPathComposer("/app/report.ini")->SimpleFilename()->AsString(), "report");
    EXPECT_EQ(kzPathComposer("/f/N.E")->Folder()->BackSlash()->FilenameWithoutExt()->Append("_001")->Ext("")->AsString(),
              "/f/N_001.E");
}

TEST(KzPathComposer, FolderInputs)
{
    EXPECT_EQ(kzPathComposer("/data/")->DirWithBackslash()->AsString(), "/data/");
    EXPECT_EQ(kzPathComposer("/data/")->DirWithoutBackslash()->AsString(), "/data");
    // A folder has an empty extension, yet Ext("") still yields a lone dot.
    EXPECT_EQ(kzPathComposer("/data/")->Ext("")->AsString(), ".");
    EXPECT_EQ(kzPathComposer("/app/prog.ini")->DirWithoutBackslash()->AsString(), "/app");
    // Fullname(true) adds a separator even after a file name.
    EXPECT_EQ(kzPathComposer("/app/prog.ini")->Fullname(true)->AsString(), "/app/prog.ini/");
    EXPECT_EQ(kzPathComposer("/data/")->Fullname(false)->AsString(), "/data");
}

TEST(KzPathComposer, ExtensionsAndEdits)
{
    EXPECT_EQ(kzPathComposer("x")->Append("/out/file.")->Ext("csv")->AsString(), "/out/file.csv");
    EXPECT_EQ(kzPathComposer("x")->Append("/out/file")->Ext("csv")->AsString(), "/out/file.csv");
    EXPECT_EQ(kzPathComposer("/a/noext")->Ext("")->AsString(), "/a/noext"); // output empty: the input
    EXPECT_EQ(kzPathComposer("/a/noext")->FilenameWithoutExt()->Ext("")->AsString(), "noext");
    EXPECT_EQ(kzPathComposer("/in/put.txt")->AsString(), "/in/put.txt");
    // Replace ignores letter case, and the next line shows that every occurrence is removed.
    EXPECT_EQ(kzPathComposer("/temp/x")->Fullname(false)->Replace("/TEMP")->AsString(), "/x");
    EXPECT_EQ(kzPathComposer("/Temp/TEMP/x")->Fullname(false)->Replace("/temp")->AsString(), "/x");
    // Append starts from empty output, not from the input: "12345" without two left and one right
    // characters is "34".
    EXPECT_EQ(kzPathComposer("abc")->Append("12345")->TrimLeft(2)->TrimRight(1)->AsString(), "34");
    EXPECT_EQ(kzPathComposer("a")->Append("f_%s_%d", {QString("x"), 7})->AsString(), "f_x_7");
    // Clear empties the output, so AsString falls back to the input.
    EXPECT_EQ(kzPathComposer("/a/b")->Append("x")->Clear()->AsString(), "/a/b");
    const TDateTime lMoment = TkzDateTime::EncodeDate(2024, 7, 7) + TkzDateTime::EncodeTime(10, 30, 5);
    // "nn" is minutes and "mm" the month, and the file name is dropped.
    EXPECT_EQ(kzPathComposer("/log/run.txt")->Folder()->BackSlash()->AppendTimeStamp(lMoment, "yyyymmdd_hhnnss")->AsString(),
              "/log/20240707_103005");
    EXPECT_EQ(kzPathComposer("x")->AppendTimeStamp(0, "yyyy")->AsString().size(), 4);
}

TEST(KzPathComposer, ForceDirCreatesParents)
{
    QTemporaryDir lDir;
    // ForceDir creates all three missing levels, and QTemporaryDir removes them when lDir goes out
    // of scope.
    kzPathComposer(lDir.filePath("a/b/c/"))->Fullname(false)->ForceDir();
    EXPECT_TRUE(QFileInfo(lDir.filePath("a/b/c")).isDir());
}
