// The municipality directory: archive names, the fixed-width records, the import into the two
// host tables (first record wins, codes that are no numbers skipped, idempotent), both text
// encodings, and the download from the statistics-office stand-in with its fallbacks.
#include "modules/campus/regionroll/core/directory.h"
#include "modules/campus/regionroll/core/fetch.h"
#include "modules/campus/regionroll/core/settings.h"

#include "tests/support/testsupport.h"

#include "Common/base/kzexception.h"
#include "Common/data/kzdbsqlite.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace regionroll;

namespace {
// One record: key from 11, name 23-72, kind 123-124, postal code 166-170.
QString line(const QString &mKind, const QString &mKey, const QString &mName, const QString &mZip = QString())
{
    // Builds a 200-character blank record and writes each field at its 0-based offset: key at 10,
    // name at 22, kind at 122 and postal code at 165, matching the 1-based columns given above.
    QString l(200, QLatin1Char(' '));
    // Fills columns 1-10 with a fixed prefix, so the line does not begin with blanks and trimmed()
    // only cuts the end.
    l.replace(0, 10, QStringLiteral("1020230101"));
    l.replace(10, mKey.size(), mKey);
    // The name is cut to 50 characters so that it cannot run past column 72 into other fields.
    l.replace(22, qMin(50, int(mName.size())), mName.left(50));
    l.replace(122, mKind.size(), mKind);
    l.replace(165, mZip.size(), mZip);
    // Without a postal code the trailing blanks are trimmed. For example, line("10","09","Bayern")
    // stops at column 124, so the tests also feed ParseLine lines that end before the postal-code
    // columns.
    return mZip.isEmpty() ? l.trimmed() + QString() : l;
}

// Each TDB owns a temporary folder holding an SQLite file with both host tables created from the
// module's own definitions. It is removed with the object.
struct TDB
{
    QTemporaryDir Dir;
    kz::TkzConnectionPtr Conn;
    TDB()
    {
        Conn = kz::TkzConnection::Create();
        Conn->ProviderName = QStringLiteral("SQLite");
        Conn->Database = Dir.filePath(QStringLiteral("zentrive.db"));
        Conn->Connect();
        kz::kzDBSQLite(Conn)->CreateTable(QString::fromLatin1(cDistrictsTable), QString::fromLatin1(cDistrictsDefs));
        kz::kzDBSQLite(Conn)->CreateTable(QString::fromLatin1(cZipcodesTable), QString::fromLatin1(cZipcodesDefs));
    }
    // Returns each result row with its columns joined by '|'. A failing statement is reported
    // through EXPECT and gives an empty list.
    QStringList rows(const QString &mSql) const
    {
        QSqlQuery q(Conn->database());
        EXPECT_TRUE(q.exec(mSql));
        QStringList out;
        while (q.next()) {
            QStringList r;
            for (int i = 0; i < q.record().count(); ++i)
                r << q.value(i).toString();
            out << r.join(QLatin1Char('|'));
        }
        return out;
    }
};
} // namespace

TEST(RegionrollDirectory, ArchiveNames)
{
    const struct
    {
        QDate today;
        const char *name;
    } lCases[] = {{{2024, 3, 15}, "GV100AD2902.zip"}, {{2025, 1, 10}, "GV100AD3112.zip"},
                  {{2025, 3, 31}, "GV100AD2802.zip"}, {{2025, 5, 31}, "GV100AD3004.zip"},
                  {{2025, 2, 1}, "GV100AD3101.zip"}};
    for (const auto &c : lCases)
        EXPECT_EQ(TDirectory::ArchiveName(c.today), QString::fromLatin1(c.name)) << c.today.toString().toStdString();
    EXPECT_EQ(TDirectory::ArchiveUrl(QStringLiteral("https://stat.example.org/"), QStringLiteral("GV100AD2902.zip")),
              QStringLiteral("https://stat.example.org/DE/Themen/Laender-Regionen/Regionales/Gemeindeverzeichnis/"
                             "Administrativ/Archiv/GV100ADQ/GV100AD2902.zip?__blob=publicationFile"));
}

