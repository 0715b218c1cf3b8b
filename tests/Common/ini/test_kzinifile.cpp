// The settings file on fixture files written as Windows writes them (CR LF, Windows-1252,
// comments): reads, typed reads, key arrays, per-machine redirection, line-exact writes.
#include "Common/base/kzexception.h"
#include "Common/dbconn/kzconnection.h"
#include "Common/datetime/kzdatetime.h"
#include "Common/ini/kzinifile.h"
#include "Common/log/kzlog.h"
#include "Common/path/kzpath.h"
#include "Common/system/kzsystem.h"
#include "tests/support/testsupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace kz;

// Lets gtest print QString values in quotes as readable text in failure messages, instead of their
// raw bytes.
inline void PrintTo(const QString &mText, std::ostream *mOut) { *mOut << '"' << mText.toStdString() << '"'; }

namespace {

// "Müller" in Windows-1252, CR LF line ends, comments and blank lines.
const QByteArray kWindowsFixture = "; Zentrive settings\r\n"
                                   "[Settings]\r\n"
                                   "CodeSiteIP = 10.0.0.5 \r\n"
                                   "; the log viewer\r\n"
                                   "Name=\"  M\xFCller  \"\r\n"
                                   "Quote='x'\r\n"
                                   "Empty=\r\n"
                                   "\r\n"
                                   "[Numbers]\r\n"
                                   "Int=42\r\n"
                                   "Hex=0x1F\r\n"
                                   "Bad=4x\r\n"
                                   "Float=1,5\r\n"
                                   "FloatDot=2.25\r\n"
                                   "Bool=1\r\n"
                                   "BoolOff=0\r\n"
                                   "Date=02.01.2000\r\n"
                                   "DateTime=02.01.2000 03:04:05\r\n"
                                   "Time=03:04:05\r\n"
                                   "\r\n"
                                   "[Pq7SoapSettings]\r\n"
                                   "A=alpha\r\n"
                                   "B=beta\r\n"
                                   "IntB=7\r\n";

// Each test gets its own temporary directory. The fixed address override makes the LocalIP and
// [local] matching depend only on the fixture files.
class IniTest : public ::testing::Test
{
protected:
    void SetUp() override { TkzSystem::SetIPAddressOverride("10.20.30.40"); }
    // Clears the override so that no later test sees this address.
    void TearDown() override { TkzSystem::ClearIPAddressOverride(); }

    // The QFile closes when it goes out of scope at return, so every byte is on disk before the
    // ini object reads the path. A second call with the same name overwrites the file.
    QString write(const QString &mName, const QByteArray &mBytes)
    {
        const QString lPath = FDir.filePath(mName);
        QFile lFile(lPath);
        EXPECT_TRUE(lFile.open(QIODevice::WriteOnly));
        lFile.write(mBytes);
        return lPath;
    }
    // Gives back the raw bytes, so tests can check encoding and line ends exactly.
    static QByteArray read(const QString &mPath)
    {
        QFile lFile(mPath);
        EXPECT_TRUE(lFile.open(QIODevice::ReadOnly));
        return lFile.readAll();
    }

    QTemporaryDir FDir;
};

} // namespace

