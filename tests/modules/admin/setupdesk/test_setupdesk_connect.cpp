// "Verbindung testen" of setupdesk in the host, against the MariaDB and sshd peers. With
// ZT_SHOT_DIR set, the window after successful database tests (direct and tunnelled) is saved there.
#include "tests/modules/admin/setupdesk/setupdeskbed.h"
#include "tests/support/controlcharacters.h"
#include "tests/support/sshtestsupport.h"

#include "framework/connection/zentriveconnection.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace zt::test;

namespace {

// Pass phrase for the encrypted copy of keys/zt.key, for the PPK made with makePpk and for every
// SSH row built by sshRowJson, so that each row can open those key files.
const QString cPass = QStringLiteral("Schlüssel-Passwort");

// Connection values of the MariaDB peer as read by peerEnv; the tests use its HOST, PORT,
// DATABASE, USER and PASSWORD keys. An empty map makes TConnectBed::Ok false.
QMap<QString, QString> mariadb() { return peerEnv("mariadb"); }

// Builds the JSON text of a database row with all twelve keys. Desc and provider are always empty
// here, so tests that need a provider, a cafile or no caption parse the text, change the object
// and serialise it again.
QString dbRow(const QString &mAlias, const QString &mCaption, const QString &mType, const QString &mHost,
              const QString &mPort, const QString &mDatabase, const QString &mUser, const QString &mPassword,
              bool mUseSSH = false, const QString &mSSHShort = QString())
{
    const QJsonObject lRow{{"alias", mAlias},       {"caption", mCaption},   {"desc", ""},
                           {"database", mDatabase}, {"host", mHost},         {"username", mUser},
                           {"password", mPassword}, {"port", mPort},         {"usessh", mUseSSH},
                           {"provider", ""},        {"dbtype", mType},       {"sshshort", mSSHShort}};
    // Port and type go in as strings, as the form shows them. A text such as "abc" therefore
    // reaches the store unchanged and can be rejected later.
    return QString::fromUtf8(QJsonDocument(lRow).toJson());
}

// A bed with the peer's client key as keys/zt.key (with a pass phrase) and its known_hosts.
class TConnectBed : public TSetupdeskBed
{
public:
    // Reads both peers and prepares keys/ under the fixture. Tests that need the peers stop at
    // ASSERT_TRUE(Ok); the SQLite test never reads Ok and runs without them.
    TConnectBed()
    {
        Ssh = sshPeer();
        Db = mariadb();
        // The old file is removed first, so the peer's known_hosts becomes the file's only content
        // whatever writeFile does with an existing file.
        QFile::remove(Fixture.File("keys/known_hosts"));
        writeFile(Fixture.File("keys/known_hosts"), readFile(Ssh.knownHosts));
        // Ok is false when the SSH peer is not valid, when the MariaDB map is empty, or when the
        // encrypted key cannot be made. Because of short-circuiting, no key is written when a peer
        // is missing.
        Ok = Ssh.valid() && !Db.isEmpty() && makeEncryptedKey(Ssh.key, Fixture.File("keys/zt.key"), cPass);
    }
    // An SSH row of the peer; returns its id.
    int AddTunnel(const QString &mCaption = QStringLiteral("Peer-Tunnel"), const QString &mKey = QStringLiteral("zt"))
    {
        // The text from sshRowJson is parsed so that caption and desc can be set. mKey is the key
        // name the lookup turns into files; the KeyFileLookupOrder cases show that "ord" is looked
        // for as ord.key, keys/ord.key, ord.ppk and keys/ord.ppk.
        QJsonObject lRow = QJsonDocument::fromJson(sshRowJson("ssh:aws:p7:peer", Ssh.host, Ssh.port, Ssh.user, cPass, mKey).toUtf8()).object();
        lRow["caption"] = mCaption;
        lRow["desc"] = "";
        // Stored with id 0 under the fixed alias ssh:aws:p7:peer, the alias the database rows name
        // in sshshort. toJson writes the indented form with "port": "<n>", and the SQL replace in
        // the tunnel test matches exactly that text.
        return AddSetting(0, "ssh:aws:p7:peer", mCaption, "ssh", QString::fromUtf8(QJsonDocument(lRow).toJson()));
    }
    // Clicks the form's button of that object name. Callers read the status right after, so the
    // whole connection test is expected to finish inside click(). A failing ASSERT_NE returns only
    // from this helper, and the calling test then carries on to its own checks.
    void Test(const char *mButton)
    {
        auto *lButton = Form->findChild<QPushButton *>(QString::fromLatin1(mButton));
        ASSERT_NE(lButton, nullptr);
        lButton->click();
    }
    // Host, port, user, client key and host key files of the SSH peer, used both for the rows and
    // for the expected texts.
    SshPeer Ssh;
    QMap<QString, QString> Db;
    // Stays false until the constructor has found both peers and written the encrypted key.
    bool Ok = false;
};

// Chooses an item of a combo as the user does.
void choose(QComboBox *mCombo, int mIndex)
{
    // setCurrentIndex alone does not emit activated, which Qt emits only for user interaction.
    // Emitting it by hand runs the same handlers a real pick would run.
    mCombo->setCurrentIndex(mIndex);
    emit mCombo->activated(mIndex);
}

// Runs ssh-keygen -lf on the public key and keeps the second space-separated field, the SHA256
// fingerprint. This is computed apart from the form, so it can be compared with the value the
// confirmation question carries.
QString fingerprintOf(const QString &mPublicKeyFile)
{
    // "256 SHA256:... comment (ED25519)"
    return runProgram("ssh-keygen", {"-lf", mPublicKeyFile}).section(' ', 1, 1);
}

} // namespace

