// The envelope layer without a peer: request documents, answers (results, empty answers,
// faults, unreadable documents), the WSDL reader and the masked debug copies.
#include "webclients/soap/pq7catalogue.h"
#include "webclients/soap/pq7envelope.h"
#include "webclients/soap/pq7ports.h"
#include "webclients/soaptypes/pq7xml.h"

#include "Common/base/kzexception.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace kzweb::pq7;

namespace {

// Namespace root handed to the writer and to the catalogue helpers. The expected namespaces and
// SOAP actions below are built by appending to it.
const QString cRoot = QStringLiteral("http://pq7.campus.local/soap/");

// Finds a port by name in the static catalogue, then one of its operations, and returns a
// reference into the catalogue's own data.
const TPq7OperationInfo &op(const char *mPort, const char *mOp)
{
    const TPq7PortInfo *lPort = TPq7Catalogue::Find(QString::fromLatin1(mPort));
    EXPECT_NE(lPort, nullptr) << mPort;
    const TPq7OperationInfo *lOp = lPort->Find(QString::fromLatin1(mOp));
    EXPECT_NE(lOp, nullptr) << mOp;
    return *lOp;
}

// Wraps a body fragment in a SOAP 1.1 envelope that declares the SOAP-ENV and xsi prefixes, so
// tests can give the reader whole answers. The xsi prefix is needed for the xsi:nil case.
QByteArray answer(const QByteArray &mInner)
{
    return "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><SOAP-ENV:Body>"
           + mInner + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

} // namespace

// Pins the catalogue's sizes: 23 ports, 193 operations in all, 16 of them flagged Called, and 12
// ports with a factory name. In the cases below, the port without a factory also has an empty
// service and stem.
TEST(Pq7Catalogue, PortsOperationsAndFactories)
{
    const auto &lPorts = TPq7Catalogue::Ports();
    ASSERT_EQ(lPorts.size(), 23u);
    size_t lOps = 0;
    int lCalled = 0;
    int lAddressed = 0;
    for (const TPq7PortInfo &p : lPorts) {
        lOps += p.Operations.size();
        // A port counts as addressed exactly when it has a factory name.
        lAddressed += p.Factory.isEmpty() ? 0 : 1;
        for (const TPq7OperationInfo &o : p.Operations)
            lCalled += o.Called ? 1 : 0;
    }
    EXPECT_EQ(lOps, 193u);
    EXPECT_EQ(lCalled, 16);
    EXPECT_EQ(lAddressed, 12);
    struct Case
    {
        const char *Port, *Segment, *Factory, *Service, *Stem;
        size_t Ops;
    };
    // Each row gives a port's expected URL segment, factory, service, stem and operation count.
    // The segment can differ from the port name: StudentServicePortType maps to profileSemester.
    const Case lCases[] = {
        {"StudentServicePortType", "profileSemester", "GetStudentServicePortType", "StudentService", "profileSemester", 5},
        {"GradeSubjectServicePortType", "gradeSubject", "GetGradeSubjectServicePortType", "GradeSubjectServiceService",
         "gradeSubject", 13},
        {"CorePortType", "core", "GetCorePortType", "CoreService", "core", 3},
        {"ProfilePortType", "profile", "GetProfilePortType", "ProfileService", "profile", 21},
        {"SeminarPortType", "seminar", "", "", "", 10},
    };
    for (const Case &c : lCases) {
        const TPq7PortInfo *p = TPq7Catalogue::Find(QString::fromLatin1(c.Port));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Segment, c.Segment);
        EXPECT_EQ(p->Factory, c.Factory);
        EXPECT_EQ(p->Service, c.Service);
        EXPECT_EQ(p->Stem, c.Stem);
        EXPECT_EQ(p->Operations.size(), c.Ops) << c.Port;
    }
    // Registrations as the catalogue gives them.
    const TPq7OperationInfo &lCreate = op("CompanyServicePortType", "delete_");
    // The operation's C++ name delete_ ends in an underscore, while the name sent on the wire is
    // delete.
    EXPECT_EQ(lCreate.WireName, "delete");
    const TPq7OperationInfo &lSave = op("DataSourcePortType", "saveEntityByDataSource");
    // The first parameter lives in the schema namespace and wraps items named fieldValues. The
    // second has no namespace, so it is written unqualified, as the array test below shows.
    ASSERT_EQ(lSave.Params.size(), 2u);
    EXPECT_EQ(lSave.Params[0].Ns, TPq7ElementNs::Schema);
    EXPECT_EQ(lSave.Params[0].ItemName, "fieldValues");
    EXPECT_EQ(lSave.Params[1].Ns, TPq7ElementNs::None);
    const TPq7OperationInfo &lGroup = op("AccessGroupServicePortType", "createAccessGroup");
    EXPECT_EQ(lGroup.Params[0].Element, "system");
    EXPECT_EQ(op("ProfilePortType", "updateProfilePassword").Result.Element, "message");
    EXPECT_EQ(op("CorePortType", "login").Result.Element, "return");
    // NamespaceOf builds a schema area's namespace from the root, here root + "financial/schema".
    EXPECT_EQ(op("SeminarPortType", "fetchFinancialCurrencyAll").NamespaceOf(TPq7ElementNs::Financial, cRoot),
              cRoot + "financial/schema");
    EXPECT_EQ(op("ProfilePortType", "fetchProfileByProfileIds").Params[0].Ns, TPq7ElementNs::Core);
    // SoapAction is the root, then the port's segment, then "/" and the operation name.
    EXPECT_EQ(op("ProfileAddressPortType", "saveProfileAddress").SoapAction(cRoot), cRoot + "profileAddress/saveProfileAddress");
}

