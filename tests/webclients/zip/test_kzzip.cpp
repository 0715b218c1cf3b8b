// The zip helper against archives written by Python's zipfile at test time.
#include "webclients/zip/kzzip.h"

#include "Common/base/kzexception.h"
#include "Common/lists/kzslist.h"
#include "tests/support/testsupport.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kzweb;

namespace {

QByteArray readFile(const QString &mPath)
{
    QFile f(mPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &mPath, const QByteArray &mData)
{
    QFile f(mPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(mData);
}

QStringList filesBelow(const QString &mDir)
{
    QStringList out;
    QDirIterator it(mDir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(mDir).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Names of the entries as Python's zipfile reads them (a check independent of libzip).
QStringList pythonNames(const QString &mZip)
{
    int code = -1;
    const QString out = zt::test::runProgram(
        "/usr/bin/python3", {"-c", "import sys,zipfile\nfor n in zipfile.ZipFile(sys.argv[1]).namelist(): print(n)", mZip},
        &code);
    EXPECT_EQ(code, 0);
    return out.split('\n', Qt::SkipEmptyParts);
}

class ZipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FTmp.isValid());
        FFix = FTmp.filePath("fix");
        QDir().mkpath(FFix);
        int code = -1;
        zt::test::runProgram("/usr/bin/python3", {QString::fromLocal8Bit(qgetenv("ZT_ZIP_FIXTURES")), FFix}, &code);
        ASSERT_EQ(code, 0);
    }

    QString fix(const QString &mName) const { return FFix + "/" + mName; }
    QString tmp(const QString &mName) const { return FTmp.filePath(mName); }

    QTemporaryDir FTmp;
    QString FFix;
};

TEST_F(ZipTest, MissingFileHasNoEntries)
{
    auto z = kzZip(tmp("nothing.zip"));
    EXPECT_EQ(z->Count(), 0);
    EXPECT_EQ(z->FileList()->Count(), 0);
    EXPECT_FALSE(z->ZipExists());
}

TEST_F(ZipTest, FileListHoldsStoredPathsOfFiles)
{
    auto z = kzZip(fix("plain.zip"));
    EXPECT_TRUE(z->ZipExists());
    EXPECT_EQ(z->FileList()->AsArray(), QStringList({"a.txt", "b.txt", "sub/c.dat"}));
    EXPECT_EQ(z->Count(), 4); // the folder entry counts as an entry of the archive
}

TEST_F(ZipTest, SettingFilenameAgainReplacesTheList)
{
    auto z = kzZip(fix("plain.zip"));
    z->Filename(fix("evil.zip"));
    EXPECT_EQ(z->FileList()->AsArray(), QStringList({"good.txt", "../evil.txt"}));
    z->Filename(tmp("missing.zip"));
    EXPECT_EQ(z->FileList()->Count(), 0);
}

TEST_F(ZipTest, ExtractAllUsesTheFolderNamedAfterTheArchive)
{
    QFile::copy(fix("plain.zip"), tmp("GV100AD2902.zip"));
    auto z = kzZip(tmp("GV100AD2902.zip"));
    z->ExtractAll();
    // Flat: the stored folder "sub" is not created.
    EXPECT_EQ(filesBelow(tmp("GV100AD2902")), QStringList({"a.txt", "b.txt", "c.dat"}));
    EXPECT_EQ(readFile(tmp("GV100AD2902/b.txt")), QString("Grüße\n").toUtf8());
}

TEST_F(ZipTest, ExtractByMaskTable)
{
    struct Case
    {
        const char *mask;
        QStringList files;
    } cases[] = {
        {"*.*", {"a.txt", "b.txt", "c.dat"}},
        {"*.txt", {"a.txt", "b.txt"}},
        {"*.TXT", {"a.txt", "b.txt"}},
        {"c.*", {"c.dat"}},
        {"sub/*", {"c.dat"}},
        {"x*", {}},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString dir = tmp(QString("mask%1/deeper").arg(n++));
        kzZip(fix("plain.zip"))->ExtractAllToDir(c.mask, dir);
        EXPECT_EQ(filesBelow(dir), c.files) << c.mask;
    }
}

TEST_F(ZipTest, ProgressCountsOneTwoThreeAndContinues)
{
    auto z = kzZip(fix("plain.zip"));
    QList<int> counts;
    QStringList names;
    z->OnFileProgress([&](int mCount, const QString &mName) {
        counts << mCount;
        names << mName;
    });
    z->ExtractAllToDir("*.*", tmp("p"));
    EXPECT_EQ(counts, QList<int>({1, 2, 3}));
    EXPECT_EQ(names, QStringList({"a.txt", "b.txt", "c.dat"}));
    // Only ExtractAllToDir with a mask starts counting again.
    z->ExtractToDir(0, tmp("q"));
    EXPECT_EQ(counts.last(), 4);
    z->ExtractAllToDir("a.txt", tmp("r"));
    EXPECT_EQ(counts.last(), 1);
}

TEST_F(ZipTest, ExtractByIndexNameArrayAndList)
{
    auto z = kzZip(fix("plain.zip"));
    z->ExtractToDir(2, tmp("i"));
    EXPECT_EQ(filesBelow(tmp("i")), QStringList({"c.dat"}));
    z->ExtractToDir(QList<int>{0, 1}, tmp("arr"));
    EXPECT_EQ(filesBelow(tmp("arr")), QStringList({"a.txt", "b.txt"}));
    z->ExtractToDir(QString("b.txt"), tmp("n"));
    EXPECT_EQ(filesBelow(tmp("n")), QStringList({"b.txt"}));
    z->ExtractToDir(kz::kzSListFromStrings({"a.txt", "sub/c.dat"}), tmp("l"));
    EXPECT_EQ(filesBelow(tmp("l")), QStringList({"a.txt", "c.dat"}));
    EXPECT_THROW(z->ExtractToDir(3, tmp("bad")), kz::EkzException);
}

TEST_F(ZipTest, ExtractToStream)
{
    auto z = kzZip(fix("plain.zip"));
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    z->ExtractToStream(2, &buf);
    EXPECT_EQ(buf.data(), QByteArray("gamma\n"));
    QBuffer byName;
    byName.open(QIODevice::WriteOnly);
    z->ExtractToStream(QString("a.txt"), &byName);
    EXPECT_EQ(byName.data(), QByteArray("alpha\n"));
    EXPECT_THROW(z->ExtractToStream(QString("nope.txt"), &byName), kz::EkzException);
}

TEST_F(ZipTest, EscapingEntriesAreRefusedAndNothingIsWritten)
{
    for (const char *name : {"evil.zip", "absolute.zip", "symlink.zip"}) {
        const QString dir = tmp(QString("out_") + name + "/target");
        auto z = kzZip(fix(name));
        try {
            z->ExtractAllToDir("*.*", dir);
            ADD_FAILURE() << name << " was extracted";
        } catch (const kz::EkzException &e) {
            EXPECT_TRUE(e.message().contains("wird nicht entpackt")) << e.what();
        }
        // Nothing at all below the folder of the test run, the good entry included.
        EXPECT_EQ(filesBelow(tmp(QString("out_") + name)), QStringList()) << name;
    }
    EXPECT_FALSE(QFile::exists(tmp("evil.txt")));
    EXPECT_FALSE(QFile::exists(FFix + "/../evil.txt"));
    EXPECT_FALSE(QFile::exists("/tmp/abs.txt") && readFile("/tmp/abs.txt") == "abs\n");
    // A mask that leaves the bad entry out still works.
    kzZip(fix("evil.zip"))->ExtractAllToDir("good.txt", tmp("goodonly"));
    EXPECT_EQ(filesBelow(tmp("goodonly")), QStringList({"good.txt"}));
}

TEST_F(ZipTest, UnpackedSizeIsCappedWithoutPartialFile)
{
    auto z = kzZip(fix("bomb.zip"));
    z->MaxUnpackedSize(1024 * 1024);
    EXPECT_THROW(z->ExtractAllToDir("*.*", tmp("bomb")), kz::EkzException);
    EXPECT_EQ(filesBelow(tmp("bomb")), QStringList());
    z->MaxUnpackedSize(4 * 1024 * 1024);
    z->ExtractAllToDir("*.*", tmp("bomb"));
    EXPECT_EQ(QFileInfo(tmp("bomb/zeros.bin")).size(), 3 * 1024 * 1024);
}

TEST_F(ZipTest, DamagedArchiveRaises)
{
    writeFile(tmp("broken.zip"), "PK this is not an archive");
    EXPECT_THROW(kzZip(tmp("broken.zip")), kz::EkzException);
}

TEST_F(ZipTest, ZipDirCountsMatchingFilesOnly)
{
    const QString src = tmp("src");
    QDir().mkpath(src + "/nested");
    writeFile(src + "/t1.csv", "1;2\n");
    writeFile(src + "/t2.csv", QByteArray(100000, 'x'));
    writeFile(src + "/readme.txt", "r\n");
    writeFile(src + "/nested/t3.csv", "not packed\n");

    auto z = kzZip();
    EXPECT_EQ(z->ZipDir(src, "*.csv", tmp("csv.zip")), 2);
    EXPECT_EQ(pythonNames(tmp("csv.zip")), QStringList({"t1.csv", "t2.csv"}));
    EXPECT_EQ(z->Mask(), "*.csv");
    EXPECT_EQ(QFileInfo(tmp("csv.zip")).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

    EXPECT_EQ(z->ZipDir(src, tmp("again.zip")), 2); // with the Mask property
    EXPECT_EQ(z->ZipDir(src, "*.*", tmp("all.zip")), 3);

    EXPECT_EQ(z->ZipDir(src, "*.xyz", tmp("empty.zip")), 0);
    EXPECT_TRUE(QFile::exists(tmp("empty.zip")));
    EXPECT_EQ(pythonNames(tmp("empty.zip")), QStringList());
    EXPECT_EQ(kzZip(tmp("empty.zip"))->Count(), 0);

    // An existing archive is replaced, not extended.
    EXPECT_EQ(z->ZipDir(src, "readme.txt", tmp("csv.zip")), 1);
    EXPECT_EQ(pythonNames(tmp("csv.zip")), QStringList({"readme.txt"}));

    // Round trip through our own extraction.
    kzZip(tmp("all.zip"))->ExtractAllToDir("t2.csv", tmp("back"));
    EXPECT_EQ(readFile(tmp("back/t2.csv")), QByteArray(100000, 'x'));
}

TEST_F(ZipTest, UpdateFileAddsAndReplacesWithoutFolder)
{
    QFile::copy(fix("plain.zip"), tmp("u.zip"));
    QFile::setPermissions(tmp("u.zip"), QFile::ReadOwner | QFile::WriteOwner);
    QDir().mkpath(tmp("in"));
    writeFile(tmp("in/a.txt"), "replaced\n");
    writeFile(tmp("in/new.txt"), "new\n");

    auto z = kzZip();
    z->UpdateFile(tmp("u.zip"), tmp("in/a.txt"));
    z->UpdateFile(tmp("u.zip"), tmp("in/new.txt"));
    EXPECT_EQ(pythonNames(tmp("u.zip")), QStringList({"a.txt", "b.txt", "sub/", "sub/c.dat", "new.txt"}));

    auto r = kzZip(tmp("u.zip"));
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    r->ExtractToStream(QString("a.txt"), &buf);
    EXPECT_EQ(buf.data(), QByteArray("replaced\n"));

    // A new archive is created when missing.
    z->UpdateFile(tmp("fresh.zip"), tmp("in/new.txt"));
    EXPECT_EQ(pythonNames(tmp("fresh.zip")), QStringList({"new.txt"}));
}

TEST_F(ZipTest, AddFromStream)
{
    auto z = kzZip(tmp("s.zip"));
    QBuffer in;
    in.setData("first");
    in.open(QIODevice::ReadOnly);
    in.seek(3); // the whole stream is taken, from its start
    z->AddFromStream("dump/one.sql", &in);
    QBuffer second;
    second.setData("second");
    second.open(QIODevice::ReadOnly);
    z->AddFromStream("two.sql", &second);
    EXPECT_EQ(pythonNames(tmp("s.zip")), QStringList({"dump/one.sql", "two.sql"}));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    kzZip(tmp("s.zip"))->ExtractToStream(QString("dump/one.sql"), &out);
    EXPECT_EQ(out.data(), QByteArray("first"));
}

} // namespace