// Covers three rows in turn: a good row, whose unsaved edit and derived provider must be stored by
// the test; a row with a type text the list does not know; and a wrong password, whose status must
// clear on its own.
TEST(SetupdeskConnect, DatabaseDirectWrongPasswordAndStatusClearedAfterThreeSeconds)
{
    TConnectBed lBed;
    ASSERT_TRUE(lBed.Ok) << "peers missing";
    const auto &d = lBed.Db;
    // dbRow leaves provider empty, so the "MySQL" expected below must have been written while the
    // row was tested.
    const int lGood = lBed.AddSetting(0, "db:mysql:p7:gut", "MariaDB gut", "db",
                                      dbRow("db:mysql:p7:gut", "MariaDB gut", "1", d["HOST"], d["PORT"], d["DATABASE"],
                                            d["USER"], d["PASSWORD"]));
    // "mysql" matches no entry of the type list, so only the provider field names the driver for
    // this row.
    QJsonObject lOther = QJsonDocument::fromJson(dbRow("db:mysql:p7:fremd", "MariaDB fremd", "mysql", d["HOST"], d["PORT"],
                                                        d["DATABASE"], d["USER"], d["PASSWORD"]).toUtf8()).object();
    lOther["provider"] = "MySQL";
    const int lForeign = lBed.AddSetting(0, "db:mysql:p7:fremd", "MariaDB fremd", "db", QJsonDocument(lOther).toJson());
    lBed.AddSetting(0, "db:mysql:p7:falsch", "MariaDB falsch", "db",
                    dbRow("db:mysql:p7:falsch", "MariaDB falsch", "1", d["HOST"], d["PORT"], d["DATABASE"], d["USER"],
                          "Kennwort-x7q"));
    lBed.Activate();

    ASSERT_TRUE(lBed.ClickNode("MariaDB gut"));
    // The shown row is stored before it is tested.
    lBed.Type("ed_desc", "vor dem Test");
    // ed_desc was only typed, never saved. The desc check below shows that the test click stores
    // the row first.
    lBed.Test("btnTestConnection");
    EXPECT_EQ(lBed.Status(), "successfully connected");
    // 1 is the success image. The failure case below expects 2, and -1 once the status is cleared.
    EXPECT_EQ(lBed.StatusImage(), 1);
    // With ZT_SHOT_DIR set the window is saved as <ZT_SHOT_DIR>/setupdesk-dbtest.png.
    const QByteArray lShots = qgetenv("ZT_SHOT_DIR");
    // The screenshot is taken only when ZT_SHOT_DIR is set and not empty; a failed save of the
    // image fails the test.
    if (!lShots.isEmpty()) {
        EXPECT_TRUE(lBed.Main->grab().save(QString::fromLocal8Bit(lShots) + "/setupdesk-dbtest.png"));
    }
    EXPECT_EQ(DataOf(lBed, lGood).value("desc").toString(), "vor dem Test");
    EXPECT_EQ(DataOf(lBed, lGood).value("provider").toString(), "MySQL");
    // The test leaves the host's registry alone.
    EXPECT_EQ(lBed.Fixture.Registry()->Count(), 1);

    // A row written by other tools with a type the list does not know connects with its provider.
    ASSERT_TRUE(lBed.ClickNode("MariaDB fremd"));
    // Index 0, because "mysql" matches no entry. The dbtype check below requires that testing keep
    // "mysql" instead of writing the combo's entry.
    EXPECT_EQ(lBed.Child<QComboBox>("cbDBType")->currentIndex(), 0);
    lBed.Test("btnTestConnection");
    EXPECT_EQ(lBed.Status(), "successfully connected") << lBed.StatusTip().toStdString();
    EXPECT_EQ(DataOf(lBed, lForeign).value("dbtype").toString(), "mysql");
    EXPECT_EQ(DataOf(lBed, lForeign).value("provider").toString(), "MySQL");

    ASSERT_TRUE(lBed.ClickNode("MariaDB falsch"));
    lBed.Test("btnTestConnection");
    EXPECT_EQ(lBed.Status(), "failed to connect");
    EXPECT_EQ(lBed.StatusImage(), 2);
    // The reason starts with the fixed prefix and includes the server's error. It still must not
    // contain the wrong password.
    EXPECT_TRUE(lBed.StatusTip().startsWith("exception when connecting: ")) << lBed.StatusTip().toStdString();
    EXPECT_FALSE(lBed.StatusTip().contains("Kennwort-x7q")) << "password in the status";
    // qWaitFor spins the event loop, so the timer that clears the status can fire. The 5000 ms
    // limit leaves room over the three seconds in the test's name.
    EXPECT_TRUE(QTest::qWaitFor([&] { return lBed.Status().isEmpty(); }, 5000)) << lBed.Status().toStdString();
    EXPECT_EQ(lBed.StatusImage(), -1);
    EXPECT_EQ(lBed.Unexpected, 0);
}