TEST(Pq7Envelope, RequestsEqualTheGoldenFiles)
{
    // Golden request documents are read from the directory named by ZT_PQ7_GOLDEN, and each must
    // match byte for byte.
    const QString lGolden = QString::fromLocal8Bit(qgetenv("ZT_PQ7_GOLDEN"));
    auto golden = [&](const char *mName) {
        QFile f(lGolden + "/" + mName);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << mName;
        return f.readAll();
    };
    {
        const TPq7OperationInfo &lOp = op("CorePortType", "login");
        TPq7RequestWriter lReq(lOp, cRoot);
        // Parameters are written in catalogue order. The password holds an apostrophe and a
        // non-ASCII letter, so the golden file fixes how both are escaped and encoded.
        lReq.Param(lOp.Params[0], QStringLiteral("zt-soap"));
        lReq.Param(lOp.Params[1], QStringLiteral("Geheim'1ä"));
        // Comparing as std::string gives a readable diff in the failure output.
        EXPECT_EQ(lReq.Finish().toStdString(), golden("login.xml").toStdString());
    }
    {
        const TPq7OperationInfo &lOp = op("ProfileAddressPortType", "saveProfileAddress");
        // Only three fields are set, so the golden file pins which of a record's fields reach the
        // document.
        ProfileAddress lAddr;
        lAddr.setId(12);
        lAddr.setZip("12345");
        lAddr.setStatisticDistrictSignature("09162");
        TPq7RequestWriter lReq(lOp, cRoot);
        lReq.Param(lOp.Params[0], &lAddr);
        EXPECT_EQ(lReq.Finish().toStdString(), golden("saveProfileAddress.xml").toStdString());
    }
}

