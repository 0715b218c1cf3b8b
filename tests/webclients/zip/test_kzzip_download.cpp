// The municipality-directory download as the import does it: GET the archive from the
// statistics-office stand-in, save it, extract "GV100AD*.txt" with the zip helper.
#include "webclients/http/kzhttpclient.h"
#include "webclients/zip/kzzip.h"

#include "Common/base/kzexception.h"
#include "Common/lists/kzslist.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kzweb;

namespace {

// The %1 slot takes the archive file name; SetUp supplies the server root placed in front of it.
const QString StatPath =
    "/DE/Themen/Laender-Regionen/Regionales/Gemeindeverzeichnis/Administrativ/Archiv/GV100ADQ/%1?__blob=publicationFile";

class DownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The root comes from the peer environment; an empty value skips every test of the fixture
        // instead of failing it.
        FRoot = zt::test::peerEnv("httpstandin").value("STAT_ROOT");
        if (FRoot.isEmpty())
            GTEST_SKIP() << "HTTP stand-in not running";
        ASSERT_TRUE(FTmp.isValid());
    }
    QString download(const QString &mName)
    {
        // The helper returns an empty path unless the status is 200, 201 or 202, so callers assert
        // on a non-empty result; SaveToFile creates Temp in the temporary directory.
        auto c = kzHttpClient(FRoot + StatPath.arg(mName));
        c->Debug(false)->Get();
        if (!c->ResponseCodeOk())
            return QString();
        c->SaveToFile(FTmp.filePath("Temp"), mName);
        return FTmp.filePath("Temp/" + mName);
    }
    QString FRoot;
    QTemporaryDir FTmp;
};

TEST_F(DownloadTest, ArchiveIsSavedAndTheTextFileExtracted)
{
    const QString archive = download("GV100AD2902.zip");
    ASSERT_FALSE(archive.isEmpty());
    auto z = kzZip(archive);
    // The archive must hold exactly this one entry.
    EXPECT_EQ(z->FileList()->AsArray(), QStringList({"GV100AD2902.txt"}));
    z->ExtractAllToDir("GV100AD*.txt", FTmp.filePath("Temp"));
    QFile f(FTmp.filePath("Temp/GV100AD2902.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_GE(lines.size(), 3);
    // Fixed-width record: kind 123-124, district 11-15, name 23-72, postal code 166-170 (1-based).
    const QString muc = QString::fromLatin1(lines[2]);
    // mid takes 0-based offsets: column 123 becomes index 122, column 11 becomes 10, column 166
    // becomes 165, and the 50-character name field is trimmed of its padding.
    EXPECT_EQ(muc.mid(122, 2), "60");
    EXPECT_EQ(muc.mid(10, 5), "09162");
    EXPECT_EQ(muc.mid(22, 50).trimmed(), "München, Landeshauptstadt");
    EXPECT_EQ(muc.mid(165, 5), "80331");
}

TEST_F(DownloadTest, UnknownArchiveIsNotFound)
{
    auto c = kzHttpClient(FRoot + StatPath.arg("GV100AD3006.zip"));
    // Get raises only on transport failures, so a 404 arrives as an ordinary answer with
    // ResponseCodeOk false.
    c->Get();
    EXPECT_EQ(c->ResponseCode(), 404);
    EXPECT_FALSE(c->ResponseCodeOk());
}

TEST_F(DownloadTest, EscapingEntryOfADownloadIsRefused)
{
    const QString archive = download("GV100AD3101.zip");
    ASSERT_FALSE(archive.isEmpty());
    const QString target = FTmp.filePath("Temp/work");
    // Both calls must throw, and afterwards the entry named evil.txt exists neither in Temp nor in
    // its parent, while the target folder is missing or empty.
    EXPECT_THROW(kzZip(archive)->ExtractAll(), kz::EkzException);
    EXPECT_THROW(kzZip(archive)->ExtractAllToDir("*.*", target), kz::EkzException);
    EXPECT_FALSE(QFile::exists(FTmp.filePath("Temp/evil.txt")));
    EXPECT_FALSE(QFile::exists(FTmp.filePath("evil.txt")));
    EXPECT_FALSE(QDir(target).exists() && !QDir(target).isEmpty());
    // The directory file itself still comes out with the import's mask.
    kzZip(archive)->ExtractAllToDir("GV100AD*.txt", target);
    EXPECT_TRUE(QFile::exists(target + "/GV100AD3101.txt"));
}

} // namespace