// Needs no peer, so Ok is never checked. Creates a real SQLite file, then tests it, a port that is
// not a number, a save that is refused and two missing files.
TEST(SetupdeskConnect, SQLiteExistingAndMissingFile)
{
    TConnectBed lBed;
    const QString lThere = lBed.Fixture.File("da.db");
    {
        // Uses its own connection name so the default connection is untouched. The inner block
        // destroys lDb before removeDatabase, which Qt expects of a connection it removes.
        QSqlDatabase lDb = QSqlDatabase::addDatabase("QSQLITE", "make_da");
        lDb.setDatabaseName(lThere);
        ASSERT_TRUE(lDb.open());
        QSqlQuery(lDb).exec("CREATE TABLE t (x INTEGER)");
        lDb.close();
    }
    QSqlDatabase::removeDatabase("make_da");
    // The folder fehlt is never created, so after the test both the file and that folder must
    // still be missing.
    const QString lMissing = lBed.Fixture.File("fehlt/nicht-da.db");
    lBed.AddSetting(0, "db:sqlite:da", "SQLite da", "db", dbRow("db:sqlite:da", "SQLite da", "2", "", "", lThere, "", ""));
    lBed.AddSetting(0, "db:sqlite:fehlt", "SQLite fehlt", "db",
                    dbRow("db:sqlite:fehlt", "SQLite fehlt", "2", "", "", lMissing, "", ""));
    lBed.Activate();

    ASSERT_TRUE(lBed.ClickNode("SQLite da"));
    lBed.Test("btnTestConnection");
    EXPECT_EQ(lBed.Status(), "successfully connected");
    // A port that is no number fails as it does in the host, SQLite included.
    lBed.Type("ed_port", "keine Zahl");
    lBed.Test("btnTestConnection");
    EXPECT_EQ(lBed.Status(), "failed to connect");
    EXPECT_TRUE(lBed.StatusTip().contains("„keine Zahl“ ist kein gültiger ganzzahliger Wert für „port“"))
        << lBed.StatusTip().toStdString();

    // A save that does not happen (the alias is taken and no other is given) tests nothing.
    lBed.Type("ed_alias", "db:sqlite:fehlt");
    // The question raised by the taken alias is answered no, so nothing is saved and the test
    // reports failure. The count stays 1, the original row.
    lBed.Reply(false);
    lBed.Test("btnTestConnection");
    EXPECT_EQ(lBed.Status(), "failed to connect");
    EXPECT_EQ(lBed.Value("SELECT COUNT(*) FROM settings WHERE short = 'db:sqlite:fehlt'"), "1");
    // Discards the typed alias and port, so the next ClickNode starts from the stored rows.
    lBed.Action("bbDBCancel")->trigger();

    ASSERT_TRUE(lBed.ClickNode("SQLite fehlt"));
    lBed.Test("btnTestConnection");
    EXPECT_EQ(lBed.Status(), "failed to connect");
    // Testing a missing database file must create neither the file nor its parent folder.
    EXPECT_FALSE(QFileInfo::exists(lMissing));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(lMissing).absolutePath()));
    const QString lMissingHere = lBed.Fixture.File("nicht-da.db");
    // Second case: the folder exists (the fixture root) and only the file is missing. It still
    // must not appear.
    lBed.Type("ed_database", lMissingHere);
    lBed.Test("btnTestConnection");
    EXPECT_EQ(lBed.Status(), "failed to connect");
    EXPECT_FALSE(QFileInfo::exists(lMissingHere));
    EXPECT_EQ(lBed.Unexpected, 0);
}

// One row names the peer tunnel, and one has usessh true but an empty sshshort. Afterwards the
// stored tunnel's port is broken, to check how the test fails.
TEST(SetupdeskConnect, DatabaseThroughTheTunnelAndWithoutAChosenTunnel)
{
    TConnectBed lBed;
    ASSERT_TRUE(lBed.Ok) << "peers missing";
    const auto &d = lBed.Db;
    lBed.AddTunnel();
    // The database as the SSH server sees it.
    lBed.AddSetting(0, "db:mysql:p7:tunnel", "Über SSH", "db",
                    dbRow("db:mysql:p7:tunnel", "Über SSH", "1", "127.0.0.1", d["PORT"], d["DATABASE"], d["USER"],
                          d["PASSWORD"], true, "ssh:aws:p7:peer"));
    lBed.AddSetting(0, "db:mysql:p7:ohne", "SSH ohne Auswahl", "db",
                    dbRow("db:mysql:p7:ohne", "SSH ohne Auswahl", "1", "127.0.0.1", d["PORT"], d["DATABASE"], d["USER"],
                          d["PASSWORD"], true, ""));
    lBed.Activate();

    ASSERT_TRUE(lBed.ClickNode("Über SSH"));
    // The combo shows the caption of the SSH row whose alias is in sshshort.
    EXPECT_EQ(lBed.Child<QComboBox>("cxComboBox1")->currentText(), "Peer-Tunnel");
    lBed.Test("btnTestConnection");
    EXPECT_EQ(lBed.Status(), "successfully connected") << lBed.StatusTip().toStdString();

    ASSERT_TRUE(lBed.ClickNode("SSH ohne Auswahl"));
    // -1 means no entry is selected, because sshshort is empty. The reason must then name the
    // missing choice.
    EXPECT_EQ(lBed.Child<QComboBox>("cxComboBox1")->currentIndex(), -1);
    lBed.Test("btnTestConnection");
    EXPECT_EQ(lBed.Status(), "failed to connect");
    EXPECT_TRUE(lBed.StatusTip().contains("keine SSH-Verbindung ausgewählt")) << lBed.StatusTip().toStdString();

    // A tunnel that cannot be opened ends in the error status, never in "trying to connect...".
    ASSERT_TRUE(lBed.ClickNode("Über SSH"));
    // Sets the port of every stored SSH row to 1 straight in SQL. The row was clicked before this
    // change, so a failure shows that the tunnel row is read when the test runs, not when the row
    // was shown.
    lBed.Fixture.Exec(QStringLiteral("UPDATE settings SET data = replace(data, '\"port\": \"%1\"', '\"port\": \"1\"') "
                                     "WHERE settingstype = 'ssh'")
                          .arg(lBed.Ssh.port));
    lBed.Test("btnTestConnection");
    EXPECT_EQ(lBed.Status(), "failed to connect");
    // The failure must come out as a connect exception with the usual prefix, not as a pending
    // state.
    EXPECT_TRUE(lBed.StatusTip().startsWith("exception when connecting: ")) << lBed.StatusTip().toStdString();
    EXPECT_EQ(lBed.Unexpected, 0);
}