TEST_F(IniTest, ReadsWindowsFileIgnoringCase)
{
    const auto lIni = kzIniFile(write("prog.ini", kWindowsFixture));
    // Section and key names match in any case, and the value loses the spaces around it.
    EXPECT_EQ(lIni->ReadString("settings", "codesiteip", "x"), "10.0.0.5");
    // Double quotes are removed and keep the spaces inside them.
    EXPECT_EQ(lIni->ReadString("Settings", "Name", ""), QString::fromUtf8("  Müller  "));
    // Single quotes are removed too.
    EXPECT_EQ(lIni->ReadString("Settings", "Quote", ""), "x");
    // An empty value is a value: it returns "" rather than the default.
    EXPECT_EQ(lIni->ReadString("Settings", "Empty", "d"), "");
    EXPECT_EQ(lIni->ReadString("Settings", "Missing", "d"), "d");
    EXPECT_EQ(lIni->ReadString("Missing", "Name", "d"), "d");
    EXPECT_TRUE(lIni->ValueExists("SETTINGS", "empty"));
    // Comment lines never become keys.
    EXPECT_FALSE(lIni->ValueExists("Settings", "; the log viewer"));
    QStringList lList;
    lIni->ReadSections(lList);
    // Sections and keys come in file order, without comments or blank lines.
    EXPECT_EQ(lList, (QStringList{"Settings", "Numbers", "Pq7SoapSettings"}));
    lIni->ReadSection("Settings", lList);
    EXPECT_EQ(lList, (QStringList{"CodeSiteIP", "Name", "Quote", "Empty"}));
    lIni->ReadSectionValues("Pq7SoapSettings", lList);
    // Values come as "key=value" lines as they are stored.
    EXPECT_EQ(lList, (QStringList{"A=alpha", "B=beta", "IntB=7"}));
    const QMap<QString, QString> lMap = lIni->ReadSection("Pq7SoapSettings");
    EXPECT_EQ(lMap.value("B"), "beta");
    EXPECT_EQ(lMap.size(), 3);
    QStringList lVisited;
    lIni->ForEachSection([&](const QString &mName) { lVisited << mName; });
    EXPECT_EQ(lVisited, (QStringList{"Settings", "Numbers", "Pq7SoapSettings"}));
}

TEST_F(IniTest, TypedReads)
{
    const auto lIni = kzIniFile(write("prog.ini", kWindowsFixture));
    EXPECT_EQ(lIni->ReadInteger("Numbers", "Int", 0), 42);
    // A 0x prefix is read as hex.
    EXPECT_EQ(lIni->ReadInteger("Numbers", "Hex", 0), 31);
    // Text that does not parse fully yields the default.
    EXPECT_EQ(lIni->ReadInteger("Numbers", "Bad", 5), 5);
    EXPECT_EQ(lIni->ReadInteger("Numbers", "Missing", 6), 6);
    // A comma and a dot both work as decimal separators.
    EXPECT_DOUBLE_EQ(lIni->ReadFloat("Numbers", "Float", 0), 1.5);
    EXPECT_DOUBLE_EQ(lIni->ReadFloat("Numbers", "FloatDot", 0), 2.25);
    EXPECT_DOUBLE_EQ(lIni->ReadFloat("Numbers", "Bad", 9.5), 9.5);
    // Booleans are stored as 1 and 0.
    EXPECT_TRUE(lIni->ReadBool("Numbers", "Bool", false));
    EXPECT_FALSE(lIni->ReadBool("Numbers", "BoolOff", true));
    EXPECT_TRUE(lIni->ReadBool("Numbers", "Missing", true));
    const TDateTime lDay = TkzDateTime::EncodeDate(2000, 1, 2);
    const TDateTime lTime = TkzDateTime::EncodeTime(3, 4, 5);
    // Dates use the day.month.year form, and times are checked with a tolerance since they are
    // fractions of a day.
    EXPECT_DOUBLE_EQ(lIni->ReadDate("Numbers", "Date", 0), lDay);
    EXPECT_NEAR(lIni->ReadDateTime("Numbers", "DateTime", 0), lDay + lTime, 1e-9);
    EXPECT_NEAR(lIni->ReadTime("Numbers", "Time", 0), lTime, 1e-9);
    // A value that is not a date yields the default.
    EXPECT_DOUBLE_EQ(lIni->ReadDate("Numbers", "Bad", 3), 3);
}