// An array parameter with a schema namespace is wrapped in one element that declares a fresh NS2
// prefix. Its items use the catalogue's item name and carry their data as attributes, and the
// unqualified second parameter follows as plain element text.
TEST(Pq7Envelope, ArrayParametersAreWrappedAndQualified)
{
    const TPq7OperationInfo &lOp = op("DataSourcePortType", "saveEntityByDataSource");
    DataSourceEntity lRow;
    lRow.push_back(std::make_unique<KeyValueData>());
    lRow.back()->setKey("id");
    lRow.back()->setValue("7");
    TPq7RequestWriter lReq(lOp, cRoot);
    lReq.Param(lOp.Params[0], lRow);
    lReq.Param(lOp.Params[1], qint32(3));
    const QByteArray lXml = lReq.Finish();
    EXPECT_TRUE(lXml.contains("<NS2:dataSourceEntity xmlns:NS2=\"http://pq7.campus.local/soap/dataSource/schema\">"
                              "<fieldValues key=\"id\" value=\"7\"/></NS2:dataSourceEntity><dataSourceId>3</dataSourceId>"))
        << lXml.constData();
    const TPq7OperationInfo &lIds = op("ProfilePortType", "fetchProfileByProfileIds");
    TPq7RequestWriter lReq2(lIds, cRoot);
    // 8000000000 does not fit in 32 bits, so this shows long items keep all their digits. Each
    // item is written as an element named array.
    lReq2.Param(lIds.Params[0], ArrayOfLong{1001, 8000000000LL});
    EXPECT_TRUE(lReq2.Finish().contains("<NS2:profileIds xmlns:NS2=\"http://pq7.campus.local/soap/core/schema\">"
                                        "<array>1001</array><array>8000000000</array></NS2:profileIds>"));
}

// The reader matches by local name only, so the prefixes and namespace URIs in these answers do
// not matter. The operation name tells it which response wrapper to expect.
TEST(Pq7Envelope, AnswersAreReadByLocalName)
{
    {
        TPq7ResponseReader lIn(answer("<ns1:loginResponse xmlns:ns1=\"x\"><return>abc</return></ns1:loginResponse>"), "login");
        EXPECT_EQ(lIn.Scalar(), "abc");
        lIn.Finish();
    }
    {
        // Here the record element has the same local name as its wrapper, and its fields come from
        // attributes.
        TPq7ResponseReader lIn(answer("<a:fetchProfileAddressByIdResponse xmlns:a=\"x\"><b:fetchProfileAddressByIdResponse "
                                      "xmlns:b=\"y\" id=\"12\" name=\"Büro\"/></a:fetchProfileAddressByIdResponse>"),
                               "fetchProfileAddressById");
        auto lAddr = lIn.Record<ProfileAddress>();
        ASSERT_NE(lAddr, nullptr);
        EXPECT_EQ(lAddr->id(), 12);
        EXPECT_EQ(lAddr->name_(), "Büro");
    }
    // Three empty answers: a wrapper with no child, a child marked xsi:nil, and a body with
    // nothing in it. Each must give a null record, not an error.
    for (const QByteArray &lEmpty : {QByteArray("<r:fetchProfileAddressByIdResponse xmlns:r=\"x\"/>"),
                                     QByteArray("<r:fetchProfileAddressByIdResponse xmlns:r=\"x\"><p xsi:nil=\"true\"/>"
                                                "</r:fetchProfileAddressByIdResponse>"),
                                     QByteArray()}) {
        TPq7ResponseReader lIn(answer(lEmpty), "fetchProfileAddressById");
        EXPECT_EQ(lIn.Record<ProfileAddress>(), nullptr) << lEmpty.constData();
    }
    // Items inside the array element or directly under the wrapper.
    for (const QByteArray &lItems :
         {QByteArray("<w><fetchProfileAddressByExampleResponse><profileAddress id=\"1\"/><profileAddress id=\"2\"/>"
                     "</fetchProfileAddressByExampleResponse></w>"),
          QByteArray("<w><profileAddress id=\"1\"/><profileAddress id=\"2\"/></w>")}) {
        // Records takes the array element's name. Items are found both inside that element and
        // directly under the wrapper, giving two records either way.
        TPq7ResponseReader lIn(answer(lItems), "fetchProfileAddressByExample");
        auto lAll = lIn.Records<ProfileAddress>("fetchProfileAddressByExampleResponse");
        ASSERT_EQ(lAll.size(), 2u) << lItems.constData();
        EXPECT_EQ(lAll[1]->id(), 2);
    }
    {
        // Each array child of dataSourceFields becomes one row of key-value items. The empty array
        // element yields an empty row instead of being dropped.
        TPq7ResponseReader lIn(answer("<w><dataSourceFields><array><fieldValues key=\"id\" value=\"7\"/>"
                                      "<fieldValues key=\"c_aktiv\" value=\"1\"/></array><array/></dataSourceFields></w>"),
                               "fetchDataSourceRowAll");
        auto lRows = lIn.RecordArrays<KeyValueData>("dataSourceFields");
        ASSERT_EQ(lRows.size(), 2u);
        ASSERT_EQ(lRows[0].size(), 2u);
        EXPECT_EQ(lRows[0][1]->key(), "c_aktiv");
        EXPECT_TRUE(lRows[1].empty());
    }
    {
        TPq7ResponseReader lIn(answer("<w><return>iVBORw0K</return></w>"), "fetchProfilePicture");
        // Bytes reads the return text as base64, and the test expects exactly the six bytes given.
        EXPECT_EQ(lIn.Bytes(), QByteArray("\x89PNG\r\n", 6));
    }
}