// The SSH server cannot reach the database (nobody listens on the row's port): the test names
// the SSH server's refusal, as the host does.
TEST(SetupdeskConnect, ADatabaseTheSSHServerCannotReachIsNamed)
{
    TConnectBed lBed;
    ASSERT_TRUE(lBed.Ok) << "peers missing";
    const auto &d = lBed.Db;
    lBed.AddTunnel();
    // Port 1 on the SSH server's loopback, where nothing is expected to listen, so the forwarded
    // connection is refused at the server.
    lBed.AddSetting(0, "db:mysql:p7:fern", "Hinter SSH", "db",
                    dbRow("db:mysql:p7:fern", "Hinter SSH", "1", "127.0.0.1", "1", d["DATABASE"], d["USER"], d["PASSWORD"],
                          true, "ssh:aws:p7:peer"));
    lBed.Activate();
    ASSERT_TRUE(lBed.ClickNode("Hinter SSH"));
    lBed.Test("btnTestConnection");
    EXPECT_EQ(lBed.Status(), "failed to connect");
    const QString lTip = lBed.StatusTip();
    const QString lRefused = QStringLiteral("Der SSH-Server %1:%2 erreicht den Datenbankserver „db:mysql:p7:fern“ (127.0.0.1:1) nicht: ")
                                 .arg(lBed.Ssh.host)
                                 .arg(lBed.Ssh.port);
    EXPECT_TRUE(lTip.contains(lRefused)) << lTip.toStdString();
    EXPECT_TRUE(lTip.contains("Connection refused")) << lTip.toStdString();
    EXPECT_EQ(lBed.Unexpected, 0);
}

TEST(SetupdeskConnect, SSHKnownKeyChangedKeyAndPortThatIsNoNumber)
{
    TConnectBed lBed;
    ASSERT_TRUE(lBed.Ok) << "peers missing";
    // The id is kept to read back the stored port after an unsaved edit.
    const int lID = lBed.AddTunnel();
    lBed.Activate();
    ASSERT_TRUE(lBed.ClickNode("Peer-Tunnel"));
    lBed.Test("btnTestSSHConnection");
    EXPECT_EQ(lBed.Status(), "successfully connected") << lBed.StatusTip().toStdString();
    // The bed already wrote the peer's key into known_hosts, so no question is asked.
    EXPECT_TRUE(lBed.Asked.isEmpty());

    // Unsaved values are tested as shown and not stored.
    lBed.Type("edssh_port", "zweiundzwanzig");
    lBed.Test("btnTestSSHConnection");
    EXPECT_EQ(lBed.Status(), "failed to connect");
    // The error quotes the typed text, which shows that the shown value was tested, not the stored
    // port.
    EXPECT_TRUE(lBed.StatusTip().contains("zweiundzwanzig")) << lBed.StatusTip().toStdString();
    // The stored port is still the peer's, as a string, because testing an SSH row does not save
    // it.
    EXPECT_EQ(DataOf(lBed, lID).value("port").toString(), QString::number(lBed.Ssh.port));
    // Restores the good port, so the next failure can come only from the host key.
    lBed.Type("edssh_port", QString::number(lBed.Ssh.port));

    // Another key recorded for the server: refused, nothing asked, nothing recorded.
    const QString lOther = lBed.Fixture.File("other_host_key");
    // -N "" gives the new key no pass phrase and -q keeps ssh-keygen quiet. Only the public half
    // is used, as a host key the server does not have.
    runProgram("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", lOther});
    // The bracketed [host]:port form is how known_hosts names a server on a non-default port. This
    // line pairs the peer's port with the other key.
    const QByteArray lChanged = QStringLiteral("[127.0.0.1]:%1 %2\n").arg(lBed.Ssh.port).arg(publicKeyOf(lOther)).toUtf8();
    writeFile(lBed.Fixture.File("keys/known_hosts"), lChanged);
    lBed.Test("btnTestSSHConnection");
    EXPECT_EQ(lBed.Status(), "failed to connect");
    EXPECT_TRUE(lBed.StatusTip().contains("stimmt nicht mit dem gespeicherten überein")) << lBed.StatusTip().toStdString();
    EXPECT_TRUE(lBed.Asked.isEmpty());
    // The file must be byte-equal to what was written, so the mismatch neither adds nor replaces a
    // line.
    EXPECT_EQ(readFile(lBed.Fixture.File("keys/known_hosts")), lChanged);
    EXPECT_EQ(lBed.Unexpected, 0);
}

TEST(SetupdeskConnect, UnknownKeyRecordedOnlyAfterConfirmation)
{
    TConnectBed lBed;
    ASSERT_TRUE(lBed.Ok) << "peers missing";
    // Without known_hosts the server's key is unknown, so testing must ask the user.
    QFile::remove(lBed.Fixture.File("keys/known_hosts"));
    lBed.AddTunnel();
    lBed.Activate();
    ASSERT_TRUE(lBed.ClickNode("Peer-Tunnel"));
    const QString lExpected = fingerprintOf(lBed.Ssh.hostKeyPub);
    ASSERT_TRUE(lExpected.startsWith("SHA256:")) << lExpected.toStdString();

    // First answer no: one question, with the fingerprint both as its value and in its text, then
    // failure, and no key written.
    lBed.Reply(false);
    lBed.Test("btnTestSSHConnection");
    ASSERT_EQ(lBed.Asked.size(), 1);
    EXPECT_EQ(lBed.Asked[0].Value, lExpected);
    EXPECT_TRUE(lBed.Asked[0].Text.contains(lExpected));
    EXPECT_EQ(lBed.Status(), "failed to connect");
    // Only whitespace may be in the file, so the refusal records nothing.
    EXPECT_TRUE(readFile(lBed.Fixture.File("keys/known_hosts")).trimmed().isEmpty());

    // Second answer yes: a second question, a successful connect and the key written.
    lBed.Reply(true);
    lBed.Test("btnTestSSHConnection");
    ASSERT_EQ(lBed.Asked.size(), 2);
    EXPECT_EQ(lBed.Status(), "successfully connected") << lBed.StatusTip().toStdString();
    const QByteArray lKnown = readFile(lBed.Fixture.File("keys/known_hosts"));
    // chopped(4) drops the last four characters of hostKeyPub, so "host.pub" becomes "host".
    // publicKeyOf gives "type base64 comment", and field 1 is the base64 key that must now be in
    // the file.
    EXPECT_TRUE(lKnown.contains(publicKeyOf(lBed.Ssh.hostKeyPub.chopped(4)).section(' ', 1, 1).toUtf8()))
        << lKnown.toStdString();
    // The written file must grant neither read nor write rights to others.
    EXPECT_FALSE(QFile::permissions(lBed.Fixture.File("keys/known_hosts")) & (QFileDevice::ReadOther | QFileDevice::WriteOther));

    // Known now: no question.
    lBed.Test("btnTestSSHConnection");
    // Still 2: the recorded key is now found, so there is no third question.
    EXPECT_EQ(lBed.Asked.size(), 2);
    EXPECT_EQ(lBed.Status(), "successfully connected");
    EXPECT_EQ(lBed.Unexpected, 0);
}