TEST(RegionrollDirectory, RecordKinds)
{
    const struct
    {
        const char *kind;
        TRecordKind expected;
    } lCases[] = {{"41", TRecordKind::District},     {"45", TRecordKind::District},     {"60", TRecordKind::Municipality},
                  {"67", TRecordKind::Municipality}, {"40", TRecordKind::Other},        {"50", TRecordKind::Other},
                  {"68", TRecordKind::Other},        {"ab", TRecordKind::Other},        {"  ", TRecordKind::Other},
                  {"4a", TRecordKind::Other}};
    for (const auto &c : lCases)
        EXPECT_EQ(TDirectory::ParseLine(line(QString::fromLatin1(c.kind), "09162000", "Name", "80331")).Kind, c.expected)
            << c.kind;
    // The first two characters of the key give the land code and the first five the district code.
    // The name loses its surrounding blanks.
    const TDirectoryRecord r = TDirectory::ParseLine(line("61", "09184119", "  Unterföhring  ", "85774"));
    EXPECT_EQ(r.LandCode, QStringLiteral("09"));
    EXPECT_EQ(r.DistrictCode, QStringLiteral("09184"));
    EXPECT_EQ(r.Name, QStringLiteral("Unterföhring"));
    EXPECT_EQ(r.ZipCode, QStringLiteral("85774"));
    // A line ending before the postal code.
    EXPECT_EQ(TDirectory::ParseLine(line("60", "09162000", "Kurz").left(124)).ZipCode, QString());
    EXPECT_EQ(TDirectory::ParseLine(QStringLiteral("kurz")).Kind, TRecordKind::Other);
}

TEST(RegionrollDirectory, ImportAddsMissingCodesFirstRecordWins)
{
    TDB db;
    const QStringList lLines{
        line("10", "09", "Bayern"),
        line("41", "09162", "München, Landeshauptstadt"),
        line("60", "09162000", "München", "80331"),
        line("45", "09184", "München, Landkreis"),
        line("67", "09184119", "Unterföhring", "85774"),
        line("61", "09184120", "Ismaning", "85774"),     // shared code: the first name stays
        line("40", "09999", "Regierungsbezirk"),
        line("50", "09188", "Verband"),
        line("68", "09188001", "Gemeindeteil", "82319"),
        line("ab", "09188", "Buchstaben"),
        line("62", "09188117", "Ohne PLZ", "     "),
        line("63", "09188118", "Keine Zahl", "8x319"),
        line("42", "0x1 2", "Kein Schlüssel"),
        line("41", "09162", "Doppelt"),
    };
    // Lines counts every input line, including skipped ones. Districts is 2 because 40 and 50 are
    // Other, "0x1 2" is no number and the second 09162 ("Doppelt") comes after the first.
    const TImportCounts c = TDirectory::Import(db.Conn, lLines);
    EXPECT_EQ(c.Lines, lLines.size());
    EXPECT_EQ(c.Districts, 2);
    // Zipcodes is 2 because Ismaning shares 85774 with the earlier Unterföhring, 68 is Other, and
    // the blank and "8x319" codes are no numbers.
    EXPECT_EQ(c.Zipcodes, 2);
    // The district id is the code as a number, so "09162" becomes 9162 while districtcode keeps
    // its leading zero.
    EXPECT_EQ(db.rows("SELECT id, district, districtcode, landcode FROM ct_p7_application_districts ORDER BY id"),
              (QStringList{"9162|München, Landeshauptstadt|09162|09", "9184|München, Landkreis|09184|09"}));
    EXPECT_EQ(db.rows("SELECT id, city, zipcode, districtcode, landcode FROM ct_p7_application_zipcodes ORDER BY id"),
              (QStringList{"80331|München|80331|09162|09", "85774|Unterföhring|85774|09184|09"}));
    // Every zipcode row must get a non-empty stamp.
    EXPECT_EQ(db.rows("SELECT COUNT(*) FROM ct_p7_application_zipcodes WHERE stamp IS NULL OR stamp = ''"), QStringList{"0"});
    // A second run adds nothing.
    const TImportCounts lAgain = TDirectory::Import(db.Conn, lLines);
    EXPECT_EQ(lAgain.Districts, 0);
    EXPECT_EQ(lAgain.Zipcodes, 0);
    EXPECT_EQ(db.rows("SELECT COUNT(*) FROM ct_p7_application_zipcodes"), QStringList{"2"});
}