// A SOAP Fault raises EPq7SoapFault, with faultstring as its message and faultcode kept. Documents
// that are not readable SOAP raise the plain library exception instead, and its message names the
// operation in German quotation marks.
TEST(Pq7Envelope, FaultsAndUnreadableAnswersRaise)
{
    // The constructor already detects the fault, so FAIL is reached only if nothing is thrown.
    try {
        TPq7ResponseReader lIn(answer("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Client</faultcode>"
                                      "<faultstring>Profil 5 unbekannt</faultstring></SOAP-ENV:Fault>"),
                               "fetchProfileById");
        FAIL() << "no fault raised";
    } catch (const EPq7SoapFault &e) {
        EXPECT_EQ(e.message(), "Profil 5 unbekannt");
        EXPECT_EQ(e.FaultCode(), "SOAP-ENV:Client");
    }
    // Bad inputs: empty bytes, plain text, HTML, a truncated envelope and an undefined entity.
    // None of them may pass, and none may count as a fault.
    for (const QByteArray &lBad : {QByteArray(""), QByteArray("Service Unavailable"), QByteArray("<html><body/></html>"),
                                   QByteArray("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"s\"><SOAP-ENV:Body><w>"),
                                   answer("<w><return>&bogus;</return></w>")}) {
        try {
            TPq7ResponseReader lIn(lBad, "login");
            // Scalar and Finish run too, so a document the constructor accepts is still caught
            // when the error shows only while reading.
            lIn.Scalar();
            lIn.Finish();
            FAIL() << "accepted: " << lBad.constData();
        } catch (const EPq7SoapFault &) {
            FAIL() << "a fault from: " << lBad.constData();
        } catch (const kz::EkzException &e) {
            EXPECT_TRUE(e.message().contains("„login“")) << e.what();
        }
    }
}

// The WSDL holds one service with the right port name but the wrong service name, and the right
// service with a wrong port besides the right one. Parse must take the address only where both
// names match, and it also reports the target namespace.
TEST(Pq7Wsdl, TakesTheAddressOfTheNamedServiceAndPort)
{
    const QByteArray lWsdl = "<definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\" xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" "
                             "targetNamespace=\"http://r/profileSemester/\">"
                             "<service name=\"Other\"><port name=\"StudentServicePortType\"><soap:address location=\"http://evil/\"/></port></service>"
                             "<service name=\"StudentService\"><port name=\"X\"><soap:address location=\"http://x/\"/></port>"
                             "<port name=\"StudentServicePortType\"><soap:address location=\"http://h:1/soap/profileSemester\"/></port>"
                             "</service></definitions>";
    const TPq7WsdlInfo lInfo = TPq7Wsdl::Parse(lWsdl, "StudentService", "StudentServicePortType", "u");
    EXPECT_EQ(lInfo.Address, "http://h:1/soap/profileSemester");
    EXPECT_EQ(lInfo.TargetNamespace, "http://r/profileSemester/");
    // A port missing from the named service, truncated XML and a document that is not a WSDL all
    // throw.
    EXPECT_THROW(TPq7Wsdl::Parse(lWsdl, "StudentService", "Missing", "u"), kz::EkzException);
    EXPECT_THROW(TPq7Wsdl::Parse("<definitions", "S", "P", "u"), kz::EkzException);
    EXPECT_THROW(TPq7Wsdl::Parse("<html/>", "S", "P", "u"), kz::EkzException);
}