TEST(SetupdeskConnect, KeyFileLookupOrder)
{
    TConnectBed lBed;
    ASSERT_TRUE(lBed.Ok) << "peers missing";
    // A key the server does not accept.
    const QString lStranger = lBed.Fixture.File("stranger");
    // A key the server does not accept. Its encrypted copy goes into candidate slots to show that
    // a slot is used even when the key fails.
    runProgram("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", lStranger});
    QString lGoodPpk = lBed.Fixture.File("good.ppk");
    // PPK copy of the peer's client key, with 3 as makePpk's third argument and the same pass
    // phrase.
    ASSERT_TRUE(makePpk(lBed.Ssh.key, lGoodPpk, 3, cPass));
    QString lStrangerKey = lBed.Fixture.File("stranger.enc");
    ASSERT_TRUE(makeEncryptedKey(lStranger, lStrangerKey, cPass));
    // The key name ord makes the lookup try ord.key and ord.ppk in the program folder and the same
    // names under keys/.
    lBed.AddTunnel("Reihenfolge", "ord");
    lBed.Activate();
    ASSERT_TRUE(lBed.ClickNode("Reihenfolge"));

    const QString lGoodKey = lBed.Fixture.File("keys/zt.key");
    struct TCase
    {
        const char *Name;
        QList<QPair<QString, QString>> Files; // target below the program folder, source
        bool Connects;
    };
    // Read together, the cases give the order ord.key, keys/ord.key, ord.ppk, keys/ord.ppk. The
    // first file present is used even if the server rejects it: case two fails although
    // keys/ord.key holds the good key.
    const QList<TCase> lCases{
        {"program .key before keys/.key", {{"ord.key", lGoodKey}, {"keys/ord.key", lStrangerKey}}, true},
        {"program .key is used even when keys/ holds the good one", {{"ord.key", lStrangerKey}, {"keys/ord.key", lGoodKey}}, false},
        {".key before .ppk", {{"keys/ord.key", lStrangerKey}, {"ord.ppk", lGoodPpk}}, false},
        {".ppk without a .key", {{"keys/ord.ppk", lGoodPpk}}, true},
        {"program .ppk before keys/.ppk", {{"ord.ppk", lGoodPpk}, {"keys/ord.ppk", lBed.Fixture.File("missing")}}, true},
        {"no key file", {}, false},
    };
    for (const TCase &c : lCases) {
        SCOPED_TRACE(c.Name);
        // All four candidates are removed each round, so a file left from the previous case cannot
        // decide this one.
        for (const char *lName : {"ord.key", "keys/ord.key", "ord.ppk", "keys/ord.ppk"})
            QFile::remove(lBed.Fixture.File(lName));
        for (const auto &[lTarget, lSource] : c.Files)
            writeFile(lBed.Fixture.File(lTarget), QFileInfo::exists(lSource) ? readFile(lSource) : QByteArray("kein Schlüssel"));
        lBed.Test("btnTestSSHConnection");
        EXPECT_EQ(lBed.Status(), c.Connects ? "successfully connected" : "failed to connect")
            << lBed.StatusTip().toStdString();
    }
    EXPECT_EQ(lBed.Unexpected, 0);
}