TEST_F(IniTest, TypedWritesReadBack)
{
    const auto lIni = kzIniFile(FDir.filePath("typed.ini"));
    const TDateTime lMoment = TkzDateTime::EncodeDate(2024, 7, 7) + TkzDateTime::EncodeTime(10, 30, 0);
    lIni->WriteInteger("T", "I", -12);
    lIni->WriteBool("T", "B", true);
    lIni->WriteFloat("T", "F", 2.5);
    lIni->WriteDate("T", "D", lMoment);
    lIni->WriteDateTime("T", "DT", lMoment);
    lIni->WriteTime("T", "Tm", lMoment);
    lIni->WriteString("T", "S", "  padded ");
    // Reads trim spaces and strip quotes, so these two values only come back unchanged if the
    // writer protects them.
    lIni->WriteString("T", "Q", "\"quoted\"");
    QBuffer lIn;
    lIn.setData(QByteArray("\x00\x01\xFEZ", 4));
    lIn.open(QIODevice::ReadOnly);
    lIni->WriteBinaryStream("T", "Bin", &lIn);
    const QByteArray lText = read(FDir.filePath("typed.ini"));
    // Floats are written with a comma, as the reader expects.
    EXPECT_TRUE(lText.contains("F=2,5")) << lText.toStdString();
    EXPECT_TRUE(lText.contains("B=1"));
    EXPECT_TRUE(lText.contains("D=07.07.2024"));
    EXPECT_TRUE(lText.contains("Tm=10:30:00"));
    // Binary data is written as two uppercase hex digits per byte.
    EXPECT_TRUE(lText.contains("Bin=0001FE5A"));

    // A second object reads the written file and must give every value back.
    const auto lOther = kzIniFile(FDir.filePath("typed.ini"));
    EXPECT_EQ(lOther->ReadInteger("T", "I", 0), -12);
    EXPECT_TRUE(lOther->ReadBool("T", "B", false));
    EXPECT_DOUBLE_EQ(lOther->ReadFloat("T", "F", 0), 2.5);
    EXPECT_DOUBLE_EQ(lOther->ReadDate("T", "D", 0), TkzDateTime::EncodeDate(2024, 7, 7));
    EXPECT_NEAR(lOther->ReadDateTime("T", "DT", 0), lMoment, 1e-6);
    EXPECT_NEAR(lOther->ReadTime("T", "Tm", 0), TkzDateTime::EncodeTime(10, 30, 0), 1e-9);
    EXPECT_EQ(lOther->ReadString("T", "S", ""), "  padded ");
    EXPECT_EQ(lOther->ReadString("T", "Q", ""), "\"quoted\"");
    QBuffer lOut;
    lOut.open(QIODevice::WriteOnly);
    // The read gives back the number of bytes written to the stream.
    EXPECT_EQ(lOther->ReadBinaryStream("T", "Bin", &lOut), 4);
    EXPECT_EQ(lOut.data(), QByteArray("\x00\x01\xFEZ", 4));
    // A value with a line break cannot be stored on one line and raises EkzException.
    EXPECT_THROW(lOther->WriteString("T", "S", "two\nlines"), EkzException);
}

TEST_F(IniTest, KeyArrays)
{
    const auto lIni = kzIniFile(write("prog.ini", kWindowsFixture));
    // Keys are tried in list order and the first present one wins, even when a later key exists
    // too.
    EXPECT_EQ(lIni->ReadString("Pq7SoapSettings", QStringList{"X", "B"}, "D"), "beta");
    EXPECT_EQ(lIni->ReadString("Pq7SoapSettings", QStringList{"A", "B"}, "D"), "alpha");
    EXPECT_EQ(lIni->ReadString("Pq7SoapSettings", QStringList{"X", "Y"}, "D"), "D");
    EXPECT_EQ(lIni->ReadInteger("Pq7SoapSettings", QStringList{"X", "IntB"}), 7);
    // The integer form falls back to 0 when no key is found.
    EXPECT_EQ(lIni->ReadInteger("Pq7SoapSettings", QStringList{"X", "Y"}), 0);
}

