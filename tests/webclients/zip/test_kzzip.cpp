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

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kzweb;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to empty
// content rather than failing the test here.
QByteArray readFile(const QString &mPath)
{
    QFile f(mPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &mPath, const QByteArray &mData)
{
    QFile f(mPath);
    // ASSERT inside a void helper only returns from the helper; the calling test goes on, and the
    // failure is still recorded.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(mData);
}

int modeOf(const QString &mPath)
{
    struct stat st;
    // stat follows links; masking with 07777 keeps the permission bits plus setuid, setgid and
    // sticky, so a plain private file reads as 0600 (384 decimal). The result is -1 when the path
    // cannot be stat'ed, which the callers treat as "not there".
    return ::stat(QFile::encodeName(mPath).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Everything in a folder, hidden entries and folders included.
QStringList entriesOf(const QString &mDir)
{
    // Sorted by name, without "." and "..", so an emptied folder gives an empty list and a
    // left-over hidden staging folder would show up.
    return QDir(mDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList filesBelow(const QString &mDir)
{
    QStringList out;
    // Lists files only, at any depth, as paths relative to mDir; folders themselves never appear,
    // so a tree holding only empty folders yields an empty list.
    QDirIterator it(mDir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(mDir).relativeFilePath(it.next());
    // Sorted so the result can be compared with a literal list regardless of the order the
    // iterator walks the tree.
    out.sort();
    return out;
}

// Names of the entries as Python's zipfile reads them (a check independent of libzip).
QStringList pythonNames(const QString &mZip)
{
    // Starts at -1 so that a run whose exit code is never reported cannot pass the EXPECT below.
    int code = -1;
    const QString out = zt::test::runProgram(
        "/usr/bin/python3", {"-c", "import sys,zipfile\nfor n in zipfile.ZipFile(sys.argv[1]).namelist(): print(n)", mZip},
        &code);
    EXPECT_EQ(code, 0);
    // One name per printed line; SkipEmptyParts drops the trailing newline, so an archive with no
    // entries gives an empty list.
    return out.split('\n', Qt::SkipEmptyParts);
}

class ZipTest : public ::testing::Test
{
protected:
    // Every test starts with a fresh temporary folder, in which "fix" holds the small fixture
    // archives.
    void SetUp() override
    {
        // Without a usable temporary folder every path below would be wrong, so the test stops
        // here.
        ASSERT_TRUE(FTmp.isValid());
        FFix = FTmp.filePath("fix");
        QDir().mkpath(FFix);
        makeFixtures({});
    }

    // The small fixtures, or the named larger ones.
    void makeFixtures(const QStringList &mNames)
    {
        int code = -1;
        // The generator script is named by the ZT_ZIP_FIXTURES environment variable; it receives
        // the fixture folder and then the names of any larger archives wanted.
        const QString script = QString::fromLocal8Bit(qgetenv("ZT_ZIP_FIXTURES"));
        // Called with no names from SetUp; tests needing the larger archives call it again with
        // their names.
        zt::test::runProgram("/usr/bin/python3", QStringList{script, FFix} + mNames, &code);
        ASSERT_EQ(code, 0);
    }

    // A folder holding mFiles (name, content).
    QString folderWith(const QString &mName, const QList<std::pair<QString, QByteArray>> &mFiles)
    {
        const QString dir = tmp(mName);
        // EXPECT rather than ASSERT because the function returns a value; the writes below then
        // report their own failures.
        EXPECT_TRUE(QDir().mkpath(dir));
        for (const auto &[name, data] : mFiles)
            writeFile(dir + "/" + name, data);
        return dir;
    }

    // Path of a generated fixture archive.
    QString fix(const QString &mName) const { return FFix + "/" + mName; }
    // Path inside the test's own temporary folder.
    QString tmp(const QString &mName) const { return FTmp.filePath(mName); }

    QTemporaryDir FTmp;
    QString FFix;
};

TEST_F(ZipTest, MissingFileHasNoEntries)
{
    // A missing archive yields an object with no entries, not an exception; only a damaged one
    // throws (see DamagedArchiveRaises).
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
    // FileList has 3 names but Count() is 4: the stored folder entry "sub/", which Python also
    // lists in UpdateFileAddsAndReplacesWithoutFolder, is counted but is not a file.
    EXPECT_EQ(z->Count(), 4); // the folder entry counts as an entry of the archive
}

TEST_F(ZipTest, SettingFilenameAgainReplacesTheList)
{
    auto z = kzZip(fix("plain.zip"));
    // Listing does not check names; "../evil.txt" shows up here even though extracting it is
    // refused later.
    z->Filename(fix("evil.zip"));
    EXPECT_EQ(z->FileList()->AsArray(), QStringList({"good.txt", "../evil.txt"}));
    z->Filename(tmp("missing.zip"));
    EXPECT_EQ(z->FileList()->Count(), 0);
}

TEST_F(ZipTest, ExtractAllUsesTheFolderNamedAfterTheArchive)
{
    // Copied under a new name because ExtractAll derives its target from the archive's name:
    // "GV100AD2902.zip" is extracted into the folder "GV100AD2902" beside it.
    zt::test::copyFile(fix("plain.zip"), tmp("GV100AD2902.zip"));
    auto z = kzZip(tmp("GV100AD2902.zip"));
    z->ExtractAll();
    // Flat: the stored folder "sub" is not created.
    EXPECT_EQ(filesBelow(tmp("GV100AD2902")), QStringList({"a.txt", "b.txt", "c.dat"}));
    // Compared as UTF-8 bytes, so any re-encoding of the content on extraction would show up here.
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
    // Each case gets its own target "maskN/deeper", whose parent does not exist yet, so the folder
    // must be created with all its parents.
    int n = 0;
    for (const Case &c : cases) {
        const QString dir = tmp(QString("mask%1/deeper").arg(n++));
        kzZip(fix("plain.zip"))->ExtractAllToDir(c.mask, dir);
        EXPECT_EQ(filesBelow(dir), c.files) << c.mask;
        // The folder is made in every case, also when nothing matches.
        EXPECT_TRUE(QFileInfo(dir).isDir()) << c.mask;
        // Compared with the direct entries, including hidden ones, so a left-over staging folder
        // or partial file would make the lists differ.
        EXPECT_EQ(entriesOf(dir), c.files) << c.mask << ": nothing else is left there";
    }
}

TEST_F(ZipTest, EntriesReachTheTargetOnlyWhenAllAreWritten)
{
    // The target already holds an older a.txt, so the test can watch when the new one replaces it.
    const QString dir = folderWith("target", {{"a.txt", "old alpha\n"}});
    auto z = kzZip(fix("plain.zip"));
    QStringList seen;
    // The callback runs after each entry is written, so it sees the state between entries.
    z->OnFileProgress([&](int, const QString &mName) {
        // While extracting: the old file is still in place; the new ones wait in one private folder.
        EXPECT_EQ(readFile(dir + "/a.txt"), "old alpha\n") << mName.toStdString();
        // With a.txt as the only file in the target, any folder found here must be the staging
        // folder.
        const QStringList hidden = QDir(dir).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        // ASSERT here returns only from the lambda; extraction goes on, but the test is marked
        // failed.
        ASSERT_EQ(hidden.size(), 1) << mName.toStdString();
        const QFileInfo stage(dir + "/" + hidden.first());
        // The staging folder is 0700, so files waiting in it are not reachable by other users.
        EXPECT_EQ(modeOf(stage.filePath()), 0700);
        // Records the staged file names so far; three calls give a growing list, one file more
        // each time.
        seen << QDir(stage.filePath()).entryList(QDir::Files).join(",");
    });
    z->ExtractAllToDir("*.*", dir);
    // Each entry is staged one after the other, and the target is touched only after all three
    // have been written.
    EXPECT_EQ(seen, QStringList({"a.txt", "a.txt,b.txt", "a.txt,b.txt,c.dat"}));
    EXPECT_EQ(entriesOf(dir), QStringList({"a.txt", "b.txt", "c.dat"}));
    EXPECT_EQ(readFile(dir + "/a.txt"), "alpha\n");
    // The extracted file ends up private (0600).
    EXPECT_EQ(modeOf(dir + "/c.dat"), 0600);
}

TEST_F(ZipTest, DenseLyingAndOversizedEntriesAreRefusedWithNothingLeftBehind)
{
    // The larger archives are made only for this test, since they take time and disk space to
    // generate.
    makeFixtures({"dense.zip", "liar.zip", "wide.zip"});
    struct Case
    {
        const char *zip;
        const char *entry;
        const char *reason;
    } cases[] = {
        // 16 MiB of zero bytes in 16 KB: 1 : 1029.
        {"dense.zip", "zeros.bin", "wird nicht entpackt: Er ist dichter gepackt als 1 : 1000 ("},
        // Declares 1,000 bytes and would give 20 MiB: stopped at the first chunk.
        {"liar.zip", "liar.bin", "wird nicht entpackt: Er ist größer als die angegebenen 1000 Bytes."},
        // 80 MiB packed 1 : 229, beyond the default limit.
        {"wide.zip", "zeros.bin", "wird nicht entpackt: Es enthält mehr als 67108864 Bytes."},
    };
    // Each archive is tried four ways: into a new folder, into an existing one, into a stream, and
    // with a mask that skips the bad entry.
    for (const Case &c : cases) {
        // A new target folder: not even the folder is left.
        const QString fresh = tmp(QString("new_") + c.zip);
        try {
            kzZip(fix(c.zip))->ExtractAllToDir("*.*", fresh + "/target");
            // Reached only when no exception is thrown.
            ADD_FAILURE() << c.zip << " was extracted";
        } catch (const kz::EkzException &e) {
            EXPECT_TRUE(e.message().contains("wird nicht entpackt")) << e.what();
            // The reason text names the specific check (density, declared size or total size), so
            // each fixture is shown to be stopped by its own rule.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << e.what();
        }
        // Neither the target nor its created parent may remain after the refusal.
        EXPECT_FALSE(QFileInfo::exists(fresh)) << c.zip;
        // An existing one keeps its old files and nothing else.
        const QString kept = folderWith(QString("kept_") + c.zip, {{"good.txt", "old\n"}});
        // Refused the same way when the target exists; the staging then must not replace or add
        // any file.
        EXPECT_THROW(kzZip(fix(c.zip))->ExtractAllToDir("*.*", kept), kz::EkzException) << c.zip;
        EXPECT_EQ(entriesOf(kept), QStringList({"good.txt"})) << c.zip;
        EXPECT_EQ(readFile(kept + "/good.txt"), "old\n") << c.zip;
        // Into a stream: refused before a byte beyond what the entry declares.
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        EXPECT_THROW(kzZip(fix(c.zip))->ExtractToStream(QString(c.entry), &out), kz::EkzException) << c.zip;
        // At most 1000 bytes reach the stream, the size liar.zip declares, so the refusal happens
        // before the stream receives more than an entry of that size could hold.
        EXPECT_LE(out.data().size(), 1000) << c.zip;
        // The rest of the archive still comes out.
        kzZip(fix(c.zip))->ExtractAllToDir("good.txt", kept);
        EXPECT_EQ(readFile(kept + "/good.txt"), "good\n") << c.zip;
    }
    // A limit that allows the wide archive lets it through: its ratio is one real data can have.
    auto wide = kzZip(fix("wide.zip"));
    // 100 << 20 is 104,857,600 bytes, above the 83,886,080 bytes (80 MiB) that the entry unpacks
    // to, while the default of 67,108,864 (64 MiB) is below it.
    wide->MaxUnpackedSize(qint64(100) << 20);
    wide->ExtractAllToDir("*.*", tmp("wide"));
    // 80 << 20 is the full unpacked size, so nothing was cut short.
    EXPECT_EQ(QFileInfo(tmp("wide/zeros.bin")).size(), qint64(80) << 20);
}

TEST_F(ZipTest, DuplicateFlatNamesAreRefusedAndTheTargetIsUnchanged)
{
    const QString dir = folderWith("dupes", {{"list.txt", "old\n"}});
    try {
        // a/list.txt and b/list.txt would both become "list.txt" in the flat target, which is
        // refused before anything is written.
        kzZip(fix("dupes.zip"))->ExtractAllToDir("*.*", dir);
        ADD_FAILURE() << "dupes.zip was extracted";
    } catch (const kz::EkzException &e) {
        // The message names the archive, both entries and the flat name they clash on; compared as
        // std::string so a mismatch prints readably.
        EXPECT_EQ(e.message().toStdString(),
                  QString("Der Eintrag „b/list.txt“ des Zip-Archivs „%1“ wird nicht entpackt: Er ergäbe im Zielordner "
                          "dieselbe Datei „list.txt“ wie der Eintrag „a/list.txt“.")
                      .arg(fix("dupes.zip"))
                      .toStdString());
    }
    // The existing list.txt is still the old one and nothing was added beside it.
    EXPECT_EQ(entriesOf(dir), QStringList({"list.txt"}));
    EXPECT_EQ(readFile(dir + "/list.txt"), "old\n");
    // One of them at a time is fine.
    kzZip(fix("dupes.zip"))->ExtractAllToDir("b/*", dir);
    EXPECT_EQ(readFile(dir + "/list.txt"), "from b\n");
    // A folder of the entry's name in the target is refused before anything is written too.
    const QString blocked = folderWith("blocked", {{"b.txt", "old b\n"}});
    // A folder named c.dat in the target blocks the flat file c.dat from plain.zip.
    QDir().mkpath(blocked + "/c.dat");
    // Refused before any entry is moved in: b.txt would otherwise already have been replaced by
    // the archive's b.txt.
    EXPECT_THROW(kzZip(fix("plain.zip"))->ExtractAllToDir("*.*", blocked), kz::EkzException);
    EXPECT_EQ(entriesOf(blocked), QStringList({"b.txt", "c.dat"}));
    EXPECT_EQ(readFile(blocked + "/b.txt"), "old b\n");
}

TEST_F(ZipTest, FailureHalfwayLeavesTheOldFiles)
{
    // broken.txt, the second entry, fails its CRC check once read to its end.
    const QString dir = folderWith("half", {{"good.txt", "old good\n"}, {"broken.txt", "old broken\n"}});
    try {
        // good.txt is staged first, then broken.txt fails its check; the staged good.txt must not
        // reach the target.
        kzZip(fix("broken.zip"))->ExtractAllToDir("*.*", dir);
        ADD_FAILURE() << "broken.zip was extracted";
    } catch (const kz::EkzException &e) {
        EXPECT_TRUE(e.message().contains("beschädigt")) << e.what();
    }
    // Same two files as before and no staging folder is left.
    EXPECT_EQ(entriesOf(dir), QStringList({"broken.txt", "good.txt"}));
    EXPECT_EQ(readFile(dir + "/good.txt"), "old good\n");
    EXPECT_EQ(readFile(dir + "/broken.txt"), "old broken\n");
    // good.txt alone passes its check and now replaces the old file.
    kzZip(fix("broken.zip"))->ExtractAllToDir("good.txt", dir);
    EXPECT_EQ(readFile(dir + "/good.txt"), "new good\n");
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
    // The count starts at 1 and rises by one per extracted file; the folder entry gives no call.
    z->ExtractAllToDir("*.*", tmp("p"));
    EXPECT_EQ(counts, QList<int>({1, 2, 3}));
    EXPECT_EQ(names, QStringList({"a.txt", "b.txt", "c.dat"}));
    // Only ExtractAllToDir with a mask starts counting again.
    z->ExtractToDir(0, tmp("q"));
    EXPECT_EQ(counts.last(), 4);
    // ExtractAllToDir with a mask starts again at 1.
    z->ExtractAllToDir("a.txt", tmp("r"));
    EXPECT_EQ(counts.last(), 1);
}

TEST_F(ZipTest, ExtractByIndexNameArrayAndList)
{
    auto z = kzZip(fix("plain.zip"));
    // Indices follow FileList: 0 is a.txt, 1 b.txt, 2 sub/c.dat; c.dat still lands flat in the
    // target.
    z->ExtractToDir(2, tmp("i"));
    EXPECT_EQ(filesBelow(tmp("i")), QStringList({"c.dat"}));
    z->ExtractToDir(QList<int>{0, 1}, tmp("arr"));
    EXPECT_EQ(filesBelow(tmp("arr")), QStringList({"a.txt", "b.txt"}));
    z->ExtractToDir(QString("b.txt"), tmp("n"));
    EXPECT_EQ(filesBelow(tmp("n")), QStringList({"b.txt"}));
    // Names in a list are full stored paths, so "sub/c.dat" is needed here; it is still extracted
    // as plain c.dat.
    z->ExtractToDir(kz::kzSListFromStrings({"a.txt", "sub/c.dat"}), tmp("l"));
    EXPECT_EQ(filesBelow(tmp("l")), QStringList({"a.txt", "c.dat"}));
    // Index 3 is refused: FileList holds three files, even though Count() is 4 with the folder
    // entry.
    EXPECT_THROW(z->ExtractToDir(3, tmp("bad")), kz::EkzException);
}

TEST_F(ZipTest, ExtractToStream)
{
    auto z = kzZip(fix("plain.zip"));
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    // Index 2 is sub/c.dat, whose content is "gamma\n".
    z->ExtractToStream(2, &buf);
    EXPECT_EQ(buf.data(), QByteArray("gamma\n"));
    QBuffer byName;
    byName.open(QIODevice::WriteOnly);
    z->ExtractToStream(QString("a.txt"), &byName);
    EXPECT_EQ(byName.data(), QByteArray("alpha\n"));
    // An unknown name throws.
    EXPECT_THROW(z->ExtractToStream(QString("nope.txt"), &byName), kz::EkzException);
}

TEST_F(ZipTest, EscapingEntriesAreRefusedAndNothingIsWritten)
{
    const struct
    {
        const char *name;
        const char *entry;
        const char *reason;
    } cases[] = {
        {"evil.zip", "../evil.txt", "Der Name führt aus dem Zielordner heraus."},
        {"absolute.zip", "/tmp/abs.txt", "Der Name führt aus dem Zielordner heraus."},
        {"symlink.zip", "link.txt", "Er ist ein symbolischer Verweis."},
    };
    for (const auto &[name, entry, reason] : cases) {
        // The target "out_X/target" does not exist yet, so the check below also covers a folder
        // created for it.
        const QString dir = tmp(QString("out_") + name + "/target");
        auto z = kzZip(fix(name));
        try {
            z->ExtractAllToDir("*.*", dir);
            ADD_FAILURE() << name << " was extracted";
        } catch (const kz::EkzException &e) {
            // The message has a fixed form: the entry, the archive path, then the reason.
            EXPECT_EQ(e.message().toStdString(), QString("Der Eintrag „%1“ des Zip-Archivs „%2“ wird nicht entpackt: %3")
                                                     .arg(QString::fromUtf8(entry), fix(name), QString::fromUtf8(reason))
                                                     .toStdString());
        }
        // Nothing at all below the folder of the test run, the good entry included.
        EXPECT_EQ(filesBelow(tmp(QString("out_") + name)), QStringList()) << name;
    }
    EXPECT_FALSE(QFile::exists(tmp("evil.txt")));
    // The path that "../evil.txt" would lead to when resolved from the fixture folder.
    EXPECT_FALSE(QFile::exists(FFix + "/../evil.txt"));
    // Fails only if /tmp/abs.txt holds the entry's content, since an unrelated file of that name
    // may already exist there.
    EXPECT_FALSE(QFile::exists("/tmp/abs.txt") && readFile("/tmp/abs.txt") == "abs\n");
    // A mask that leaves the bad entry out still works.
    kzZip(fix("evil.zip"))->ExtractAllToDir("good.txt", tmp("goodonly"));
    EXPECT_EQ(filesBelow(tmp("goodonly")), QStringList({"good.txt"}));
}

TEST_F(ZipTest, UnpackedSizeIsCappedWithoutPartialFile)
{
    auto z = kzZip(fix("bomb.zip"));
    // 1 MiB is below the 3 MiB the archive unpacks to, so extraction is refused.
    z->MaxUnpackedSize(1024 * 1024);
    EXPECT_THROW(z->ExtractAllToDir("*.*", tmp("bomb")), kz::EkzException);
    // No partial lines.txt is left behind after the refusal.
    EXPECT_EQ(filesBelow(tmp("bomb")), QStringList());
    // 4 MiB is above the 3,145,728 bytes (3 MiB) of lines.txt, so the same object now extracts it.
    z->MaxUnpackedSize(4 * 1024 * 1024);
    z->ExtractAllToDir("*.*", tmp("bomb"));
    EXPECT_EQ(QFileInfo(tmp("bomb/lines.txt")).size(), 3 * 1024 * 1024);
}

TEST_F(ZipTest, DamagedArchiveRaises)
{
    // Starts with the "PK" of a zip file but is no valid archive.
    writeFile(tmp("broken.zip"), "PK this is not an archive");
    // Unlike a missing file, a damaged one already throws when the object is created.
    EXPECT_THROW(kzZip(tmp("broken.zip")), kz::EkzException);
}

TEST_F(ZipTest, ZipDirCountsMatchingFilesOnly)
{
    const QString src = tmp("src");
    QDir().mkpath(src + "/nested");
    writeFile(src + "/t1.csv", "1;2\n");
    writeFile(src + "/t2.csv", QByteArray(100000, 'x'));
    writeFile(src + "/readme.txt", "r\n");
    // In a subfolder, so the count shows that ZipDir does not descend into folders.
    writeFile(src + "/nested/t3.csv", "not packed\n");

    auto z = kzZip();
    // Only t1.csv and t2.csv match; readme.txt and nested/t3.csv are not packed and the return
    // value counts just the two.
    EXPECT_EQ(z->ZipDir(src, "*.csv", tmp("csv.zip")), 2);
    EXPECT_EQ(pythonNames(tmp("csv.zip")), QStringList({"t1.csv", "t2.csv"}));
    // The mask passed to ZipDir is kept in the Mask property and used by the overload without a
    // mask.
    EXPECT_EQ(z->Mask(), "*.csv");
    // Group and other read bits are cleared on the written archive.
    EXPECT_EQ(QFileInfo(tmp("csv.zip")).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

    EXPECT_EQ(z->ZipDir(src, tmp("again.zip")), 2); // with the Mask property
    // "*.*" matches t1.csv, t2.csv and readme.txt, still without the nested file: 3.
    EXPECT_EQ(z->ZipDir(src, "*.*", tmp("all.zip")), 3);

    EXPECT_EQ(z->ZipDir(src, "*.xyz", tmp("empty.zip")), 0);
    // Even with no matching file an archive is written, holding no entries.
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
    zt::test::copyFile(fix("plain.zip"), tmp("u.zip"));
    // The archive is made private before the update, as every archive the code writes must be.
    QFile::setPermissions(tmp("u.zip"), QFile::ReadOwner | QFile::WriteOwner);
    QDir().mkpath(tmp("in"));
    writeFile(tmp("in/a.txt"), "replaced\n");
    writeFile(tmp("in/new.txt"), "new\n");

    auto z = kzZip();
    // The entry is stored under the file's base name without "in/"; the existing a.txt entry is
    // replaced in its place.
    z->UpdateFile(tmp("u.zip"), tmp("in/a.txt"));
    z->UpdateFile(tmp("u.zip"), tmp("in/new.txt"));
    // Python sees the replaced a.txt in its old position, the folder entry kept, and new.txt
    // appended at the end.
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
    // s.zip does not exist yet; AddFromStream creates it.
    auto z = kzZip(tmp("s.zip"));
    QBuffer in;
    in.setData("first");
    in.open(QIODevice::ReadOnly);
    in.seek(3); // the whole stream is taken, from its start
    // The stored name keeps its folder "dump/", unlike UpdateFile, which stores only the base
    // name.
    z->AddFromStream("dump/one.sql", &in);
    QBuffer second;
    second.setData("second");
    second.open(QIODevice::ReadOnly);
    // A second call adds to the same archive instead of replacing it.
    z->AddFromStream("two.sql", &second);
    EXPECT_EQ(pythonNames(tmp("s.zip")), QStringList({"dump/one.sql", "two.sql"}));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    kzZip(tmp("s.zip"))->ExtractToStream(QString("dump/one.sql"), &out);
    // All five bytes of "first" are stored, even though the stream had been moved to offset 3.
    EXPECT_EQ(out.data(), QByteArray("first"));
}

// Every file that appears in the archive's folder while an archive is written is private:
// libzip's temporary file as well as the archive, new or updated.
TEST_F(ZipTest, ArchivesArePrivateFromTheFirstByte)
{
    // Packs slowly enough (some MB of hex digits) to be seen while it is written.
    QByteArray lBig(8 * 1024 * 1024, '0');
    // A linear congruential generator fills the buffer with hex digits that do not compress to
    // almost nothing, so packing takes long enough for the polling loop to catch the files.
    quint32 lState = 4711;
    for (char &c : lBig) {
        lState = lState * 1103515245u + 12345u;
        // Bits 16 to 19 of the state pick one of the 16 digits.
        c = "0123456789abcdef"[(lState >> 16) & 15];
    }
    const QString lSrc = folderWith("src", {{"big.txt", lBig}});
    const QByteArray lOld = readFile(fix("plain.zip"));

    struct Case
    {
        const char *Name;
        bool Existing; // an archive readable by others (0644) is there before
        std::function<void(const QString &mArchive)> Write;
    };
    // Each way of writing runs once on a new path and once over an existing archive that is
    // readable by others.
    const Case cases[] = {
        {"ZipDir", false, [&](const QString &a) { kzZip()->ZipDir(lSrc, "*.txt", a); }},
        {"ZipDir over 0644", true, [&](const QString &a) { kzZip()->ZipDir(lSrc, "*.txt", a); }},
        {"UpdateFile", false, [&](const QString &a) { kzZip()->UpdateFile(a, lSrc + "/big.txt"); }},
        {"UpdateFile of 0644", true, [&](const QString &a) { kzZip()->UpdateFile(a, lSrc + "/big.txt"); }},
        {"AddFromStream", false,
         [&](const QString &a) {
             // The buffer is read directly from lBig, so the archive content can be compared with
             // it afterwards.
             QBuffer in(&lBig);
             in.open(QIODevice::ReadOnly);
             kzZip(a)->AddFromStream("big.txt", &in);
         }},
        {"AddFromStream to 0644", true,
         [&](const QString &a) {
             QBuffer in(&lBig);
             in.open(QIODevice::ReadOnly);
             kzZip(a)->AddFromStream("big.txt", &in);
         }},
    };
    // With umask 022 a file created with default mode would come out 0644, so a mode of 0600 seen
    // in the checks below must have been set by the code.
    const mode_t lOldMask = ::umask(022);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Name);
        // &k - cases is the index of the case, 0 to 5, giving each case its own folder.
        const QString lDir = tmp(QString("out-%1").arg(&k - cases));
        ASSERT_TRUE(QDir().mkpath(lDir));
        const QString lArchive = lDir + "/a.zip";
        // The old archive is 0644, so the test can show it loses the extra bits before new content
        // goes in.
        if (k.Existing) {
            writeFile(lArchive, lOld);
            ASSERT_TRUE(QFile::setPermissions(lArchive, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                            QFile::ReadOther));
        }
        std::atomic_bool lDone{false};
        QString lError;
        // The archive is written on another thread while this one polls the folder.
        std::thread lWriter([&] {
            try {
                k.Write(lArchive);
            } catch (const std::exception &e) {
                // Any exception is kept so the test can report it after the join instead of losing
                // it on the thread.
                lError = QString::fromUtf8(e.what());
            }
            lDone = true;
        });
        QMap<QString, int> lSeen; // every file seen while writing, with its widest mode
        // Busy polling so as few moments of the write as possible are missed.
        while (!lDone) {
            for (const QString &n : QDir(lDir).entryList(QDir::Files | QDir::Hidden)) {
                const int lMode = modeOf(lDir + "/" + n);
                // An existing 0644 archive is ignored until it is first seen at 0600; for example,
                // a first poll of 0644 is skipped, then 0600 is recorded, and any later wider mode
                // is OR-ed in and fails the check below. New files and temporary files are
                // recorded from their first sight.
                if (lMode >= 0 && (n != "a.zip" || !k.Existing || lSeen.contains(n) || lMode == 0600))
                    lSeen[n] |= lMode;
            }
        }
        lWriter.join();
        ASSERT_TRUE(lError.isEmpty()) << lError.toStdString();
        // libzip's temporary file was seen beside the archive.
        EXPECT_GE(lSeen.size(), 2) << QStringList(lSeen.keys()).join(' ').toStdString();
        for (auto it = lSeen.cbegin(); it != lSeen.cend(); ++it)
            EXPECT_EQ(it.value(), 0600) << it.key().toStdString();
        EXPECT_EQ(modeOf(lArchive), 0600);
        // The temporary file is gone once writing ends.
        EXPECT_EQ(entriesOf(lDir), QStringList({"a.zip"}));
        QBuffer lOut;
        lOut.open(QIODevice::WriteOnly);
        kzZip(lArchive)->ExtractToStream(QString("big.txt"), &lOut);
        // The whole 8 MiB came back unchanged.
        EXPECT_TRUE(lOut.data() == lBig);
    }
    ::umask(lOldMask);
}

// A link, a folder or a fifo at the archive's path is refused before anything is written, and
// what it leads to keeps its mode and content (writing through the link would make it private).
// The empty archive of ZipDir is written by the open that refuses, with no check before it.
TEST_F(ZipTest, NoWriteChangesAFileThatIsNotTheArchive)
{
    const QString lSrc = folderWith("src", {{"new.txt", "new\n"}});
    // Text that is no archive, to show that a link's target keeps its content.
    const QByteArray lText = "kein Archiv\n";
    const QByteArray lArchive = readFile(fix("plain.zip"));
    struct Write
    {
        const char *Name;
        std::function<void(const IkzZipPtr &mZip, const QString &mArchive)> Call;
    };
    const Write writes[] = {
        {"ZipDir", [&](const IkzZipPtr &z, const QString &a) { z->ZipDir(lSrc, "*.txt", a); }},
        {"ZipDir with nothing to pack", [&](const IkzZipPtr &z, const QString &a) { z->ZipDir(lSrc, "*.xyz", a); }},
        {"UpdateFile", [&](const IkzZipPtr &z, const QString &a) { z->UpdateFile(a, lSrc + "/new.txt"); }},
        {"AddFromStream",
         [&](const IkzZipPtr &z, const QString &) {
             QBuffer in;
             in.setData("new\n");
             in.open(QIODevice::ReadOnly);
             z->AddFromStream("new.txt", &in);
         }},
    };
    enum class Kind { File, Folder, Fifo, Missing };
    struct Target
    {
        const char *Name;
        // The link form tests each kind of target reached through a link; the plain form puts a
        // folder or fifo at the path itself.
        bool Link;       // a link at the archive's path to the target, else the target itself
        Kind What;       // a file (0644), a folder (0755), a fifo (0644) or nothing
        QByteArray Data; // the file's content
        const char *Reason;
    };
    // The two expected reasons: any link is refused, whatever it leads to; a non-link that is not
    // a regular file gets the second message.
    const char *const lLink = "Es ist ein symbolischer Verweis.";
    const char *const lNoFile = "Es ist keine gewöhnliche Datei.";
    const Target targets[] = {
        {"link to a text file", true, Kind::File, lText, lLink},
        {"link to an archive", true, Kind::File, lArchive, lLink},
        {"link to a folder", true, Kind::Folder, {}, lLink},
        {"link to a fifo", true, Kind::Fifo, {}, lLink},
        {"link to nothing", true, Kind::Missing, {}, lLink},
        {"folder", false, Kind::Folder, {}, lNoFile},
        {"fifo with a reader", false, Kind::Fifo, {}, lNoFile},
    };
    int lRun = 0;
    for (const Write &w : writes) {
        for (const Target &t : targets) {
            SCOPED_TRACE(std::string(w.Name) + " with a " + t.Name);
            // A new folder per combination, so left-overs of one run cannot affect the next.
            const QString lDir = tmp(QString("out-%1").arg(lRun++));
            ASSERT_TRUE(QDir().mkpath(lDir));
            const QString lPath = lDir + "/link.zip";
            // With a link, the target sits beside link.zip in the same folder; without one, the
            // target is at the archive's path itself.
            const QString lTarget = t.Link ? lDir + "/target" : lPath;
            const QByteArray lTargetName = QFile::encodeName(lTarget);
            // Created first, so that the object does not see the link or fifo when it is made; the
            // refusal has to come from the write.
            const auto lZip = kzZip(lPath); // named while nothing is there yet
            int lReader = -1;               // keeps the fifo open, so that a write to it would not block
            switch (t.What) {
            case Kind::File:
                writeFile(lTarget, t.Data);
                // chmod after creation, because writeFile's mode depends on the umask; the checks
                // below need exactly 0644.
                ASSERT_EQ(::chmod(lTargetName.constData(), 0644), 0);
                break;
            case Kind::Folder:
                ASSERT_TRUE(QDir().mkpath(lTarget + "/inner"));
                ASSERT_EQ(::chmod(lTargetName.constData(), 0755), 0);
                break;
            case Kind::Fifo:
                // mkfifo also applies the umask, hence the chmod right after.
                ASSERT_EQ(::mkfifo(lTargetName.constData(), 0644), 0);
                ASSERT_EQ(::chmod(lTargetName.constData(), 0644), 0);
                // O_NONBLOCK lets the read end open without a writer; with a reader present, an
                // open for writing would not block.
                lReader = ::open(lTargetName.constData(), O_RDONLY | O_NONBLOCK);
                ASSERT_GE(lReader, 0);
                break;
            case Kind::Missing:
                break;
            }
            if (t.Link) {
                // The link is made after its target, except for "link to nothing", where it
                // dangles.
                ASSERT_TRUE(QFile::link(lTarget, lPath));
            }
            QString lError;
            try {
                // Each combination must throw; lError stays empty if not, and the comparison below
                // fails.
                w.Call(lZip, lPath);
            } catch (const kz::EkzException &e) {
                lError = e.message();
            }
            // Same wording for every write method; only the reason differs.
            EXPECT_EQ(lError.toStdString(),
                      QString("Das Zip-Archiv „%1“ wird nicht geschrieben: %2").arg(lPath, t.Reason).toStdString());
            switch (t.What) {
            case Kind::File:
                EXPECT_EQ(modeOf(lTarget), 0644);
                EXPECT_EQ(readFile(lTarget), t.Data);
                break;
            case Kind::Folder:
                EXPECT_EQ(modeOf(lTarget), 0755);
                EXPECT_EQ(entriesOf(lTarget).join(' ').toStdString(), "inner");
                break;
            case Kind::Fifo: {
                struct stat st;
                ASSERT_EQ(::lstat(lTargetName.constData(), &st), 0);
                EXPECT_TRUE(S_ISFIFO(st.st_mode));
                EXPECT_EQ(int(st.st_mode & 07777), 0644);
                char lByte;
                // read returns 0 (no writer has data) or -1 (nothing yet); one byte or more means
                // something was written into the fifo.
                EXPECT_LE(::read(lReader, &lByte, 1), 0) << "something was written into the fifo";
                ::close(lReader);
                break;
            }
            case Kind::Missing:
                EXPECT_FALSE(QFileInfo::exists(lTarget)) << "a file was created through the link";
                break;
            }
            if (t.Link) {
                // The link itself must remain and still point at the same target, not be replaced
                // by a new file.
                EXPECT_TRUE(QFileInfo(lPath).isSymLink());
                EXPECT_EQ(QFileInfo(lPath).symLinkTarget().toStdString(), lTarget.toStdString());
            }
            // Nothing else may be left in the folder, no temporary file either; "link to nothing"
            // has no target entry.
            EXPECT_EQ(entriesOf(lDir).join(' ').toStdString(),
                      t.Link && t.What != Kind::Missing ? "link.zip target" : "link.zip");
        }
    }
}

// A fifo that nobody reads cannot even be opened for writing: refused the same way, without
// waiting for a reader (one is opened after a while only to end a write that would block).
TEST_F(ZipTest, EmptyArchiveIsNotWrittenIntoAFifoWithoutReader)
{
    const QString lSrc = folderWith("src", {{"new.txt", "new\n"}});
    const QString lPath = tmp("fifo.zip");
    const QByteArray lName = QFile::encodeName(lPath);
    // A fifo at the archive's path with no reader at all.
    ASSERT_EQ(::mkfifo(lName.constData(), 0600), 0);
    // "*.xyz" matches nothing, so ZipDir writes only the empty archive; "*.txt" goes through
    // normal packing. Both must be refused.
    for (const char *lMask : {"*.xyz", "*.txt"}) {
        SCOPED_TRACE(lMask);
        std::atomic_bool lDone{false};
        // Starts as "written" so that a call which neither throws nor sets the text fails the
        // comparison below.
        QString lError = "written";
        std::thread lWriter([&] {
            try {
                kzZip()->ZipDir(lSrc, lMask, lPath);
            } catch (const kz::EkzException &e) {
                lError = e.message();
            }
            lDone = true;
        });
        // Waits up to 1000 × 10 ms, that is 10 s, for the thread to finish on its own.
        for (int i = 0; i < 1000 && !lDone; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!lDone) {
            ADD_FAILURE() << "the write waits for a reader of the fifo";
            // Opening a reader unblocks a writer stuck in open or write; draining to the end lets
            // the thread finish so join does not hang.
            const int lReader = ::open(lName.constData(), O_RDONLY);
            char lBuffer[64];
            while (::read(lReader, lBuffer, sizeof lBuffer) > 0) {
            }
            ::close(lReader);
        }
        lWriter.join();
        // The fifo is refused with the same reason as in the previous test.
        EXPECT_EQ(lError.toStdString(),
                  QString("Das Zip-Archiv „%1“ wird nicht geschrieben: Es ist keine gewöhnliche Datei.")
                      .arg(lPath)
                      .toStdString());
        // The temporary folder holds just the fifo, the fixture folder and the sources: no
        // temporary file was left beside the fifo.
        EXPECT_EQ(entriesOf(tmp("")).join(' ').toStdString(), "fifo.zip fix src");
    }
}

// The empty archive is private from its first byte too: a new file is made 0600 whatever the
// umask, an existing one loses its group and other bits; either holds just the empty directory.
TEST_F(ZipTest, EmptyArchiveIsPrivate)
{
    const QString lSrc = folderWith("src", {{"new.txt", "new\n"}});
    // The 22 bytes of an empty zip archive: the four-byte end-of-central-directory signature and
    // 18 zero bytes for its counts, sizes and comment length.
    const QByteArray lEmpty = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
    struct Case
    {
        const char *Name;
        // A null QByteArray marks the "new file" case, as tested by isNull below.
        QByteArray Old; // the file there before (with its mode), none when null
        int OldMode;
    };
    const Case cases[] = {
        {"new file", {}, 0},
        {"archive readable by others", readFile(fix("plain.zip")), 0644},
        {"text file writable by the group", "old text, longer than an empty archive\n", 0664},
        {"empty archive", lEmpty, 0600},
    };
    // umask 0 would give a new file every bit the code asks for, so 0600 must be chosen by the
    // code itself.
    const mode_t lOldMask = ::umask(0);
    int lRun = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString lPath = tmp(QString("empty-%1.zip").arg(lRun++));
        // Each old file gets its content and exact mode before ZipDir runs over it.
        if (!c.Old.isNull()) {
            writeFile(lPath, c.Old);
            ASSERT_EQ(::chmod(QFile::encodeName(lPath).constData(), mode_t(c.OldMode)), 0);
        }
        EXPECT_EQ(kzZip()->ZipDir(lSrc, "*.xyz", lPath), 0);
        EXPECT_EQ(modeOf(lPath), 0600);
        // Compared as hex so a mismatch prints readably; exact equality also shows that a longer
        // old file was truncated to the 22 bytes.
        EXPECT_EQ(readFile(lPath).toHex().toStdString(), lEmpty.toHex().toStdString());
        EXPECT_EQ(pythonNames(lPath), QStringList());
    }
    ::umask(lOldMask);
}

TEST_F(ZipTest, NothingToAddLeavesNoNewArchive)
{
    QDir().mkpath(tmp("in"));
    auto z = kzZip();
    // The pattern matches no file in "in", so nothing is added and no archive is created.
    z->UpdateFile(tmp("none.zip"), tmp("in/*.txt"));
    EXPECT_FALSE(QFileInfo::exists(tmp("none.zip")));
    // An archive that cannot be made raises and leaves nothing.
    EXPECT_THROW(z->UpdateFile(tmp("in/sub/x.zip"), tmp("in/*.txt")), kz::EkzException);
    // "in" stays empty: no "sub" folder and no partial archive.
    EXPECT_EQ(entriesOf(tmp("in")), QStringList());
}

} // namespace
