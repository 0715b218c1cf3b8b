// CA files of MySQL connections are checked like module libraries: the whole real path walked
// from "/", links resolved on the way, every folder, link and the file itself of this account or
// root and not writable by group or others; libmariadb gets the real path that was checked.
#include "Common/base/kzexception.h"
#include "Common/dbconn/kzconnection.h"
#include "Common/system/kzfilemode.h"
#include "tests/support/mysqlstandin.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kz;

namespace {

const uint cOtherAccount = 65534;

// A tree below a temporary folder (in root's sticky /tmp): FRoot/safe/ca.pem, a copy of the
// stand-in's CA when it runs. Owners change for real when the test runs as root (the user id
// only: as root every file has group 0, so a check of the group would not notice); otherwise
// through the owner seam of the walk.
class CAFileTree
{
public:
    CAFileTree()
    {
        FRoot = QDir(FDir.path()).canonicalPath();
        QDir().mkpath(FRoot + "/safe");
        kzSetOwnerHookForTests([this](const QString &mPath, uint mOwner) {
            if (FForeign.contains(mPath))
                return cOtherAccount;
            if (FSeemRoot.contains(mPath))
                return 0u;
            return mOwner;
        });
    }
    ~CAFileTree()
    {
        kzSetOwnerHookForTests({});
        // Qt cannot name what it cannot carry as text: the names that are no UTF-8 go first.
        for (const QByteArray &lRaw : std::as_const(FRaw)) {
            struct stat lStat {};
            if (::lstat(lRaw.constData(), &lStat) == 0)
                S_ISDIR(lStat.st_mode) ? ::rmdir(lRaw.constData()) : ::unlink(lRaw.constData());
        }
        // Writable for the owner again, so that the temporary folder can be removed.
        for (const QString &lFolder : FChanged)
            ::chmod(QFile::encodeName(lFolder).constData(), 0700);
    }
    QString path(const QString &mRelative) const { return FRoot + "/" + mRelative; }
    // A CA file at mRelative (folders made as needed, 0755), a copy of mFrom or a PEM-like text.
    void caFile(const QString &mRelative, const QString &mFrom = QString())
    {
        const QString lFile = path(mRelative);
        QDir().mkpath(QFileInfo(lFile).absolutePath());
        // Folders as a usual umask makes them, whatever this one is.
        for (QString lFolder = QFileInfo(lFile).absolutePath(); lFolder != FRoot; lFolder = QFileInfo(lFolder).absolutePath())
            ::chmod(QFile::encodeName(lFolder).constData(), 0755);
        if (mFrom.isEmpty()) {
            QFile f(lFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----\n");
        } else {
            ASSERT_TRUE(zt::test::copyFile(mFrom, lFile));
        }
        chmodPath(mRelative, 0644);
    }
    void folder(const QString &mRelative, mode_t mMode)
    {
        ASSERT_TRUE(QDir().mkpath(path(mRelative)));
        chmodPath(mRelative, mMode);
    }
    void chmodPath(const QString &mRelative, mode_t mMode)
    {
        ASSERT_EQ(::chmod(QFile::encodeName(path(mRelative)).constData(), mMode), 0) << mRelative.toStdString();
        if (QFileInfo(path(mRelative)).isDir())
            FChanged.prepend(path(mRelative));
    }
    void link(const QString &mRelative, const QString &mTarget)
    {
        ASSERT_EQ(::symlink(QFile::encodeName(mTarget).constData(), QFile::encodeName(path(mRelative)).constData()), 0)
            << mRelative.toStdString();
    }
    // Paths as bytes below the tree, for names that are no UTF-8.
    QByteArray rawPath(const QByteArray &mRelative) const { return QFile::encodeName(FRoot) + '/' + mRelative; }
    void rawFolder(const QByteArray &mRelative)
    {
        ASSERT_EQ(::mkdir(rawPath(mRelative).constData(), 0755), 0) << mRelative.toStdString();
        FRaw.prepend(rawPath(mRelative));
    }
    // A CA file (0644), a copy of mFrom or a PEM-like text.
    void rawFile(const QByteArray &mRelative, const QString &mFrom = QString())
    {
        QByteArray lContent("-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----\n");
        if (!mFrom.isEmpty()) {
            QFile lFrom(mFrom);
            ASSERT_TRUE(lFrom.open(QIODevice::ReadOnly));
            lContent = lFrom.readAll();
        }
        const int lFd = ::open(rawPath(mRelative).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(lFd, 0) << mRelative.toStdString();
        FRaw.prepend(rawPath(mRelative));
        EXPECT_EQ(::write(lFd, lContent.constData(), size_t(lContent.size())), ssize_t(lContent.size()));
        ::close(lFd);
    }
    void rawLink(const QByteArray &mRelative, const QByteArray &mTarget)
    {
        ASSERT_EQ(::symlink(mTarget.constData(), rawPath(mRelative).constData()), 0) << mRelative.toStdString();
        FRaw.prepend(rawPath(mRelative));
    }
    void giveToOtherAccount(const QString &mRelative)
    {
        if (::geteuid() == 0)
            ASSERT_EQ(::lchown(QFile::encodeName(path(mRelative)).constData(), cOtherAccount, gid_t(-1)), 0);
        else
            FForeign.insert(path(mRelative));
    }
    void giveToRoot(const QString &mRelative)
    {
        if (::geteuid() != 0)
            FSeemRoot.insert(path(mRelative));
    }

    QTemporaryDir FDir;
    QString FRoot;
    QSet<QString> FForeign, FSeemRoot;
    QStringList FChanged;
    QList<QByteArray> FRaw;
};

struct WalkCase
{
    const char *Name;
    std::function<void(CAFileTree &)> Shape;
    const char *Given;   // the CA file as named, below the tree
    const char *Real;    // the real path handed on; "" when refused
    const char *Culprit; // what the refusal names, below the tree
    const char *Refusal; // "Der Ordner", "Die Datei", ... with the reason: "%1" is the culprit
};

class CAFileWalk : public ::testing::TestWithParam<WalkCase>
{
};

} // namespace

TEST_P(CAFileWalk, EveryFolderLinkAndTheFileItselfFromTheRootDown)
{
    const WalkCase &c = GetParam();
    CAFileTree lTree;
    lTree.caFile("safe/ca.pem");
    c.Shape(lTree);
    QString lRefusal = QStringLiteral("(unchanged)");
    const QString lReal = kzTrustedFilePath(lTree.path(QString::fromUtf8(c.Given)), &lRefusal);
    if (*c.Real) {
        EXPECT_EQ(lReal, lTree.path(QString::fromUtf8(c.Real)));
        EXPECT_EQ(lRefusal, QString());
        return;
    }
    EXPECT_EQ(lReal, QString());
    EXPECT_EQ(lRefusal, QString::fromUtf8(c.Refusal).arg(lTree.path(QString::fromUtf8(c.Culprit))));
}

INSTANTIATE_TEST_SUITE_P(
    Common, CAFileWalk,
    ::testing::Values(
        WalkCase{"private", [](CAFileTree &) {}, "safe/ca.pem", "safe/ca.pem", "", ""},
        WalkCase{"file_of_another_account", [](CAFileTree &t) { t.giveToOtherAccount("safe/ca.pem"); }, "safe/ca.pem", "",
                 "safe/ca.pem", "Die Datei „%1“ gehört einem anderen Konto"},
        WalkCase{"folder_of_another_account", [](CAFileTree &t) { t.giveToOtherAccount("safe"); }, "safe/ca.pem", "",
                 "safe", "Der Ordner „%1“ gehört einem anderen Konto"},
        WalkCase{"file_writable_by_group", [](CAFileTree &t) { t.chmodPath("safe/ca.pem", 0664); }, "safe/ca.pem", "",
                 "safe/ca.pem", "Die Datei „%1“ ist für Gruppe oder andere beschreibbar"},
        // Others could rename sub and put a folder of theirs in its place.
        WalkCase{"folder_others_may_write_two_levels_up",
                 [](CAFileTree &t) {
                     t.caFile("gp777/sub/deeper/ca.pem");
                     t.chmodPath("gp777", 0777);
                 },
                 "gp777/sub/deeper/ca.pem", "", "gp777", "Der Ordner „%1“ ist für Gruppe oder andere beschreibbar"},
        WalkCase{"folder_the_group_may_write_above",
                 [](CAFileTree &t) {
                     t.caFile("gp775/sub/ca.pem");
                     t.chmodPath("gp775", 0775);
                 },
                 "gp775/sub/ca.pem", "", "gp775", "Der Ordner „%1“ ist für Gruppe oder andere beschreibbar"},
        WalkCase{"writable_folder_reached_through_a_link",
                 [](CAFileTree &t) {
                     t.caFile("gp777/sub/ca.pem");
                     t.chmodPath("gp777", 0777);
                     t.link("way", "gp777");
                 },
                 "way/sub/ca.pem", "", "gp777", "Der Ordner „%1“ ist für Gruppe oder andere beschreibbar"},
        // The link itself could be swapped, wherever it leads.
        WalkCase{"link_inside_a_folder_others_may_write",
                 [](CAFileTree &t) {
                     t.folder("gp777", 0777);
                     t.link("gp777/link", "../safe");
                 },
                 "gp777/link/ca.pem", "", "gp777", "Der Ordner „%1“ ist für Gruppe oder andere beschreibbar"},
        WalkCase{"link_of_another_account",
                 [](CAFileTree &t) {
                     t.link("way", "safe");
                     t.giveToOtherAccount("way");
                 },
                 "way/ca.pem", "", "way", "Der symbolische Verweis „%1“ gehört einem anderen Konto"},
        WalkCase{"linked_folder", [](CAFileTree &t) { t.link("way", "safe"); }, "way/ca.pem", "safe/ca.pem", "", ""},
        WalkCase{"linked_file", [](CAFileTree &t) { t.link("campus.pem", "safe/ca.pem"); }, "campus.pem", "safe/ca.pem", "",
                 ""},
        WalkCase{"link_going_up",
                 [](CAFileTree &t) {
                     t.folder("safe/sub", 0755);
                     t.link("safe/sub/up", "../../safe");
                 },
                 "safe/sub/up/ca.pem", "safe/ca.pem", "", ""},
        // Like /tmp: others may add entries there, but not replace ours.
        WalkCase{"sticky_folder_of_root_above",
                 [](CAFileTree &t) {
                     t.caFile("sticky/sub/ca.pem");
                     t.giveToRoot("sticky");
                     t.chmodPath("sticky", 01777);
                 },
                 "sticky/sub/ca.pem", "sticky/sub/ca.pem", "", ""},
        WalkCase{"in_a_sticky_folder_of_root",
                 [](CAFileTree &t) {
                     t.caFile("sticky/ca.pem");
                     t.giveToRoot("sticky");
                     t.chmodPath("sticky", 01777);
                 },
                 "sticky/ca.pem", "", "sticky", "Der Ordner „%1“ ist für Gruppe oder andere beschreibbar"},
        WalkCase{"link_loop", [](CAFileTree &t) { t.link("loop", "loop"); }, "loop/ca.pem", "", "loop",
                 "Der symbolische Verweis „%1“ führt über zu viele symbolische Verweise"},
        WalkCase{"folder_in_place_of_the_file", [](CAFileTree &t) { t.folder("safe/dir.pem", 0755); }, "safe/dir.pem", "",
                 "safe/dir.pem", "„%1“ ist keine Datei"},
        WalkCase{"missing", [](CAFileTree &) {}, "safe/none.pem", "", "safe/none.pem", "„%1“ fehlt"},
        // Names that are no UTF-8 would come back as another path (U+FFFD for each byte): a twin
        // of that name, here beside, must never be what is handed on.
        WalkCase{"folder_named_in_no_utf8_through_a_link",
                 [](CAFileTree &t) {
                     t.rawFolder("ca\xff");
                     t.rawFile("ca\xff/ca.pem");
                     t.caFile("ca\uFFFD/ca.pem");
                     t.rawLink("campus.pem", t.rawPath("ca\xff/ca.pem"));
                 },
                 "campus.pem", "", "ca\\xFF", "Der Ordner „%1“ hat einen Namen, der kein gültiges UTF-8 ist"},
        WalkCase{"file_named_in_no_utf8_through_a_link",
                 [](CAFileTree &t) {
                     t.rawFile("safe/ca\xfe\xff.pem");
                     t.caFile("safe/ca\uFFFD\uFFFD.pem");
                     t.rawLink("campus.pem", "safe/ca\xfe\xff.pem");
                 },
                 "campus.pem", "", "safe/ca\\xFE\\xFF.pem", "Die Datei „%1“ hat einen Namen, der kein gültiges UTF-8 ist"},
        WalkCase{"link_named_in_no_utf8_on_the_way",
                 [](CAFileTree &t) {
                     t.rawLink("l\xc3", "safe");
                     t.rawLink("campus.pem", "l\xc3/ca.pem");
                 },
                 "campus.pem", "", "l\\xC3", "Der symbolische Verweis „%1“ hat einen Namen, der kein gültiges UTF-8 ist"},
        WalkCase{"missing_name_in_no_utf8", [](CAFileTree &t) { t.rawLink("campus.pem", "nä\xff/ca.pem"); }, "campus.pem",
                 "", "nä\\xFF", "„%1“ fehlt"},
        // U+FFFD itself is a name like any other.
        WalkCase{"folder_named_with_the_replacement_character", [](CAFileTree &t) { t.caFile("ca\uFFFD/ca.pem"); },
                 "ca\uFFFD/ca.pem", "ca\uFFFD/ca.pem", "", ""}),
    [](const ::testing::TestParamInfo<WalkCase> &mInfo) { return std::string(mInfo.param.Name); });

TEST(CAFileWalkOfText, ANameWithoutItsOwnBytesANullAndAWorkingFolderNamedInNoUtf8AreRefused)
{
    CAFileTree lTree;
    lTree.caFile("safe/ca.pem");
    QString lRefusal;
    // A lone surrogate has no UTF-8 form; U+0000 would end the name in a C string.
    const QString lSurrogate = lTree.path("safe/ca") + QChar(0xD800) + QStringLiteral(".pem");
    EXPECT_EQ(kzTrustedFilePath(lSurrogate, &lRefusal), QString());
    EXPECT_EQ(lRefusal, QStringLiteral("„%1“ hat einen Namen, der kein gültiges UTF-8 ist").arg(lSurrogate));
    const QString lNull = lTree.path("safe/ca.pem") + QChar(0) + QStringLiteral("x");
    EXPECT_EQ(kzTrustedFilePath(lNull, &lRefusal), QString());
    EXPECT_EQ(lRefusal, QStringLiteral("„%1“ enthält ein Nullzeichen").arg(lNull));

    // A relative name from a working folder whose name is no UTF-8, with a twin of its text.
    lTree.rawFolder("ca\xff");
    lTree.rawFile("ca\xff/ca.pem");
    lTree.caFile("ca\uFFFD/ca.pem");
    const QByteArray lBefore = QFile::encodeName(QDir::currentPath());
    ASSERT_EQ(::chdir(lTree.rawPath("ca\xff").constData()), 0);
    const QString lReal = kzTrustedFilePath(QStringLiteral("ca.pem"), &lRefusal);
    ASSERT_EQ(::chdir(lBefore.constData()), 0);
    EXPECT_EQ(lReal, QString());
    EXPECT_EQ(lRefusal, QStringLiteral("Der Ordner „%1“ hat einen Namen, der kein gültiges UTF-8 ist").arg(lTree.path("ca\\xFF")));
}

namespace {

class CAFileLogin : public zt::test::TMySQLStandinTest
{
protected:
    TkzConnectionPtr connection(const QString &mUser, const QString &mCAFile) const
    {
        TkzConnectionPtr c = TkzConnection::Create();
        c->ProviderName = QStringLiteral("MySQL");
        c->Server = remoteName();
        c->Port = port("TLS");
        c->Database = QStringLiteral("zt");
        c->Username = mUser;
        c->Password = QStringLiteral("Geheim-%1").arg(mUser);
        c->CAFile = mCAFile;
        return c;
    }
    // A name of this machine that reaches the stand-in and is not loopback by its text.
    QString remoteName() const { return FEnv.value(QStringLiteral("REMOTE_NAME")); }
};

} // namespace

TEST_F(CAFileLogin, ACAFileNamedThroughALinkedFolderIsHandedOnByTheRealPathThatWasChecked)
{
    CAFileTree lTree;
    lTree.caFile("safe/ca.pem", FEnv.value(QStringLiteral("CA_FILE")));
    lTree.link("linked", "safe");
    const QString lGiven = lTree.path("linked/ca.pem");
    const QString lOptions = TkzConnection::MySQLHostOptions(QStringLiteral("db.example.org"), lGiven);
    EXPECT_TRUE(lOptions.contains(QStringLiteral("ssl-ca={%1};").arg(lTree.path("safe/ca.pem")))) << lOptions.toStdString();
    EXPECT_FALSE(lOptions.contains(QStringLiteral("linked"))) << lOptions.toStdString();

    if (remoteName().isEmpty())
        GTEST_SKIP() << "no name of this machine resolves to a loopback address";
    // libmariadb reads that file and checks the server's certificate against it.
    TkzConnectionPtr c = connection(QStringLiteral("qt_ca_linked"), lGiven);
    EXPECT_NO_THROW(c->Connect());
    EXPECT_TRUE(c->Connected());
    const QList<zt::test::TStandinPacket> lSent = packetsOf(QStringLiteral("qt_ca_linked"));
    EXPECT_TRUE(hasStage(lSent, "login"));
    for (const zt::test::TStandinPacket &p : lSent) {
        if (p.Stage != QLatin1String("ssl-request")) {
            EXPECT_TRUE(p.Tls) << p.Stage.toStdString();
        }
    }
}

TEST_F(CAFileLogin, ACAFileOthersCouldChangeIsRefusedBeforeAnythingIsSent)
{
    if (remoteName().isEmpty())
        GTEST_SKIP() << "no name of this machine resolves to a loopback address";
    const QString lCA = FEnv.value(QStringLiteral("CA_FILE"));
    const struct
    {
        const char *user;
        std::function<void(CAFileTree &)> shape;
        const char *given, *refusal, *culprit;
    } lCases[] = {
        {"qt_ca_foreign", [](CAFileTree &t) { t.giveToOtherAccount("safe/ca.pem"); }, "safe/ca.pem",
         "Die Datei „%1“ gehört einem anderen Konto", "safe/ca.pem"},
        {"qt_ca_deep_gp777",
         [](CAFileTree &t) {
             t.folder("gp777/sub", 0755);
             ASSERT_TRUE(QFile::rename(t.path("safe/ca.pem"), t.path("gp777/sub/ca.pem")));
             t.chmodPath("gp777", 0777);
         },
         "gp777/sub/ca.pem", "Der Ordner „%1“ ist für Gruppe oder andere beschreibbar", "gp777"},
        {"qt_ca_link_to_gp777",
         [](CAFileTree &t) {
             t.folder("gp777/sub", 0755);
             ASSERT_TRUE(QFile::rename(t.path("safe/ca.pem"), t.path("gp777/sub/ca.pem")));
             t.chmodPath("gp777", 0777);
             t.link("way", "gp777/sub");
         },
         "way/ca.pem", "Der Ordner „%1“ ist für Gruppe oder andere beschreibbar", "gp777"},
        {"qt_ca_link_in_gp777",
         [](CAFileTree &t) {
             t.folder("gp777", 0777);
             t.link("gp777/link", "../safe");
         },
         "gp777/link/ca.pem", "Der Ordner „%1“ ist für Gruppe oder andere beschreibbar", "gp777"},
    };
    for (const auto &k : lCases) {
        SCOPED_TRACE(k.user);
        CAFileTree lTree;
        lTree.caFile("safe/ca.pem", lCA);
        k.shape(lTree);
        const QString lGiven = lTree.path(QString::fromUtf8(k.given));
        TkzConnectionPtr c = connection(QString::fromLatin1(k.user), lGiven);
        try {
            c->Connect();
            ADD_FAILURE() << "connected";
        } catch (const EkzException &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Die CA-Datei „%1“ der Datenbankverbindung wird nicht verwendet: %2.")
                                       .arg(lGiven, QString::fromUtf8(k.refusal).arg(lTree.path(QString::fromUtf8(k.culprit)))));
        }
        EXPECT_FALSE(c->Connected());
        EXPECT_TRUE(packetsOf(QString::fromLatin1(k.user)).isEmpty());
        EXPECT_FALSE(received(c->Password.toUtf8()));
    }
}

TEST_F(CAFileLogin, ACAFileBelowAFolderNamedInNoUtf8IsRefusedAndTheTwinOfItsTextNeverUsed)
{
    // The user's own CA (not the stand-in's) below "ca\xff"; beside it a twin "ca\uFFFD" with the
    // CA of the server that answers, as another account could make it below a sticky folder.
    CAFileTree lTree;
    lTree.rawFolder("ca\xff");
    lTree.rawFile("ca\xff/ca.pem");
    lTree.caFile("ca\uFFFD/ca.pem", FEnv.value(QStringLiteral("CA_FILE")));
    lTree.rawLink("campus.pem", lTree.rawPath("ca\xff/ca.pem"));
    const QString lGiven = lTree.path("campus.pem");
    const QString lRefusal = QStringLiteral("Die CA-Datei „%1“ der Datenbankverbindung wird nicht verwendet: Der Ordner "
                                            "„%2“ hat einen Namen, der kein gültiges UTF-8 ist.")
                                 .arg(lGiven, lTree.path("ca\\xFF"));
    // The options of both connection paths (the Qt driver's and gridshipper's dump).
    try {
        const QString lOptions = TkzConnection::MySQLHostOptions(QStringLiteral("db.example.org"), lGiven);
        ADD_FAILURE() << lOptions.toStdString();
    } catch (const EkzException &e) {
        EXPECT_EQ(e.message(), lRefusal);
    }

    if (remoteName().isEmpty())
        GTEST_SKIP() << "no name of this machine resolves to a loopback address";
    // caching_sha2_password would send the password inside the TLS the twin's CA checks. The
    // password is this test's own: other tests beside it send the stand-in's in their logins.
    TkzConnectionPtr c = connection(QStringLiteral("full_ca_not_utf8"), lGiven);
    c->Port = port("SHA2_TLS");
    try {
        c->Connect();
        ADD_FAILURE() << "connected";
    } catch (const EkzException &e) {
        EXPECT_EQ(e.message(), lRefusal);
    }
    EXPECT_FALSE(c->Connected());
    EXPECT_TRUE(packetsOf(QStringLiteral("full_ca_not_utf8")).isEmpty());
    EXPECT_FALSE(received(c->Password.toUtf8()));
}
