// Files with passwords become the owner's only: every group or other bit counts, and the
// warning names the file without reading it.
#include "framework/files/zentriveprivatefile.h"

#include "Common/log/kzlog.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using zentrive::TzentrivePrivateFile;

namespace {

// Read and write for the owner only, the 0600 mode a private file ends up with.
const QFileDevice::Permissions cOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// Qt reports the current user's bits as the User flags; the checks mask them out so only owner,
// group and other bits are compared.
const QFileDevice::Permissions cUserBits = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;

// Each case carries its octal mode as its name. Owner bits only, read-only included, give Private
// and no change; any group or other bit gives Tightened and one warning.
TEST(PrivateFile, GroupOrOtherBitsAreTakenOffWithAWarning)
{
    const struct
    {
        const char *Name;
        QFileDevice::Permissions Mode;
        TzentrivePrivateFile Result;
    } lCases[] = {
        {"0600", cOwnerOnly, TzentrivePrivateFile::Private},
        {"0400", QFileDevice::ReadOwner, TzentrivePrivateFile::Private},
        {"0644", cOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther, TzentrivePrivateFile::Tightened},
        {"0620", cOwnerOnly | QFileDevice::WriteGroup, TzentrivePrivateFile::Tightened},
        {"0601", cOwnerOnly | QFileDevice::ExeOther, TzentrivePrivateFile::Tightened},
        {"0444", QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther,
         TzentrivePrivateFile::Tightened},
    };
    QTemporaryDir lDir;
    for (const auto &c : lCases) {
        const QString lFile = lDir.filePath(QStringLiteral("zentrive-%1.db").arg(QLatin1String(c.Name)));
        {
            QFile f(lFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The file holds a password line, so the log check below can prove its content is
            // never read into the log.
            f.write("password=Geheim-42");
        }
        ASSERT_TRUE(QFile::setPermissions(lFile, c.Mode));
        kz::TkzLogCapture lLog;
        EXPECT_EQ(zentrive::zentriveKeepFilePrivate(lFile), c.Result) << c.Name;
        if (c.Result == TzentrivePrivateFile::Tightened) {
            // The owner's bits stay, all others go.
            EXPECT_EQ(QFile::permissions(lFile) & ~cUserBits, c.Mode & cOwnerOnly) << c.Name;
            // Exactly one line, naming the file and written at warning level.
            ASSERT_EQ(lLog.Lines().size(), 1) << c.Name;
            EXPECT_TRUE(lLog.Lines().first().contains(lFile + QStringLiteral(" war für andere zugänglich"))) << c.Name;
            EXPECT_TRUE(lLog.Lines().first().contains(QStringLiteral("\"warning\""))) << c.Name;
        } else {
            // A private file keeps its mode unchanged and is not logged.
            EXPECT_EQ(QFile::permissions(lFile) & ~cUserBits, c.Mode) << c.Name;
            EXPECT_TRUE(lLog.Lines().isEmpty()) << c.Name;
        }
        EXPECT_FALSE(lLog.Contains(QStringLiteral("Geheim-42")));
    }
    // A missing path and a folder both give Missing and write no log line.
    kz::TkzLogCapture lLog;
    EXPECT_EQ(zentrive::zentriveKeepFilePrivate(lDir.filePath(QStringLiteral("fehlt.db"))),
              TzentrivePrivateFile::Missing);
    EXPECT_EQ(zentrive::zentriveKeepFilePrivate(lDir.path()), TzentrivePrivateFile::Missing);
    EXPECT_TRUE(lLog.Lines().isEmpty());
}

} // namespace