// Builds an SSH row and a database row through the form from an empty tree, switches both on, and
// expects a live tunnelled connection in the host's registry.
TEST(SetupdeskConnect, TunnelledCampusConnectionFromNothingToTheHostRegistry)
{
    TConnectBed lBed;
    ASSERT_TRUE(lBed.Ok) << "peers missing";
    // No known_hosts, so the SSH test below must ask about the host key.
    QFile::remove(lBed.Fixture.File("keys/known_hosts"));
    const auto &d = lBed.Db;
    lBed.Activate();

    // The SSH row: typed, tested (its key confirmed), saved, switched on.
    lBed.Reply(true, {}, 1);
    // The alias given when the save asks for one; the registry check below looks for it.
    lBed.Reply(true, "ssh:aws:p7:campus");
    lBed.Action("bbNew")->trigger();
    lBed.Type("edssh_caption", "Campus-Tunnel");
    lBed.Type("edssh_host", lBed.Ssh.host);
    lBed.Type("edssh_port", QString::number(lBed.Ssh.port));
    lBed.Type("edssh_username", lBed.Ssh.user);
    lBed.Type("edssh_password", cPass);
    // The key name zt resolves to keys/zt.key, written by the bed.
    lBed.Type("edssh_privatekeyfile", "zt");
    // Yes to the unknown host key question the test is about to raise.
    lBed.Reply(true);
    lBed.Test("btnTestSSHConnection");
    EXPECT_EQ(lBed.Status(), "successfully connected") << lBed.StatusTip().toStdString();
    lBed.Action("bbSSHSave")->trigger();
    // Switching the row on puts it into the registry under its alias. The assertion prints the
    // fixture's errors if it is missing.
    lBed.Action("bbToggleActiveSetting")->trigger();
    ASSERT_TRUE(lBed.Fixture.Registry()->ContainsKey("ssh:aws:p7:campus")) << lBed.Fixture.Errors().join("; ").toStdString();

    // The database row through it.
    lBed.Reply(true, {}, 0);
    lBed.Reply(true, "db:mysql:p7:campus");
    lBed.Action("bbNew")->trigger();
    lBed.Type("ed_caption", "Campus über SSH");
    // Uses choose instead of setCurrentIndex, so the form's type handlers run as for a user pick.
    choose(lBed.Child<QComboBox>("cbDBType"), 1);
    lBed.Type("ed_host", "127.0.0.1");
    lBed.Type("ed_port", d["PORT"]);
    lBed.Type("ed_database", d["DATABASE"]);
    lBed.Type("ed_username", d["USER"]);
    lBed.Type("ed_password", d["PASSWORD"]);
    // Ticking the box must show the tunnel combo, which must list exactly the one SSH row saved
    // above.
    lBed.Child<QCheckBox>("cxDBCheckBox1")->click();
    EXPECT_TRUE(lBed.Child<QComboBox>("cxComboBox1")->isVisible());
    auto *lCombo = lBed.Child<QComboBox>("cxComboBox1");
    ASSERT_EQ(lCombo->count(), 1);
    choose(lCombo, 0);
    // Testing stores the new row first, which is why its id can be read from the store below.
    lBed.Test("btnTestConnection");
    EXPECT_EQ(lBed.Status(), "successfully connected") << lBed.StatusTip().toStdString();
    const QByteArray lShots = qgetenv("ZT_SHOT_DIR");
    if (!lShots.isEmpty()) {
        EXPECT_TRUE(lBed.Main->grab().save(QString::fromLocal8Bit(lShots) + "/setupdesk-tunnel.png"));
    }
    const int lID = lBed.Value("SELECT id FROM settings WHERE short = 'db:mysql:p7:campus'").toInt();
    // The stored row links to the SSH alias and holds usessh as JSON true, not as a string.
    EXPECT_EQ(DataOf(lBed, lID).value("sshshort").toString(), "ssh:aws:p7:campus");
    EXPECT_EQ(DataOf(lBed, lID).value("usessh"), QJsonValue(true));
    lBed.Action("bbToggleActiveSetting")->trigger();
    // Once the row is switched on, its registry entry must carry both a tunnel and a connected
    // connection.
    zentrive::IzentriveConnectionPtr lHolder = lBed.Fixture.Registry()->Value("db:mysql:p7:campus");
    ASSERT_NE(lHolder, nullptr) << lBed.Fixture.Errors().join("; ").toStdString();
    EXPECT_NE(lHolder->Tunnel(), nullptr);
    ASSERT_NE(lHolder->Connection(), nullptr);
    EXPECT_TRUE(lHolder->Connection()->Connected());
    EXPECT_EQ(lBed.Unexpected, 0);
    EXPECT_TRUE(lBed.Fixture.Errors().isEmpty()) << lBed.Fixture.Errors().join("; ").toStdString();
}


