#include "Common/system/kzsystem.h"

#include "Common/log/kzlog.h"
#include "Common/system/kzutils.h"
#include "tests/Common/base/kzqtprint.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSysInfo>
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>
#include <cstring>
#include <memory>

using namespace kz;

namespace {

TEST(System, GuidTextIsBracedUpperCase)
{
    const QString a = TkzSystem::CreateGUIDStr(), b = TkzSystem::CreateGUIDStr();
    EXPECT_EQ(a.size(), 38);
    EXPECT_TRUE(QRegularExpression("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$").match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, b);
    EXPECT_FALSE(TkzSystem::CreateGUID().isNull());
}

TEST(System, UserAndComputer)
{
    const passwd *pw = getpwuid(geteuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(TkzSystem::Username(2), QString::fromLocal8Bit(pw->pw_name));
    EXPECT_FALSE(TkzSystem::Username(3).isEmpty());
    EXPECT_EQ(TkzSystem::Username(1), "");
    QString domain = "stale", user;
    TkzSystem::Username(domain, user);
    EXPECT_EQ(domain, "");
    EXPECT_EQ(user, QString::fromLocal8Bit(pw->pw_name));
    EXPECT_EQ(TkzSystem::Computername(), QSysInfo::machineHostName());
}

TEST(System, IPAddressIsNotLoopbackAndCanBeOverridden)
{
    const QString ip = TkzSystem::IPAddress();
    if (!ip.isEmpty()) {
        QHostAddress a(ip);
        EXPECT_EQ(a.protocol(), QAbstractSocket::IPv4Protocol);
        EXPECT_FALSE(a.isLoopback());
    }
    TkzSystem::SetIPAddressOverride("10.1.2.3");
    EXPECT_EQ(TkzSystem::IPAddress(), "10.1.2.3");
    TkzSystem::ClearIPAddressOverride();
    EXPECT_EQ(TkzSystem::IPAddress(), ip);
}

TEST(System, NestedHourglassGuardsCount)
{
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    auto outer = TkzSystem::HourglassCursorWhileInMethod();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    auto inner = TkzSystem::HourglassCursorWhileInMethod();
    EXPECT_EQ(TkzSystem::HourglassDepth(), 2);
    inner.reset();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    outer.reset();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(TkzSystem::HourglassDepth(), 0);
}

TEST(System, ProcessMemoryIs64BitAndGrows)
{
    const quint64 before = TkzSystem::CurrentProcessMemory();
    EXPECT_GT(before, 0u);
    const size_t size = 64u << 20;
    std::unique_ptr<char[]> block(new char[size]);
    std::memset(block.get(), 1, size);
    const quint64 after = TkzSystem::CurrentProcessMemory();
    EXPECT_GE(after, before + (32u << 20));
    EXPECT_EQ(block[size - 1], 1);
}

TEST(System, MemoryOfAppSendsNineCounters)
{
    QStringList lines;
    TkzLog::SetTestSink([&](const QString &l) { lines << l; });
    EXPECT_EQ(TkzSystem::MemoryOfApp(), 1);
    TkzLog::SetTestSink({});
    ASSERT_EQ(lines.size(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(lines[i].contains(QString("\"title\":\"%1\"").arg(i + 1))) << lines[i].toStdString();
}

TEST(System, ModifierKeysOffscreen)
{
    EXPECT_FALSE(TkzSystem::CtrlDown());
    EXPECT_FALSE(TkzSystem::ShiftDown());
    EXPECT_FALSE(TkzSystem::AltDown());
    // Offscreen there is no screen content to read; the call still answers.
    (void)TkzSystem::ColorOfPixel(0, 0);
}

TEST(Utils, FormatInt)
{
    struct { qint64 v; QString text; } cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1.000"}, {1234567, "1.234.567"}, {-1234, "-1.234"},
        {Q_INT64_C(-9223372036854775807), "-9.223.372.036.854.775.807"}};
    for (const auto &c : cases)
        EXPECT_EQ(TkzUtils::FormatInt(c.v), c.text);
}

TEST(Utils, EnumNames)
{
    EXPECT_EQ(TkzUtils::EnumName(Qt::WaitCursor), "WaitCursor");
    EXPECT_EQ(TkzUtils::EnumValue<Qt::CursorShape>("WaitCursor"), int(Qt::WaitCursor));
    EXPECT_EQ(TkzUtils::EnumValue<Qt::CursorShape>("NoSuchCursor"), -1);
    EXPECT_EQ(TkzUtils::EnumName(QMetaEnum::fromType<Qt::CursorShape>(), 9999), "");
    EXPECT_TRUE(TkzUtils::CharInSet(';', ",;"));
    EXPECT_FALSE(TkzUtils::CharInSet('x', ",;"));
}

} // namespace