TEST_F(IniTest, LocalIPChoosesFirstMatchingFile)
{
    // [LocalIP] maps parts of the machine's address to a suffix that picks another file,
    // prog_<suffix>.ini. Both keys match the override here, and the first key wins.
    const QString lMain = write("prog.ini", "[LocalIP]\r\n10.20.=lab\r\n10.20.30=other\r\n[Settings]\r\nWho=main\r\n");
    write("prog_other.ini", "[Settings]\r\nWho=other\r\n");
    {
        // The first match's file is missing: the file as given, the second key is not tried.
        TkzIniFile lIni(lMain);
        EXPECT_EQ(lIni.ReadString("Settings", "Who", ""), "main");
        // The suffix is still reported when its file is missing.
        EXPECT_EQ(lIni.LocalIPSuffix(), "lab");
    }
    write("prog_lab.ini", "[Settings]\r\nWho=lab\r\n");
    TkzIniFile lIni(lMain);
    EXPECT_EQ(lIni.ReadString("Settings", "Who", ""), "lab");
    // Once prog_lab.ini exists, reads go to it, and FileInUse names it.
    EXPECT_EQ(QFileInfo(lIni.FileInUse()).fileName(), "prog_lab.ini");
    EXPECT_EQ(lIni.LocalIPSuffix(), "lab"); // from the file named at construction
    // No address: nothing matches.
    TkzSystem::SetIPAddressOverride("");
    // An empty address matches no entry, so the file as given is read.
    EXPECT_EQ(kzIniFile(lMain)->ReadString("Settings", "Who", ""), "main");
    // A fragment anywhere in the address matches.
    TkzSystem::SetIPAddressOverride("192.168.10.20.7");
    // The fragment may stand anywhere in the address, not only at its start.
    EXPECT_EQ(kzIniFile(lMain)->ReadString("Settings", "Who", ""), "lab");
}

TEST_F(IniTest, LocalSuffixRedirectsWholeSections)
{
    // Here [local] maps the end of the address to a suffix that applies to section names inside
    // the same file.
    const QString lFile = write("prog.ini", "[local]\r\n.40=lab\r\n"
                                            "[Settings]\r\nCodeSiteIP=plain\r\nOnlyPlain=1\r\n"
                                            "[Settings_lab]\r\nCodeSiteIP=lab\r\n"
                                            "[Other]\r\nKey=plain\r\n");
    TkzIniFile lIni(lFile);
    // Settings is read from Settings_lab because that section exists; Other has no suffixed copy
    // and is read as it stands.
    EXPECT_EQ(lIni.ReadString("Settings", "CodeSiteIP", ""), "lab");
    // Redirection takes the whole section: a key found only in the plain section is not found, and
    // there is no fallback to it.
    EXPECT_EQ(lIni.ReadString("Settings", "OnlyPlain", "default"), "default");
    EXPECT_FALSE(lIni.ValueExists("Settings", "OnlyPlain"));
    EXPECT_EQ(lIni.ReadString("Other", "Key", ""), "plain");
    EXPECT_TRUE(lIni.SectionExists("Settings"));
    QStringList lValues;
    lIni.ReadSectionValues("Settings", lValues);
    // Unlike ReadString, ReadSectionValues lists the plain section's lines.
    EXPECT_EQ(lValues, (QStringList{"CodeSiteIP=plain", "OnlyPlain=1"}));
    lIni.WriteString("Settings", "New", "x");
    // Writes go to the suffixed section.
    EXPECT_EQ(kzIniFile(lFile)->ReadString("Settings_lab", "New", ""), "x");
    // DeleteKey and EraseSection act on the section name as given. Obj() reads the file without
    // redirection, which shows that the plain key is gone and the suffixed section remains.
    lIni.DeleteKey("Settings", "OnlyPlain"); // as given, not suffixed
    EXPECT_FALSE(lIni.Obj()->ValueExists("Settings", "OnlyPlain"));
    EXPECT_TRUE(lIni.Obj()->ValueExists("Settings_lab", "CodeSiteIP"));
    lIni.EraseSection("Settings");
    // After the plain section is erased, SectionExists reports it missing even though Settings_lab
    // is still there.
    EXPECT_FALSE(lIni.SectionExists("Settings"));
    EXPECT_TRUE(lIni.SectionExists("Settings_lab"));
    // Another machine reads the plain sections.
    TkzSystem::SetIPAddressOverride("10.20.30.41");
    EXPECT_EQ(kzIniFile(lFile)->ReadString("Settings_lab", "CodeSiteIP", ""), "lab");
    EXPECT_EQ(kzIniFile(lFile)->ReadString("Other", "Key", ""), "plain");
}