TEST(RegionrollDirectory, BothEncodingsReadByCharacters)
{
    QTemporaryDir lDir;
    const QString lText = line("60", "09184119", "Unterföhring-Süß", "85774") + QStringLiteral("\r\n");
    const struct
    {
        const char *file;
        QByteArray bytes;
    } lCases[] = {{"GV100AD_cp1252.txt", lText.toLatin1()},
                  {"GV100AD_utf8.txt", lText.toUtf8()},
                  {"GV100AD_bom.txt", QByteArray("\xEF\xBB\xBF") + lText.toUtf8()}};
    for (const auto &c : lCases) {
        QFile f(lDir.filePath(QString::fromLatin1(c.file)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        const QStringList lLines = TDirectory::ReadLines(f.fileName());
        // The trailing CR LF must not produce a second, empty line.
        ASSERT_EQ(lLines.size(), 1) << c.file;
        const TDirectoryRecord r = TDirectory::ParseLine(lLines.first());
        EXPECT_EQ(r.Name, QStringLiteral("Unterföhring-Süß")) << c.file;
        // In UTF-8, ö and ü take two bytes each. A correct postal code shows that the columns are
        // counted in characters after decoding, not in bytes.
        EXPECT_EQ(r.ZipCode, QStringLiteral("85774")) << c.file;
    }
}

TEST(RegionrollDirectory, ServiceRoots)
{
    EXPECT_EQ(TRegionSettings::CheckedServiceRoot(QStringLiteral("https://plz.example.org/api"), "x"),
              QStringLiteral("https://plz.example.org/api"));
    EXPECT_NO_THROW(TRegionSettings::CheckedServiceRoot(QStringLiteral("http://127.0.0.1:8080/postal"), "x"));
    EXPECT_NO_THROW(TRegionSettings::CheckedServiceRoot(QStringLiteral("http://localhost/postal"), "x"));
    for (const char *lBad : {"http://plz.example.org/api", "ftp://127.0.0.1/x", "", "kein url", "file:///etc/passwd"})
        EXPECT_THROW(TRegionSettings::CheckedServiceRoot(QString::fromLatin1(lBad), "x"), kz::EkzException) << lBad;
}

class RegionrollFetch : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes gtest skip the test body. FFolder is created inside FDir so
    // that the tests can also check the parent folder.
    void SetUp() override
    {
        FEnv = zt::test::peerEnv(QStringLiteral("httpstandin"));
        if (FEnv.isEmpty())
            GTEST_FAIL() << "HTTP stand-in missing";
        FRoot = FEnv.value(QStringLiteral("STAT_ROOT"));
        FFolder = FDir.filePath(QStringLiteral("Temp"));
        QDir().mkpath(FFolder);
    }
    QMap<QString, QString> FEnv;
    QString FRoot;
    QTemporaryDir FDir;
    QString FFolder;
};

TEST_F(RegionrollFetch, FreshArchiveUnpackedAndImported)
{
    const TDirectoryFile f = TDirectoryFetch::Fetch(FRoot, QDate(2024, 3, 15), FFolder);
    EXPECT_TRUE(f.Fresh);
    EXPECT_EQ(f.Archive, QStringLiteral("GV100AD2902.zip"));
    EXPECT_EQ(f.File, QDir(FFolder).filePath(QStringLiteral("GV100AD2902.txt")));
    // A fresh download has no notice, and the archive is kept in the folder next to its extracted
    // text file.
    EXPECT_TRUE(f.Notice.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(QDir(FFolder).filePath(QStringLiteral("GV100AD2902.zip"))));
    TDB db;
    const TImportCounts c = TDirectory::Import(db.Conn, TDirectory::ReadLines(f.File));
    EXPECT_EQ(c.Districts, 3);
    EXPECT_EQ(c.Zipcodes, 3);
    EXPECT_EQ(db.rows("SELECT zipcode, city FROM ct_p7_application_zipcodes ORDER BY zipcode"),
              (QStringList{"50667|Köln, Stadt", "80331|München, Landeshauptstadt", "85774|Unterföhring"}));
    // Importing the same file a second time adds no zipcodes.
    EXPECT_EQ(TDirectory::Import(db.Conn, TDirectory::ReadLines(f.File)).Zipcodes, 0);
}

TEST_F(RegionrollFetch, FailedDownloadUsesTheOlderFileAndSaysSo)
{
    // Nothing there yet: no file, a notice.
    TDirectoryFile f = TDirectoryFetch::Fetch(FRoot, QDate(2025, 1, 10), FFolder);
    // No archive is served for this date (the notice carries 404) and nothing was downloaded
    // before, so there is no file to fall back on.
    EXPECT_FALSE(f.Fresh);
    EXPECT_TRUE(f.File.isEmpty());
    EXPECT_TRUE(f.Notice.contains(QStringLiteral("GV100AD3112.zip"))) << f.Notice.toStdString();
    EXPECT_TRUE(f.Notice.contains(QStringLiteral("404"))) << f.Notice.toStdString();
    // An earlier download stays usable and is named.
    ASSERT_TRUE(TDirectoryFetch::Fetch(FRoot, QDate(2024, 3, 15), FFolder).Fresh);
    // Once GV100AD2902 has been extracted, the same failed date falls back to that text file and
    // still gives a notice.
    f = TDirectoryFetch::Fetch(FRoot, QDate(2025, 1, 10), FFolder);
    EXPECT_FALSE(f.Fresh);
    EXPECT_EQ(QFileInfo(f.File).fileName(), QStringLiteral("GV100AD2902.txt"));
    EXPECT_FALSE(f.Notice.isEmpty());
    // A planted text file of another name is never taken.
    QFile lPlanted(QDir(FFolder).filePath(QStringLiteral("aaa.txt")));
    ASSERT_TRUE(lPlanted.open(QIODevice::WriteOnly));
    lPlanted.close();
    // aaa.txt sorts before GV100AD2902.txt, yet it is not chosen as the fallback.
    EXPECT_EQ(QFileInfo(TDirectoryFetch::Fetch(FRoot, QDate(2025, 1, 10), FFolder).File).fileName(),
              QStringLiteral("GV100AD2902.txt"));
}

TEST_F(RegionrollFetch, ArchiveWithEntryLeadingOutsideWritesNothingThere)
{
    // GV100AD3101.zip holds "../evil.txt" beside its text file.
    const TDirectoryFile f = TDirectoryFetch::Fetch(FRoot, QDate(2025, 2, 14), FFolder);
    // The "../" entry must not appear in FDir, which is the parent of the target folder, nor in
    // the target folder itself. The archive still counts as fresh and yields its regular text
    // file.
    EXPECT_FALSE(QFileInfo::exists(FDir.filePath(QStringLiteral("evil.txt"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(FFolder).filePath(QStringLiteral("evil.txt"))));
    EXPECT_TRUE(f.Fresh);
    EXPECT_EQ(QFileInfo(f.File).fileName(), QStringLiteral("GV100AD3101.txt"));
}

TEST_F(RegionrollFetch, UnpackRefusesFoldersAndDotDotInDirectoryEntries)
{
    const QString lArchive = FDir.filePath(QStringLiteral("bad.zip"));
    for (const char *lEntry : {"../GV100AD0101.txt", "sub/GV100AD0101.txt"}) {
        QFile::remove(lArchive);
        int lExit = -1;
        // python3's zipfile writes an archive with a single entry of exactly the given name, which
        // here leads outside the target folder or into a subfolder.
        zt::test::runProgram(QStringLiteral("/usr/bin/python3"),
                             {QStringLiteral("-c"),
                              QStringLiteral("import zipfile,sys; z=zipfile.ZipFile(sys.argv[1],'w'); "
                                             "z.writestr(sys.argv[2],'x'); z.close()"),
                              lArchive, QString::fromLatin1(lEntry)},
                             &lExit);
        ASSERT_EQ(lExit, 0);
        try {
            TDirectoryFetch::Unpack(lArchive, FFolder);
            ADD_FAILURE() << lEntry << " was unpacked";
        } catch (const kz::EkzException &e) {
            // The message names the archive by its file name only, together with the refused
            // entry.
            EXPECT_EQ(e.message().toStdString(),
                      QStringLiteral("Das Archiv „bad.zip“ wird nicht entpackt: Der Eintrag „%1“ hat einen Ordner "
                                     "oder führt aus dem Zielordner heraus.")
                          .arg(QString::fromLatin1(lEntry))
                          .toStdString());
        }
        // Nothing is written into the target folder or its parent, whichever of the two entries is
        // refused.
        EXPECT_TRUE(QDir(FFolder).entryList(QDir::Files).isEmpty()) << lEntry;
        EXPECT_FALSE(QFileInfo::exists(FDir.filePath(QStringLiteral("GV100AD0101.txt"))));
    }
}

TEST_F(RegionrollFetch, PlainHttpToAnotherHostIsRefused)
{
    // Plain http to a host that is not loopback throws, as CheckedServiceRoot does for such roots.
    EXPECT_THROW(TDirectoryFetch::Fetch(QStringLiteral("http://stat.example.org"), QDate(2024, 3, 15), FFolder),
                 kz::EkzException);
}