// "Verbindung testen" builds its connection as the host does: what the host refuses, the test
// refuses, and the other way round.
TEST(SetupdeskConnect, TheTestAndTheHostGiveTheSameVerdict)
{
    TConnectBed lBed;
    ASSERT_TRUE(lBed.Ok) << "peers missing";
    // Values of the mysqlstandin peer: one port each for TLS, plain, SHA2 and clear-password
    // behaviour, plus a CA file and a password.
    const QMap<QString, QString> lStandin = peerEnv("mysqlstandin");
    const QString lName = lStandin.value("REMOTE_NAME");
    // Skips instead of failing when no machine name resolves to loopback; the direct cases connect
    // by that name.
    if (lName.isEmpty())
        GTEST_SKIP() << "no name of this machine resolves to a loopback address";
    lBed.AddTunnel();
    // Each case holds the row's values and the verdict that both the form and the host must reach.
    // tip is checked only when connects is false.
    const struct
    {
        const char *caption;
        const char *type;     // "1" MySQL, "3" SQL Server
        QString host;
        QString port;
        bool ca;
        bool tunnel;
        bool connects;
        const char *tip;      // part of the reason shown when it fails
    } lCases[] = {
        {"CA mit TLS", "1", lName, lStandin.value("TLS_PORT"), true, false, true, ""},
        {"CA ohne TLS", "1", lName, lStandin.value("PLAIN_PORT"), true, false, false, "SSL"},
        {"Verfahren verweigert", "1", lName, lStandin.value("SHA2_PORT"), false, false, false, "„caching_sha2_password“"},
        {"Klartext verweigert", "1", "127.0.0.1", lStandin.value("SWITCH_CLEAR_PORT"), false, false, false,
         "„mysql_clear_password“"},
        {"Verfahren im Tunnel", "1", "127.0.0.1", lStandin.value("SHA2_PORT"), false, true, true, ""},
    };
    // Ids 101 to 105 are passed explicitly, so the second loop can count again from 100 and read
    // each row by its id.
    int lID = 100;
    for (const auto &k : lCases) {
        QJsonObject lRow = QJsonDocument::fromJson(dbRow(QString::fromLatin1(k.caption), QString::fromLatin1(k.caption),
                                                         QString::fromLatin1(k.type), k.host, k.port, "zt",
                                                         "fast_setupdesk", lStandin.value("SHA2_PASSWORD"), k.tunnel,
                                                         k.tunnel ? "ssh:aws:p7:peer" : "")
                                                       .toUtf8())
                               .object();
        // provider is set so that the host, reading the stored row, picks the MySQL driver.
        lRow["provider"] = "MySQL";
        // Only CA cases get cafile; the check below expects the other rows to store none.
        if (k.ca)
            lRow["cafile"] = lStandin.value("CA_FILE");
        lBed.AddSetting(++lID, QString::fromLatin1(k.caption), QString::fromLatin1(k.caption), "db",
                        QString::fromUtf8(QJsonDocument(lRow).toJson()));
    }
    lBed.Activate();
    // Host-side SSH connection from the same row text. Its IOHandler carries the tunnelled rows
    // when the host builds them.
    const zentrive::IzentriveConnectionPtr lSSH = zentrive::zentriveConnection()->CreateSSHConnectionByJson(
        sshRowJson("ssh:aws:p7:peer", lBed.Ssh.host, lBed.Ssh.port, lBed.Ssh.user, cPass, "zt"));
    lID = 100;
    for (const auto &k : lCases) {
        SCOPED_TRACE(k.caption);
        ++lID;
        ASSERT_TRUE(lBed.ClickNode(QString::fromLatin1(k.caption)));
        lBed.Test("btnTestConnection");
        EXPECT_EQ(lBed.Status(), k.connects ? "successfully connected" : "failed to connect") << lBed.StatusTip().toStdString();
        if (!k.connects) {
            EXPECT_TRUE(lBed.StatusTip().contains(QString::fromUtf8(k.tip))) << lBed.StatusTip().toStdString();
        }
        // The host with the row as it is stored.
        const QString lStored = lBed.Value(QStringLiteral("SELECT data FROM settings WHERE id = %1").arg(lID));
        // The stored row must keep cafile exactly, and only for CA cases.
        EXPECT_EQ(QJsonDocument::fromJson(lStored.toUtf8()).object().value("cafile").toString(),
                  k.ca ? lStandin.value("CA_FILE") : QString());
        const zentrive::IzentriveConnectionPtr lHost =
            zentrive::zentriveConnection()->CreateUniConnectionByJson(lStored, k.tunnel ? lSSH->IOHandler() : nullptr);
        EXPECT_EQ(lHost->Connected(), k.connects);
    }

    // A clone of a row with a CA file, stored by its first save: the same verdict as its original.
    for (const auto &k : lCases) {
        // Only rows with a CA file are cloned.
        if (!k.ca)
            continue;
        const QString lCopy = QStringLiteral("Kopie von ") + QString::fromLatin1(k.caption);
        SCOPED_TRACE(lCopy.toStdString());
        ASSERT_TRUE(lBed.ClickNode(QString::fromLatin1(k.caption)));
        // Answers the clone's question with the copy's name, which the later lookup by short uses.
        lBed.Reply(true, lCopy);
        lBed.Action("bbCloneSetting")->trigger();
        // Record id 0: the clone is not stored yet, so the test click performs its first save.
        ASSERT_EQ(lBed.Current("recordid").toInt(), 0);
        // The clone still carries the original's alias, so the save asks again and gets the copy's
        // name.
        lBed.Reply(true, lCopy); // the alias is the original's
        lBed.Test("btnTestConnection");
        EXPECT_EQ(lBed.Status(), k.connects ? "successfully connected" : "failed to connect") << lBed.StatusTip().toStdString();
        if (!k.connects) {
            EXPECT_TRUE(lBed.StatusTip().contains(QString::fromUtf8(k.tip))) << lBed.StatusTip().toStdString();
        }
        const QString lStored = lBed.Value(QStringLiteral("SELECT data FROM settings WHERE short = '%1'").arg(lCopy));
        ASSERT_FALSE(lStored.isEmpty()) << "the copy was not stored";
        // The first save of the copy must carry the CA file over.
        EXPECT_EQ(QJsonDocument::fromJson(lStored.toUtf8()).object().value("cafile").toString(), lStandin.value("CA_FILE"));
        const zentrive::IzentriveConnectionPtr lHost = zentrive::zentriveConnection()->CreateUniConnectionByJson(lStored, nullptr);
        EXPECT_EQ(lHost->Connected(), k.connects);
    }

    // A tunnelled row without a port: both forward to the provider's default port.
    for (const auto &[lType, lPort] : {std::pair{"1", 3306}, std::pair{"3", 1433}}) {
        SCOPED_TRACE(lPort);
        // A local listener on that port counts incoming connections. It is invalid when the port
        // cannot be bound.
        zt::test::TConnectionCounter lListener(lPort);
        if (!lListener.Valid()) {
            // ADD_FAILURE records the failure without stopping, and continue moves on to the other
            // type.
            ADD_FAILURE() << "port " << lPort << " is taken here";
            continue;
        }
        const QString lCaption = QStringLiteral("Ohne Port %1").arg(lPort);
        lBed.AddSetting(0, lCaption, lCaption, "db",
                        dbRow(lCaption, lCaption, QString::fromLatin1(lType), "127.0.0.1", "", "zt", "u", "p", true,
                              "ssh:aws:p7:peer"));
        lBed.Activate();
        ASSERT_TRUE(lBed.ClickNode(lCaption));
        lBed.Test("btnTestConnection");
        // The test is expected to fail, yet it must have reached the listener at least once within
        // five seconds.
        EXPECT_EQ(lBed.Status(), "failed to connect");
        ASSERT_TRUE(QTest::qWaitFor([&] { return lListener.Count() >= 1; }, 5000));
        // The count after the form's attempt; the host's own attempt must raise it further.
        const int lByTest = lListener.Count();
        const QString lStored = lBed.Value(QStringLiteral("SELECT data FROM settings WHERE short = '%1'").arg(lCaption));
        const zentrive::IzentriveConnectionPtr lHost =
            zentrive::zentriveConnection()->CreateUniConnectionByJson(lStored, lSSH->IOHandler());
        EXPECT_FALSE(lHost->Connected());
        ASSERT_TRUE(lHost->Tunnel());
        // The tunnel's remote port equals the default although the row gives none.
        EXPECT_EQ(lHost->Tunnel()->RemotePort(), lPort);
        EXPECT_TRUE(QTest::qWaitFor([&] { return lListener.Count() > lByTest; }, 5000));
    }
    EXPECT_EQ(lBed.Unexpected, 0);
}