TEST_F(IniTest, WriteChangesOnlyTheChangedLine)
{
    const QString lFile = write("prog.ini", kWindowsFixture);
    const QString lBefore = write("before.ini", kWindowsFixture);
    kzIniFile(lFile)->WriteString("Settings", "CodeSiteIP", "10.0.0.6");
    int lExit = -1;
    const QString lDiff = zt::test::runProgram("diff", {lBefore, lFile}, &lExit);
    // diff exits with 1 when the files differ.
    EXPECT_EQ(lExit, 1);
    // Only the third line changes, and the rewritten line drops the spaces around "=".
    EXPECT_EQ(lDiff, "3c3\n< CodeSiteIP = 10.0.0.5 \r\n---\n> CodeSiteIP = 10.0.0.6\r\n");
    // Encoding and line ends of every other line stay as Windows wrote them.
    const QByteArray lAfter = read(lFile);
    EXPECT_TRUE(lAfter.contains("Name=\"  M\xFCller  \"\r\n"));
    // The Windows-1252 bytes of the untouched line and the number of CR LF ends stay as they were.
    EXPECT_EQ(lAfter.count("\r\n"), kWindowsFixture.count("\r\n"));
    // Writing the same value again leaves the file alone.
    kzIniFile(lFile)->WriteString("Settings", "CodeSiteIP", "10.0.0.6");
    // Writing an unchanged value leaves the file byte for byte the same.
    EXPECT_EQ(read(lFile), lAfter);
}

