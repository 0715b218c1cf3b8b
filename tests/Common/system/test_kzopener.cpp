#include "Common/system/kzopener.h"

#include "Common/log/kzlog.h"
#include "Common/system/kzsystem.h"
#include "tests/Common/base/kzqtprint.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kz;

namespace {

TEST(Opener, OnlyAllowedSchemes)
{
    struct { QString url; bool allowed; } cases[] = {
        {"http://a.example/x", true}, {"HTTPS://a.example", true}, {"file:///tmp/a.pdf", true},
        {"mailto:someone@example.org", true}, {"ftp://a.example", false}, {"javascript:alert(1)", false},
        {"data:text/html,x", false}, {"smb://host/share", false}, {"", false}};
    TkzOpenerRecorder rec;
    for (const auto &c : cases) {
        EXPECT_EQ(TkzOpener::IsAllowed(QUrl(c.url)), c.allowed) << c.url.toStdString();
        EXPECT_EQ(TkzOpener::OpenUrl(c.url), c.allowed) << c.url.toStdString();
    }
    EXPECT_EQ(rec.Urls().size(), 4);
    EXPECT_EQ(rec.Urls()[0].toString(), "http://a.example/x");
}

TEST(Opener, WebUrlsOnlyHttpAndHttpsAfterParsing)
{
    struct { QString url; bool opened; } cases[] = {
        {"https://a.example/doku.php?id=x#a#b", true}, {"HTTP://a.example", true}, {"file:///etc/passwd", false},
        {"mailto:someone@example.org", false}, {"ftp://a.example", false}, {"javascript:alert(1)//", false},
        {"https:///no-host", false}, {"a.example/x", false}, {"", false}};
    TkzOpenerRecorder rec;
    QStringList lMessages;
    TkzOpener::SetMessageSink([&](const QString &m) { lMessages << m; });
    for (const auto &c : cases)
        EXPECT_EQ(TkzOpener::OpenWebUrl(c.url, "Nein: %1"), c.opened) << c.url.toStdString();
    TkzOpener::SetMessageSink({});
    ASSERT_EQ(rec.Urls().size(), 2);
    EXPECT_EQ(rec.Urls()[0].toString(), "https://a.example/doku.php?id=x#a#b");
    ASSERT_EQ(lMessages.size(), 7);
    EXPECT_EQ(lMessages[0], "Nein: file:///etc/passwd");

    // Without a message of its own, and never with the user's password.
    lMessages.clear();
    TkzOpener::SetMessageSink([&](const QString &m) { lMessages << m; });
    TkzLogCapture lLog;
    EXPECT_FALSE(TkzOpener::OpenWebUrl("ftp://anna:Geheim99@files.example/pub"));
    TkzOpener::SetMessageSink({});
    ASSERT_EQ(lMessages.size(), 1);
    EXPECT_EQ(lMessages[0], QString::fromUtf8("Die Adresse \"ftp://files.example/pub\" wird nicht geöffnet: nur "
                                              "http- und https-Adressen sind erlaubt."));
    EXPECT_FALSE(lLog.Lines().isEmpty());
    EXPECT_FALSE(lLog.Contains("Geheim99"));
}

TEST(Opener, PathsBecomeFileUrls)
{
    QTemporaryDir dir;
    TkzOpenerRecorder rec;
    EXPECT_TRUE(TkzOpener::OpenUrl(dir.filePath("bericht 1.pdf")));
    ASSERT_EQ(rec.Urls().size(), 1);
    EXPECT_EQ(rec.Urls()[0], QUrl::fromLocalFile(dir.filePath("bericht 1.pdf")));
}

TEST(Opener, OpenAppUrlsAndDocumentsGoToTheOpener)
{
    QTemporaryDir dir;
    const QString doc = dir.filePath("a.txt");
    QFile f(doc);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    TkzOpenerRecorder rec;
    EXPECT_TRUE(TkzSystem::OpenApp("https://campus.example/page?id=7", ""));
    EXPECT_TRUE(TkzSystem::OpenApp(doc, ""));
    EXPECT_FALSE(TkzSystem::OpenApp("javascript:alert(1)", ""));
    EXPECT_FALSE(TkzSystem::OpenApp(dir.filePath("no-such-program"), ""));
    ASSERT_EQ(rec.Urls().size(), 2);
    EXPECT_EQ(rec.Urls()[1], QUrl::fromLocalFile(doc));
}

TEST(Opener, ProgramsStartWithoutShell)
{
    QTemporaryDir dir;
    const QString script = dir.filePath("record.sh");
    const QString out = dir.filePath("args.txt");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QString("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n").arg(out).toUtf8());
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString pwned = dir.filePath("pwned");
    TkzOpenerRecorder rec;
    ASSERT_TRUE(TkzSystem::OpenApp(script, QString("a \"b c\" x;touch %1 $(touch %1)").arg(pwned)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(out).size() > 0; }, 5000));
    QTest::qWait(100);
    QFile r(out);
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    const QStringList args = QString::fromUtf8(r.readAll()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(args, (QStringList{"a", "b c", "x;touch", pwned, "$(touch", pwned + ")"}));
    EXPECT_FALSE(QFileInfo::exists(pwned));
    EXPECT_TRUE(rec.Urls().isEmpty());
    QFile::remove(out);
    ASSERT_TRUE(TkzSystem::OpenApp(script, "%s-%d", {"q", 5}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(out).size() > 0; }, 5000));
    QTest::qWait(100);
    QFile r2(out);
    ASSERT_TRUE(r2.open(QIODevice::ReadOnly));
    EXPECT_EQ(r2.readAll(), QByteArray("q-5\n"));
    EXPECT_TRUE(TkzSystem::ExecuteHidden(script, "z"));
}

} // namespace
