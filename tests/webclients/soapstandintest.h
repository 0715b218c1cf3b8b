// A test on the campus SOAP stand-in (tests/peers/campussoap/campussoap.py): the peer's
// settings, a plain HTTP transport for the stand-in's control paths, and the requests it saw.
#pragma once

#include "webclients/soap/pq7transport.h"

#include "tests/support/testsupport.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <memory>

namespace zt::test {

class TSoapStandinTest : public ::testing::Test
{
protected:
    // mPeer: the fixture's name (its <peer>.env); mMissing: the failure text when it is not running.
    TSoapStandinTest(const char *mPeer, const char *mMissing) : FPeer(mPeer), FMissing(mMissing) {}

    // Reads the settings and resets the stand-in (fatal failures: derived SetUps call it
    // through ASSERT_NO_FATAL_FAILURE).
    void SetUp() override
    {
        FEnv = peerEnv(QString::fromLatin1(FPeer));
        ASSERT_FALSE(FEnv.value(QStringLiteral("URL")).isEmpty()) << FMissing;
        FControl = kzweb::pq7::Pq7NewHttpTransport({});
        Control("/__reset");
    }

    QString Url() const { return FEnv.value(QStringLiteral("URL")); }

    void Control(const char *mPath, const QByteArray &mBody = "{}")
    {
        const kzweb::pq7::TPq7HttpReply r =
            FControl->Send({"POST", Url() + mPath, {{"Content-Type", "application/json"}}, mBody});
        ASSERT_EQ(r.Status, 200) << mPath;
    }
    // The next call of mOp fails as mMode says (mExtra: more JSON members, each with a leading comma).
    void Inject(const char *mOp, const char *mMode, const QByteArray &mExtra = {})
    {
        Control("/__inject", QByteArray("{\"op\":\"") + mOp + "\",\"mode\":\"" + mMode + "\",\"count\":1" + mExtra + "}");
    }
    // The requests the stand-in received since the last reset.
    QJsonArray Requests()
    {
        const kzweb::pq7::TPq7HttpReply r = FControl->Send({"GET", Url() + "/__requests", {}, {}});
        return QJsonDocument::fromJson(r.Body).array();
    }
    QJsonArray Posts()
    {
        QJsonArray lPosts;
        for (const QJsonValue &v : Requests())
            if (v[QStringLiteral("method")].toString() == QStringLiteral("POST"))
                lPosts.append(v);
        return lPosts;
    }

    // The attributes ("name=value", sorted, no namespace declarations) of the first element
    // named mElement in mXml.
    static QStringList AttributesOf(const QString &mXml, const QString &mElement)
    {
        QXmlStreamReader lIn(mXml);
        while (!lIn.atEnd()) {
            lIn.readNext();
            if (lIn.isStartElement() && lIn.name() == mElement) {
                QStringList lAll;
                for (const QXmlStreamAttribute &a : lIn.attributes())
                    if (a.prefix().isEmpty() && a.name() != u"xmlns")
                        lAll << a.name().toString() + "=" + a.value().toString();
                lAll.sort();
                return lAll;
            }
        }
        return {};
    }

    QMap<QString, QString> FEnv;
    std::unique_ptr<kzweb::pq7::IPq7HttpTransport> FControl;

private:
    const char *FPeer;
    const char *FMissing;
};

} // namespace zt::test