TEST_F(IniTest, NewKeysSectionsAndFiles)
{
    const QString lFile = write("prog.ini", kWindowsFixture);
    const auto lIni = kzIniFile(lFile);
    lIni->WriteString("Settings", "Added", "1");
    lIni->WriteString("Brand New", "K", QString::fromUtf8("Grüße"));
    const QByteArray lText = read(lFile);
    // A new key goes right after the last key of its section, before the blank line that follows
    // it.
    EXPECT_TRUE(lText.contains("Empty=\r\nAdded=1\r\n\r\n[Numbers]")) << lText.toStdString();
    // A new section is added at the end of the file, and its text is written in Windows-1252.
    EXPECT_TRUE(lText.endsWith("IntB=7\r\n[Brand New]\r\nK=Gr\xFC\xDF""e\r\n"));
    EXPECT_EQ(kzIniFile(lFile)->ReadString("brand new", "k", ""), QString::fromUtf8("Grüße"));
    // A character Windows-1252 lacks switches the file to UTF-8 and keeps every character.
    lIni->WriteString("Brand New", "K", QString::fromUtf8("Łódź"));
    // After the switch to UTF-8, the old Windows-1252 text must still read correctly, as must the
    // new characters.
    EXPECT_EQ(kzIniFile(lFile)->ReadString("Settings", "Name", ""), QString::fromUtf8("  Müller  "));
    EXPECT_EQ(kzIniFile(lFile)->ReadString("Brand New", "K", ""), QString::fromUtf8("Łódź"));

    const QString lNew = FDir.filePath("sub.ini");
    EXPECT_FALSE(kzIniFile(lNew)->SectionExists("S"));
    kzIniFile(lNew)->WriteString("S", "Password", "secret");
    // A newly made file must not be readable by group or others, nor writable by others, since it
    // may hold a password.
    EXPECT_EQ(QFileInfo(lNew).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    // A new file gets exactly the section header and the key line, with CR LF ends.
    EXPECT_EQ(read(lNew), "[S]\r\nPassword=secret\r\n");

    lIni->DeleteKey("Numbers", "Bad");
    lIni->EraseSection("Pq7SoapSettings");
    const QByteArray lLeft = read(lFile);
    EXPECT_FALSE(lLeft.contains("Bad=4x"));
    EXPECT_FALSE(lLeft.contains("alpha"));
    EXPECT_TRUE(lLeft.contains("[Brand New]"));
    // Writing into a missing directory raises EkzException.
    EXPECT_THROW(kzIniFile(FDir.filePath("missing/dir/x.ini"))->WriteString("S", "K", "V"), EkzException);
}

TEST_F(IniTest, ObjectsSeeEachOthersAndOutsideWrites)
{
    const QString lFile = write("prog.ini", "[S]\r\nK=1\r\n");
    const auto lA = kzIniFile(lFile);
    const auto lB = kzIniFile(lFile);
    // Both handles share the same parsed object, so a write through one is seen by the other at
    // once.
    EXPECT_EQ(lA->Obj(), lB->Obj()); // one parsed copy per file
    lA->WriteString("S", "K", "2");
    EXPECT_EQ(lB->ReadString("S", "K", ""), "2");
    write("prog.ini", "[S]\r\nK=outside\r\n");
    // A change written to the file from outside is picked up on the next read.
    EXPECT_EQ(lA->ReadString("S", "K", ""), "outside");
}

TEST_F(IniTest, ReadUniConnection)
{
    const QString lFile = write("prog.ini", "[Db]\r\nProvider=MySQL\r\nDatabase=campus\r\nServer=db.local\r\n"
                                            "Username=app\r\nPassword=s3cret\r\n"
                                            "[Lite]\r\nProvider=SQLite\r\nDatabase=/tmp/z.db\r\n"
                                            "[Empty]\r\n");
    const auto lIni = kzIniFile(lFile);
    // The outcome depends on both the section's Provider and the third argument. Here, with the
    // third argument differing from MySQL, the provider and database are read but the server
    // fields stay empty and the port stays 0.
    auto lConn = lIni->ReadUniConnection("Db", TkzConnection::Create(), "SQLite");
    EXPECT_EQ(lConn->ProviderName, "MySQL");
    EXPECT_EQ(lConn->Database, "campus");
    EXPECT_TRUE(lConn->Server.isEmpty());
    EXPECT_EQ(lConn->Port, 0);

    lConn = lIni->ReadUniConnection("Db", TkzConnection::Create(), "MySQL");
    EXPECT_EQ(lConn->Server, "db.local");
    // When the third argument matches the provider, the server fields are read; the port falls
    // back to 3306 and LoginPrompt ends up false.
    EXPECT_EQ(lConn->Port, 3306);
    EXPECT_EQ(lConn->Username, "app");
    EXPECT_EQ(lConn->Password, "s3cret");
    EXPECT_FALSE(lConn->LoginPrompt);

    lConn = TkzConnection::Create();
    lConn->LoginPrompt = true;
    // The section's provider decides the provider name. The server fields get their defaults, and
    // the LoginPrompt set before the call is reset to false.
    lIni->ReadUniConnection("Lite", lConn, "MySQL");
    EXPECT_EQ(lConn->ProviderName, "SQLite");
    EXPECT_EQ(lConn->Server, "127.0.0.1");
    EXPECT_EQ(lConn->Port, 0);
    EXPECT_EQ(lConn->Username, "root");
    EXPECT_EQ(lConn->Password, "");
    EXPECT_FALSE(lConn->LoginPrompt);

    lConn = lIni->ReadUniConnection("Empty", TkzConnection::Create(), "MySQL");
    // An empty section takes the provider from the third argument, with port 3306.
    EXPECT_EQ(lConn->ProviderName, "MySQL");
    EXPECT_EQ(lConn->Port, 3306);
}

TEST_F(IniTest, TreeListFieldsAndSubSections)
{
    const QString lFile = write("prog.ini", "[Tree]\r\nCaption=title\r\n"
                                            "[Tree.A]\r\n[Tree.A.X]\r\n[tree.B]\r\n[Treeless]\r\n"
                                            "[Settings]\r\nresultvar=ok\r\n");
    const auto lIni = kzIniFile(lFile);
    TkzTreeListFieldnames lFields;
    lFields.sql = "select 1";
    // Only caption is in the section. The other names get their defaults, and sql keeps the value
    // set before the call.
    lIni->ReadTreeListFields("Tree", lFields);
    EXPECT_EQ(lFields.caption, "title");
    EXPECT_EQ(lFields.id, "id");
    EXPECT_EQ(lFields.db_Parentid, "db_parentid");
    EXPECT_EQ(lFields.seq, "seq");
    EXPECT_EQ(lFields.sql, "select 1");
    lFields.nodetype = "kind";
    lIni->WriteTreeListFields("Copy", lFields);
    TkzTreeListFieldnames lBack;
    kzIniFile(lFile)->ReadTreeListFields("Copy", lBack);
    EXPECT_EQ(lBack.nodetype, "kind");
    EXPECT_EQ(lBack.caption, "title");
    // sql does not come back through the written section.
    EXPECT_TRUE(lBack.sql.isEmpty());

    QStringList lList;
    lIni->ReadSections("Tree", lList);
    // Only sections named "Tree." plus more match, in any case; Tree itself and Treeless do not.
    EXPECT_EQ(lList, (QStringList{"Tree.A", "Tree.A.X", "tree.B"}));
    lIni->ReadSubSections("Tree", lList);
    // Sub-section names lose the prefix, and deeper ones are left out unless the third argument is
    // true.
    EXPECT_EQ(lList, (QStringList{"A", "B"}));
    lIni->ReadSubSections("Tree", lList, true);
    EXPECT_EQ(lList, (QStringList{"A", "A.X", "B"}));
    QStringList lCommands{"keep"};
    // The result is read from Settings/resultvar, and the list passed in stays as it was.
    EXPECT_EQ(lIni->ReadCmdSet(lCommands), "ok");
    EXPECT_EQ(lCommands, QStringList{"keep"});
}

TEST_F(IniTest, ProgramSettingsFile)
{
    TkzPath::SetProgramDirForTests(FDir.path(), "Zentrive");
    write("Zentrive.ini", "[Settings]\r\nLastModuleID=12\r\n");
    // Without a path, the program directory and program name set for tests pick the file.
    EXPECT_EQ(kzIniFile()->ReadInteger("Settings", "LastModuleID", 0), 12);
    // Resets the program directory so later tests do not use this temporary one.
    TkzPath::SetProgramDirForTests(QString());
}

TEST_F(IniTest, PasswordsNeverReachTheLog)
{
    QStringList lLines;
    // Collects every log line during the two reads below.
    TkzLog::SetTestSink([&](const QString &mLine) { lLines << mLine; });
    const QString lMain = write("prog.ini", "[LocalIP]\r\n10.20=lab\r\n");
    write("prog_lab.ini", "[Db]\r\nProvider=MySQL\r\nPort=33o6\r\nPassword=Xy7-geheim\r\n");
    auto lConn = kzIniFile(lMain)->ReadUniConnection("Db", TkzConnection::Create(), "MySQL");
    kzIniFile(lMain)->ReadSection("Db");
    TkzLog::SetTestSink(nullptr);
    EXPECT_EQ(lConn->Password, "Xy7-geheim");
    // The malformed port yields 3306, and the warning must name the key.
    EXPECT_EQ(lConn->Port, 3306); // malformed: the default, with a warning
    const QString lAll = lLines.join("\n");
    EXPECT_TRUE(lAll.contains("prog_lab.ini")) << lAll.toStdString(); // the file in use is logged
    EXPECT_TRUE(lAll.contains("Port")) << lAll.toStdString();
    EXPECT_TRUE(lAll.contains("vor Section"));
    // No logged line may contain the password's value, while the file in use and the section text
    // are logged.
    EXPECT_FALSE(lAll.contains("geheim"));
}