// Masking replaces the text of password elements with *** and removes the values of loginTicket
// and password attributes. Other elements, attributes and namespace declarations stay as they
// were.
TEST(Pq7Mask, PasswordsAndLoginTicketsAreMasked)
{
    const QByteArray lLogin = "<?xml version=\"1.0\"?><e><NS1:login xmlns:NS1=\"n\"><username>zt</username>"
                              "<password>Geh&amp;eim</password></NS1:login><p loginTicket=\"T-1\" password=\"x\" id=\"3\"/></e>";
    const QByteArray lMasked = TPq7Mask::Document(lLogin);
    // Checking "Geh" covers the escaped value, which holds &amp; in the middle; any surviving part
    // would fail.
    EXPECT_FALSE(lMasked.contains("Geh")) << lMasked.constData();
    EXPECT_FALSE(lMasked.contains("T-1")) << lMasked.constData();
    EXPECT_TRUE(lMasked.contains("<username>zt</username>")) << lMasked.constData();
    EXPECT_TRUE(lMasked.contains("<password>***</password>")) << lMasked.constData();
    EXPECT_TRUE(lMasked.contains("id=\"3\"")) << lMasked.constData();
    EXPECT_TRUE(lMasked.contains("xmlns:NS1=\"n\"")) << lMasked.constData();
    // Even a document that does not parse must not leak the password text.
    const QByteArray lBroken = TPq7Mask::Document("<password>secret");
    EXPECT_FALSE(lBroken.contains("secret"));
}

