// A test on the HTTP stand-in (peer fixture httpstandin): FEnv holds its settings, and the
// test is skipped when the stand-in is not running.
#pragma once

#include "tests/support/testsupport.h"

#include <QMap>
#include <QString>
#include <gtest/gtest.h>

namespace zt::test {

class THttpStandinTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FEnv = peerEnv(QStringLiteral("httpstandin"));
        if (FEnv.value(QStringLiteral("BASE")).isEmpty())
            GTEST_SKIP() << "HTTP stand-in not running";
    }
    // An address on the stand-in's plain listener.
    QString base(const QString &mPath = QString()) const { return FEnv.value(QStringLiteral("BASE")) + mPath; }

    QMap<QString, QString> FEnv;
};

} // namespace zt::test