// The reason in the status tip is a server's text: it is shown as plain text.
TEST(SetupdeskConnect, TheStatusTipShowsPlainText)
{
    TConnectBed lBed;
    ASSERT_TRUE(lBed.Ok) << "peers missing";
    const auto &d = lBed.Db;
    // Markup used as the database name, so the server's error, quoted in the tip, contains it.
    const QString lMarkup = QStringLiteral("<a href=\"http://example.org/\">Link</a>");
    lBed.AddSetting(0, "db:mysql:markup", "Markup", "db",
                    dbRow("db:mysql:markup", "Markup", "1", d["HOST"], d["PORT"], lMarkup, d["USER"], d["PASSWORD"]));
    lBed.Activate();
    ASSERT_TRUE(lBed.ClickNode("Markup"));
    lBed.Test("btnTestConnection");
    EXPECT_EQ(lBed.Status(), "failed to connect");
    ASSERT_TRUE(lBed.StatusTip().contains(lMarkup)) << lBed.StatusTip().toStdString();
    // The status glyph. The tooltip is raised by sending a ToolTip help event straight to it, not
    // by hovering.
    auto *lStatus = lBed.Form->findChild<QWidget *>(QStringLiteral("RzGlyphStatus1"));
    ASSERT_NE(lStatus, nullptr);
    QHelpEvent lEvent(QEvent::ToolTip, QPoint(2, 2), lStatus->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(lStatus, &lEvent);
    // The escaped form must be present and the raw form absent, so the reason is shown as text
    // rather than rendered.
    EXPECT_TRUE(QToolTip::text().contains(lMarkup.toHtmlEscaped())) << QToolTip::text().toStdString();
    EXPECT_FALSE(QToolTip::text().contains(lMarkup)) << QToolTip::text().toStdString();
    // Hides the tip so that it does not carry into later tests.
    QToolTip::hideText();
}

TEST(SetupdeskConnect, RowWithoutCaptionInItsDataKeepsItsCaptionThroughTestAndSave)
{
    TConnectBed lBed;
    ASSERT_TRUE(lBed.Ok) << "peers missing";
    const auto &d = lBed.Db;
    QJsonObject lRow = QJsonDocument::fromJson(dbRow("db:mysql:p7:alt", QString(), "1", d["HOST"], d["PORT"], d["DATABASE"],
                                                     d["USER"], d["PASSWORD"]).toUtf8()).object();
    // The row's data has no caption key; the caption exists only in the settings table's caption
    // column.
    lRow.remove("caption");
    const int lID = lBed.AddSetting(0, "db:mysql:p7:alt", "Alte Verbindung", "db", QJsonDocument(lRow).toJson());
    const QString lCaption = QStringLiteral("SELECT caption FROM settings WHERE id = %1").arg(lID);
    lBed.Activate();

    ASSERT_TRUE(lBed.ClickNode("Alte Verbindung"));
    // The form fills the caption from the table column.
    EXPECT_EQ(lBed.Edit("ed_caption")->text(), "Alte Verbindung");
    lBed.Test("btnTestConnection");
    EXPECT_EQ(lBed.Status(), "successfully connected") << lBed.StatusTip().toStdString();
    // Testing stored the row, and the column must keep its caption while the data gains one.
    EXPECT_EQ(lBed.Value(lCaption), "Alte Verbindung");
    EXPECT_EQ(DataOf(lBed, lID).value("caption").toString(), "Alte Verbindung");

    lBed.Type("ed_desc", "gespeichert");
    // An explicit save must keep the caption and store the new desc.
    lBed.Action("bbDBSave")->trigger();
    EXPECT_EQ(lBed.Value(lCaption), "Alte Verbindung");
    EXPECT_EQ(DataOf(lBed, lID).value("desc").toString(), "gespeichert");
    // The tree still names the row.
    EXPECT_TRUE(lBed.ClickNode("Alte Verbindung")) << lBed.Captions().join(", ").toStdString();
}

// A port text that is not a whole number: "Verbindung testen" shows the host's error for the
// stored row instead of ignoring the text, so it never reports success for a row the host refuses.
TEST(SetupdeskConnect, APortThatIsNoWholeNumberGivesTheHostsError)
{
    TConnectBed lBed;
    ASSERT_TRUE(lBed.Ok) << "peers missing";
    const auto &d = lBed.Db;
    const int lID = lBed.AddSetting(0, "db:mysql:p7:abc", "Port abc", "db",
                                    dbRow("db:mysql:p7:abc", "Port abc", "1", d["HOST"], "abc", d["DATABASE"], d["USER"],
                                          d["PASSWORD"]));
    lBed.Activate();
    ASSERT_TRUE(lBed.ClickNode("Port abc"));
    // Testing must not rewrite the port: the stored text stays "abc" while the provider is filled
    // in.
    lBed.Test("btnTestConnection");
    EXPECT_EQ(lBed.Status(), "failed to connect");
    const QString lStored = lBed.Value(QStringLiteral("SELECT data FROM settings WHERE id = %1").arg(lID));
    const QJsonObject lRow = QJsonDocument::fromJson(lStored.toUtf8()).object();
    EXPECT_EQ(lRow.value("port").toString(), "abc");
    EXPECT_EQ(lRow.value("provider").toString(), "MySQL");
    QString lHostError;
    // Captures the host's own error for the stored row; CreateUniConnectionByJson is expected to
    // throw here.
    try {
        zentrive::zentriveConnection()->CreateUniConnectionByJson(lStored, nullptr);
    } catch (const std::exception &e) {
        lHostError = QString::fromUtf8(e.what());
    }
    ASSERT_FALSE(lHostError.isEmpty()) << "the host took the row";
    EXPECT_TRUE(lHostError.contains("„abc“")) << lHostError.toStdString();
    // The whole tip must equal the prefix plus the host's message, so the form passes the host's
    // text on unchanged.
    EXPECT_EQ(lBed.StatusTip(), "exception when connecting: " + lHostError) << lBed.StatusTip().toStdString();
    EXPECT_EQ(lBed.Unexpected, 0);
}