// Texts travel unchanged or not at all: characters outside XML 1.0 raise naming the field,
// CR, LF and TAB come back as sent, in attributes and in element text alike.
TEST(Pq7Envelope, TextsTravelUnchangedOrRaiseNamingTheField)
{
    // Two supplementary characters, at the lowest and highest code points, each held as a UTF-16
    // surrogate pair.
    const QString lSurrogatePair = QString::fromUcs4(U"\U00010000\U0010FFFF");
    // Kept texts: mixes of CR, LF and TAB, a lone CR, the edge characters just below and above the
    // surrogate block, U+FFFD and both surrogate pairs, and the five XML special characters.
    const QString lKept[] = {QStringLiteral("Zeile 1\r\nZeile 2\rEnde\n\tx"), QStringLiteral("\r"),
                             QString(QChar(0xD7FF)) + QChar(0xE000) + QChar(0xFFFD) + lSurrogatePair, QStringLiteral("<&>'\"")};
    for (const QString &lText : lKept) {
        // ProfileAddress carries the text in an attribute and ProfileFilter2 in a child element,
        // so both forms go through ToXml and back through FromXml.
        ProfileAddress lAddr;  // attributes
        lAddr.setStreet(lText);
        ProfileAddress lAddrBack;
        TPq7Xml::FromXml(TPq7Xml::ToXml(lAddr, "profileAddress"), lAddrBack);
        EXPECT_EQ(lAddrBack.street(), lText);
        ProfileFilter2 lFilter;  // child elements
        lFilter.setFirstname(lText);
        ProfileFilter2 lFilterBack;
        TPq7Xml::FromXml(TPq7Xml::ToXml(lFilter, "filter"), lFilterBack);
        EXPECT_EQ(lFilterBack.firstname(), lText);
    }
    struct Bad
    {
        QString Text;
        QString Why;
    };
    // Each row holds a text XML 1.0 cannot carry and a part of the expected message. Positions
    // count UTF-16 units from 1: "a\x01b" reports position 2, and "ab" followed by U+FFFE reports
    // position 3.
    const Bad lBad[] = {
        {QStringLiteral("a\x01" "b"), QStringLiteral("an Stelle 2 ein Zeichen, das XML nicht übertragen kann (U+0001)")},
        {QStringLiteral("ab") + QChar(0xFFFE), QStringLiteral("an Stelle 3 ein Zeichen, das XML nicht übertragen kann (U+FFFE)")},
        {QStringLiteral("x") + QChar(0xFFFF), QStringLiteral("(U+FFFF)")},
        {QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"), QStringLiteral("(einzelnes Ersatzzeichen U+D800)")},
        {QString(QChar(0xDC00)) + QChar(0xD800), QStringLiteral("an Stelle 1 ein Zeichen, das XML nicht übertragen kann (einzelnes Ersatzzeichen U+DC00)")},
        {QStringLiteral("ok") + QChar(0xDBFF), QStringLiteral("(einzelnes Ersatzzeichen U+DBFF)")},
        {QString(QChar(0)), QStringLiteral("(U+0000)")},
        {QStringLiteral("\x1f"), QStringLiteral("(U+001F)")},
    };
    for (const Bad &b : lBad) {
        ProfileAddress lAddr;
        lAddr.setZip("1");
        lAddr.setStreet(b.Text);
        try {
            // ToXml must raise, and its message names type and field, such as
            // ProfileAddress.street.
            TPq7Xml::ToXml(lAddr, "profileAddress");
            ADD_FAILURE() << b.Why.toStdString();
        } catch (const kz::EkzException &e) {
            EXPECT_TRUE(e.message().startsWith("Der Wert von „ProfileAddress.street“ enthält")) << e.what();
            EXPECT_TRUE(e.message().contains(b.Why)) << e.what();
        }
        ProfileFilter2 lFilter;
        lFilter.setFirstname(b.Text);
        try {
            TPq7Xml::ToXml(lFilter, "filter");
            ADD_FAILURE() << b.Why.toStdString();
        } catch (const kz::EkzException &e) {
            // For child-element records the type part of the field name is taken from
            // TypeInfo().XmlName.
            EXPECT_TRUE(e.message().contains("„" + lFilter.TypeInfo().XmlName + ".firstname“")) << e.what();
        }
        // A scalar parameter names the operation and its parameter.
        const TPq7OperationInfo &lOp = op("ProfilePortType", "updateProfilePassword");
        TPq7RequestWriter lReq(lOp, cRoot);
        // The first parameter is valid, so the error can only come from the second.
        lReq.Param(lOp.Params[0], qint32(1001));
        try {
            lReq.Param(lOp.Params[1], b.Text);
            ADD_FAILURE() << b.Why.toStdString();
        } catch (const kz::EkzException &e) {
            EXPECT_TRUE(e.message().startsWith("Der Wert von „updateProfilePassword.password“ enthält")) << e.what();
            EXPECT_TRUE(e.message().contains(b.Why)) << e.what();
        }
    }
    // A CR in a scalar parameter reaches the parser as CR.
    const TPq7OperationInfo &lOp = op("ProfilePortType", "updateProfilePassword");
    TPq7RequestWriter lReq(lOp, cRoot);
    lReq.Param(lOp.Params[0], qint32(1001));
    lReq.Param(lOp.Params[1], QStringLiteral("a\rb\r\nc"));
    const QByteArray lBody = lReq.Finish();
    // A CR must go out as the reference &#13;, because XML parsers turn a raw CR or CRLF into LF;
    // a LF stays literal. For example, "a\rb\r\nc" is written as a&#13;b&#13; followed by a LF and
    // c.
    EXPECT_TRUE(lBody.contains("a&#13;b&#13;\nc")) << lBody.toStdString();
}
