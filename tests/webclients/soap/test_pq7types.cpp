// Record types of the campus web service: the tables against the field counts the service
// documents, external names, specified flags, writing and lenient reading, ownership.
#include "webclients/soaptypes/pq7types.h"
#include "webclients/soaptypes/pq7xml.h"

#include "Common/base/kzexception.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace kzweb::pq7;

namespace {

// The attributes of the root element of mXml, in document order ("name=value").
QStringList rootAttributes(const QByteArray &mXml)
{
    QXmlStreamReader lIn(mXml);
    // Moves to the root element; if the text holds no element at all, attributes() is empty and so
    // is the returned list.
    lIn.readNextStartElement();
    QStringList lAll;
    for (const QXmlStreamAttribute &a : lIn.attributes())
        lAll << a.name().toString() + "=" + a.value().toString();
    return lAll;
}

// The names of the child elements of the root element of mXml, in document order.
QStringList rootChildren(const QByteArray &mXml)
{
    QXmlStreamReader lIn(mXml);
    lIn.readNextStartElement();
    QStringList lAll;
    // Returns false once the root's end tag is reached, which ends the loop after the last direct
    // child.
    while (lIn.readNextStartElement()) {
        lAll << lIn.name().toString();
        // Skips the child's whole subtree, so grandchildren are never listed as children of the
        // root.
        lIn.skipCurrentElement();
    }
    return lAll;
}

// A sample wire text of each scalar kind.
QString sampleText(TPq7Kind mKind, int mIndex)
{
    // The index varies the text from field to field. Int gives mIndex*7-3 (index 2 gives "11").
    // Long starts above the 32-bit range. Float always ends in ".25", which a float holds exactly,
    // so its text comes back unchanged. Boolean alternates: odd is "true". String carries XML
    // special characters and umlauts to exercise escaping.
    switch (mKind) {
    case TPq7Kind::Int: return QString::number(mIndex * 7 - 3);
    case TPq7Kind::Long: return QString::number(8000000000LL + mIndex);
    case TPq7Kind::Float: return QStringLiteral("%1.25").arg(mIndex);
    case TPq7Kind::Boolean: return mIndex % 2 ? QStringLiteral("true") : QStringLiteral("false");
    case TPq7Kind::String: return QStringLiteral("Wert %1 <&\"'> Äöü").arg(mIndex);
    // The day is mIndex % 28 + 1, zero-padded to two digits, so index 30 gives "2024-02-03" and no
    // day is ever invalid.
    case TPq7Kind::Date: return QStringLiteral("2024-02-%1").arg(mIndex % 28 + 1, 2, 10, QChar('0'));
    // The seconds are mIndex % 60, padded, so index 61 gives "01". The offset checks that a
    // non-UTC zone survives.
    case TPq7Kind::DateTime: return QStringLiteral("2024-02-29T23:59:%1+05:30").arg(mIndex % 60, 2, 10, QChar('0'));
    case TPq7Kind::Time: return QStringLiteral("07:%1:00").arg(mIndex % 60, 2, 10, QChar('0'));
    // Kinds not listed get an empty text. The round trip below only passes scalar fields.
    default: return {};
    }
}

} // namespace

TEST(Pq7Types, EveryRecordTypeHasTheDocumentedFieldCount)
{
    struct Case
    {
        const char *Type;
        int Fields;
    };
    // The order of this table must match the order of TPq7Types::Records(), because each entry is
    // also compared by position.
    const Case lCases[] = {
        {"Profile", 67},
        {"ProfileBooking", 57},
        {"ProfileSemester", 29},
        {"ProfileAddress", 35},
        {"ProfileAddressGroup", 3},
        {"ProfileAddressType", 3},
        {"ProfileUniversityStatistic", 90},
        {"ProfileFilter2", 9},
        {"ProfileFilter", 9},
        {"ProfileResult", 5},
        {"ProfileAuthenticationResult", 4},
        {"ProfileAuthenticationProfileInfo", 8},
        {"ProfileAuthenticationAccessGroup", 3},
        {"ProfileAuthenticationSite", 3},
        {"AccessGroup", 16},
        {"AccessGroupUser", 2},
        {"ProspectiveInterest", 4},
        {"ProspectiveInterestSite", 3},
        {"ProspectiveInquirySource", 4},
        {"ProspectiveInquiryRoute", 4},
        {"Course", 42},
        {"CourseTicket", 27},
        {"CourseLecture", 23},
        {"CourseLectureParticipant", 7},
        {"ProfileCourseInfoResult", 4},
        {"CourseInfoTicket", 13},
        {"CourseInfoSubject", 3},
        {"CourseInfoLecturer", 4},
        {"Grade", 61},
        {"GradeModule", 10},
        {"GradeModuleVersion", 23},
        {"GradeSubject", 21},
        {"GradeSubjectVersion", 46},
        {"StudyProgram", 59},
        {"Cohort", 18},
        {"Seminar", 20},
        {"SeminarResult", 5},
        {"SeminarFilter2", 6},
        {"SeminarFilter", 6},
        {"SeminarType", 2},
        {"SeminarStatus", 5},
        {"SeminarTag", 3},
        {"SeminarPrice", 3},
        {"SeminarFile", 4},
        {"SeminarScope", 2},
        {"SeminarLocation", 4},
        {"SeminarLecturer", 6},
        {"SeminarLecturerRole", 3},
        {"FinancialCurrency", 6},
        {"KeyValueData", 2},
        {"DataSource", 3},
        {"DataSourceField", 5},
        {"DataSourceSelectBox", 4},
        {"Tag", 3},
        {"TagCategory", 4},
        {"TagProfile", 5},
        {"EntryType", 3},
        {"ContactHistoryEntry", 17},
        {"ContactHistoryFile", 18},
        {"ContactHistoryFileDto", 19},
        {"InfopoolDirectory", 18},
        {"InfopoolFile", 22},
        {"MailingList", 8},
        {"Company", 29},
    };
    // Equal sizes plus a successful lookup for every entry means no record type is missing from,
    // or extra to, the table.
    ASSERT_EQ(TPq7Types::Records().size(), std::size(lCases));
    size_t lIndex = 0;
    for (const Case &c : lCases) {
        const TPq7TypeInfo *lInfo = TPq7Types::Find(QString::fromLatin1(c.Type));
        ASSERT_NE(lInfo, nullptr) << c.Type;
        EXPECT_EQ(int(lInfo->Fields.size()), c.Fields) << c.Type;
        // Checks registration order, not just presence: the entry at lIndex must be the very same
        // info object that Find returned.
        EXPECT_EQ(TPq7Types::Records()[lIndex++], lInfo) << c.Type;
        auto lRec = lInfo->Create();
        // A created record must report the exact info object it was made from, not a copy.
        EXPECT_EQ(&lRec->TypeInfo(), lInfo) << c.Type;
        // A freshly created record already counts every non-optional field as specified. Only
        // optional fields start unassigned.
        EXPECT_EQ(lRec->SpecifiedCount(), int(std::count_if(lInfo->Fields.begin(), lInfo->Fields.end(),
                                                             [](const TPq7FieldInfo &f) { return !f.IsOptional(); })))
            << c.Type;
    }
    // Array types are registered separately from records; 51 of them are expected.
    EXPECT_EQ(TPq7Types::Arrays().size(), 51u);
}

TEST(Pq7Types, TypePairsAndRegistrationNames)
{
    // ProfileFilter is registered with ProfileFilter2 as its base. Its twin keeps its own XmlName
    // but carries "ProfileFilter" as the external name.
    EXPECT_EQ(ProfileFilter::StaticTypeInfo().Base, &ProfileFilter2::StaticTypeInfo());
    EXPECT_EQ(ProfileFilter2::StaticTypeInfo().XmlName, "ProfileFilter2");
    EXPECT_EQ(ProfileFilter2::StaticTypeInfo().ExternalName, "ProfileFilter");
    EXPECT_EQ(SeminarFilter::StaticTypeInfo().Base, &SeminarFilter2::StaticTypeInfo());
    EXPECT_EQ(SeminarFilter2::StaticTypeInfo().ExternalName, "SeminarFilter");
    EXPECT_EQ(ProfileAddress::StaticTypeInfo().Segment, "profileAddress");
    EXPECT_EQ(FinancialCurrency::StaticTypeInfo().Segment, "financial");
    // ProfileAddress writes its arrays inline, as repeated siblings. Seminar writes them wrapped,
    // and writes its fields as elements rather than attributes.
    EXPECT_TRUE(ProfileAddress::StaticTypeInfo().InlineArrays);
    EXPECT_FALSE(Seminar::StaticTypeInfo().InlineArrays);
    EXPECT_FALSE(Seminar::StaticTypeInfo().Attributes);
    // A derived record is written with the fields of its twin.
    ProfileFilter lFilter;
    lFilter.setLastname("Weiß");
    // Only the assigned field appears, as a child element. The derived type adds no fields of its
    // own to the output.
    EXPECT_EQ(rootChildren(TPq7Xml::ToXml(lFilter, "filter")), QStringList{"lastname"});
}

TEST(Pq7Types, ExternalNamesDropTheTrailingUnderscore)
{
    struct Case
    {
        const char *Type;
        const char *Field;
        const char *Xml;
    };
    // The last two entries have no trailing underscore, showing that other names pass through
    // unchanged, case included ("descriptionDE").
    const Case lCases[] = {{"ProfileAddress", "name_", "name"},  {"ProfileAddress", "type_", "type"},
                           {"AccessGroup", "public_", "public"}, {"AccessGroup", "System_", "system"},
                           {"InfopoolDirectory", "System_", "system"}, {"Course", "published_", "published"},
                           {"Grade", "type_", "type"},           {"CourseLecture", "name_", "name"},
                           {"SeminarType", "label_", "label"},   {"Seminar", "file_", "file"},
                           {"ProfileAddress", "zip", "zip"},     {"GradeModule", "descriptionDE", "descriptionDE"}};
    for (const Case &c : lCases) {
        const TPq7FieldInfo *lField = TPq7Types::Find(QString::fromLatin1(c.Type))->Find(QString::fromLatin1(c.Field));
        ASSERT_NE(lField, nullptr) << c.Type << "." << c.Field;
        EXPECT_EQ(lField->XmlName, QString::fromLatin1(c.Xml)) << c.Type << "." << c.Field;
    }
    // For all registered fields, no XML name ends in '_'. Any field whose name does end in '_'
    // must have an all-lowercase XML name, as "System_" → "system" shows.
    for (const TPq7TypeInfo *lInfo : TPq7Types::Records())
        for (const TPq7FieldInfo &f : lInfo->Fields) {
            EXPECT_FALSE(f.XmlName.endsWith('_')) << lInfo->Name.toStdString() << "." << f.Name.toStdString();
            if (f.Name.endsWith('_')) {
                EXPECT_EQ(f.XmlName, f.XmlName.toLower()) << f.Name.toStdString();
            }
        }
    AccessGroup lGroup;
    lGroup.setSystem_(true);
    lGroup.setPublic_(false);
    // System_ is set before public_, yet "public" comes first. Attribute order does not follow the
    // order of the setter calls.
    EXPECT_EQ(rootAttributes(TPq7Xml::ToXml(lGroup, "g")), (QStringList{"public=false", "system=true"}));
}

TEST(Pq7Types, OnlyAssignedFieldsAreWrittenAlsoWhenZero)
{
    ProfileAddress lAddr;
    // A default ProfileAddress has nothing assigned and so writes no attributes.
    EXPECT_TRUE(rootAttributes(TPq7Xml::ToXml(lAddr, "a")).isEmpty());
    lAddr.setProfileId(42);
    EXPECT_EQ(rootAttributes(TPq7Xml::ToXml(lAddr, "a")), QStringList{"profileId=42"});
    EXPECT_FALSE(lAddr.isGroupIdSpecified());
    // An unassigned int reads as 0 but is not specified. The getter alone cannot tell "unset" from
    // "zero".
    EXPECT_EQ(lAddr.groupId(), 0);
    // Assigning the default values 0, a null string and false still marks the fields specified.
    // Each is written, the string as an empty value ("street=").
    lAddr.setGroupId(0);
    lAddr.setStreet(QString());
    lAddr.setActive(false);
    EXPECT_TRUE(lAddr.isGroupIdSpecified());
    EXPECT_EQ(rootAttributes(TPq7Xml::ToXml(lAddr, "a")),
              (QStringList{"active=false", "groupId=0", "profileId=42", "street="}));
    KeyValueData lPair;
    lPair.setKey("id");
    // Only key is assigned, so the pair writes just that one attribute.
    EXPECT_EQ(rootAttributes(TPq7Xml::ToXml(lPair, "fieldValues")), QStringList{"key=id"});
}

TEST(Pq7Types, ReadModifyWriteSendsReceivedAndAssignedFieldsOnly)
{
    // Seven attributes: six map to fields ("type" to type_), and unknownAttribute matches none.
    const QByteArray lAnswer = "<ProfileAddress id=\"12\" profileId=\"1001\" type=\"0\" zip=\"80331\" city=\"München\" "
                               "active=\"1\" unknownAttribute=\"x\"/>";
    ProfileAddress lAddr;
    TPq7Xml::FromXml(lAnswer, lAddr);
    // The unknown attribute is ignored rather than rejected, so six fields are specified.
    EXPECT_EQ(lAddr.SpecifiedCount(), 6);
    // The wire value "1" is read as true. Later it is written back as "true".
    EXPECT_TRUE(lAddr.active());
    EXPECT_EQ(lAddr.type_(), 0);
    EXPECT_TRUE(lAddr.isType_Specified());
    EXPECT_FALSE(lAddr.isStatisticDistrictSignatureSpecified());
    lAddr.setStatisticDistrictSignature("09162");
    // The write contains exactly the six received fields plus the one assigned afterwards. The
    // unknown attribute is gone, and unreceived fields stay absent.
    EXPECT_EQ(rootAttributes(TPq7Xml::ToXml(lAddr, "profileAddress")),
              (QStringList{"active=true", "city=München", "id=12", "profileId=1001", "statisticDistrictSignature=09162",
                           "type=0", "zip=80331"}));
}

TEST(Pq7Types, RequiredElementsAlwaysOptionalOnesOnceAssigned)
{
    ProfileResult lResult;
    // These four required elements are written even though nothing was assigned.
    EXPECT_EQ(rootChildren(TPq7Xml::ToXml(lResult, "r")),
              (QStringList{"pageNumber", "pageCount", "pageSize", "totalProfiles"}));
    ArrayOfProfile lProfiles;
    lProfiles.push_back(std::make_unique<Profile>());
    lProfiles.back()->setId(1);
    // The second profile gets no id, so after reading back its id must stay unspecified rather
    // than default to 0.
    lProfiles.push_back(std::make_unique<Profile>());
    lResult.setProfiles(std::move(lProfiles));
    const QByteArray lXml = TPq7Xml::ToXml(lResult, "r");
    // Inline arrays: the items are siblings, named by their item name.
    EXPECT_EQ(rootChildren(lXml), (QStringList{"pageNumber", "pageCount", "pageSize", "totalProfiles", "profile", "profile"}));
    ProfileResult lBack;
    TPq7Xml::FromXml(lXml, lBack);
    ASSERT_EQ(lBack.profiles().size(), 2u);
    EXPECT_EQ(lBack.profiles()[0]->id(), 1);
    // The second profile was written without an id, and reading it does not invent one.
    EXPECT_FALSE(lBack.profiles()[1]->isIdSpecified());

    CourseInfoTicket lTicket;
    // All 13 fields are written without any assignment, matching the 13 registered for this type.
    EXPECT_EQ(rootChildren(TPq7Xml::ToXml(lTicket, "t")).size(), 13);
    Course lCourse;
    lCourse.setPublished_(true);
    lCourse.setType_(3);
    EXPECT_EQ(rootAttributes(TPq7Xml::ToXml(lCourse, "c")), (QStringList{"published=true", "type=3"}));
    SeminarFilter2 lFilter;
    lFilter.setKeyword("Öl");
    // SeminarFilter2 writes the assigned field as an element, like its ProfileFilter counterpart.
    EXPECT_EQ(rootChildren(TPq7Xml::ToXml(lFilter, "f")), QStringList{"keyword"});
    SeminarResult lSeminars;
    EXPECT_EQ(rootChildren(TPq7Xml::ToXml(lSeminars, "s")),
              (QStringList{"pageNumber", "pageCount", "pageSize", "totalSeminars"}));
}

TEST(Pq7Types, EmptyArraysCountAsAssigned)
{
    ProfileFilter lFilter;
    EXPECT_FALSE(lFilter.isAccessGroupIdsSpecified());
    // An empty array still counts as assigned, yet it produces no element because inline arrays
    // have no wrapper.
    lFilter.setAccessGroupIds({});
    EXPECT_TRUE(lFilter.isAccessGroupIdsSpecified());
    EXPECT_TRUE(rootChildren(TPq7Xml::ToXml(lFilter, "f")).isEmpty());
    lFilter.setAccessGroupIds({5, 7});
    lFilter.setEditTimeStart(TXSDateTime::New("2024-01-01T00:00:00"));
    const QByteArray lXml = TPq7Xml::ToXml(lFilter, "f");
    // The two ints are written inline as two "array" siblings, and they follow the assigned
    // editTimeStart element.
    EXPECT_EQ(rootChildren(lXml), (QStringList{"editTimeStart", "array", "array"}));
    ProfileFilter lBack;
    TPq7Xml::FromXml(lXml, lBack);
    // Reading collects the repeated siblings back into one array, in document order.
    EXPECT_EQ(lBack.accessGroupIds(), (ArrayOfInt{5, 7}));
    ASSERT_NE(lBack.editTimeStart(), nullptr);
    // The date-time keeps its text exactly, with no zone appended.
    EXPECT_EQ(lBack.editTimeStart()->Text(), "2024-01-01T00:00:00");
    // Fields absent from the XML stay unspecified after reading.
    EXPECT_FALSE(lBack.isPageNumberSpecified());
}

TEST(Pq7Types, NestedRecordsAndWrappedArraysOfASeminar)
{
    Seminar lSeminar;
    lSeminar.setId(4);
    lSeminar.setName_("Löten für Anfänger");
    ArrayOfSeminarType lTypes;
    lTypes.push_back(std::make_unique<SeminarType>());
    lTypes.back()->setLabel_("Kurs");
    // The array and the scope below are moved in, so the seminar takes ownership of the items.
    lSeminar.setType_(std::move(lTypes));
    auto lScope = std::make_unique<SeminarScope>();
    lScope->setId(9);
    lSeminar.setScope(std::move(lScope));
    SeminarResult lResult;
    Array_Of_Seminar lAll;
    lAll.push_back(std::make_unique<Seminar>());
    lResult.setSeminar(std::move(lAll));
    const QByteArray lXml = TPq7Xml::ToXml(lSeminar, "seminar");
    // Without the inline option an array field is one element holding its items.
    EXPECT_TRUE(lXml.contains("<type><seminarType><id>0</id><label>Kurs</label></seminarType></type>")) << lXml.constData();
    // The required label of the nested scope is written as an empty element.
    EXPECT_TRUE(lXml.contains("<scope><id>9</id><label></label></scope>")) << lXml.constData();
    // An unassigned required date is written as an empty element, in either empty-element form.
    EXPECT_TRUE(lXml.contains("<startDate></startDate>") || lXml.contains("<startDate/>")) << lXml.constData();
    Seminar lBack;
    TPq7Xml::FromXml(lXml, lBack);
    EXPECT_EQ(lBack.name_(), "Löten für Anfänger");
    ASSERT_EQ(lBack.type_().size(), 1u);
    EXPECT_EQ(lBack.type_()[0]->label_(), "Kurs");
    ASSERT_NE(lBack.scope(), nullptr);
    EXPECT_EQ(lBack.scope()->id(), 9);
    // An empty date element reads back as null, not as a date with empty text.
    EXPECT_EQ(lBack.startDate(), nullptr);
    // Status was never written, so it stays unspecified after reading.
    EXPECT_FALSE(lBack.isStatusSpecified());
    // Writing the read-back record must give identical bytes, so reading loses nothing that
    // writing produced.
    EXPECT_EQ(TPq7Xml::ToXml(lBack, "seminar"), lXml);
}

TEST(Pq7Types, ReadingIsLenient)
{
    // Items directly under the record as well as inside their wrapper; "1"/"0"; unknown names.
    const QByteArray lXml = "<r xmlns:x=\"urn:x\"><success>1</success><x:unknown><a/></x:unknown>"
                            "<accessGroups><profileAuthenticationAccessGroup><id>2</id></profileAuthenticationAccessGroup>"
                            "</accessGroups><profileAuthenticationAccessGroup><id>3</id><labelDe>Ä</labelDe>"
                            "</profileAuthenticationAccessGroup><profileInfo><id>77</id><birthday>1990-05-01</birthday>"
                            "</profileInfo></r>";
    ProfileAuthenticationResult lResult;
    TPq7Xml::FromXml(lXml, lResult);
    // An element text of "1" is read as true for a boolean.
    EXPECT_TRUE(lResult.success());
    // One item sits inside the accessGroups wrapper and one directly under the record. Both land
    // in the same array, in document order.
    ASSERT_EQ(lResult.accessGroups().size(), 2u);
    EXPECT_EQ(lResult.accessGroups()[0]->id(), 2);
    EXPECT_EQ(lResult.accessGroups()[1]->labelDe(), "Ä");
    // A nested record element creates the owned sub-record. Its date field keeps the wire text.
    ASSERT_NE(lResult.profileInfo(), nullptr);
    EXPECT_EQ(lResult.profileInfo()->id(), 77);
    EXPECT_EQ(lResult.profileInfo()->birthday()->Text(), "1990-05-01");
    // Fields absent from the input remain unspecified, even next to unknown elements that were
    // skipped.
    EXPECT_FALSE(lResult.isSitesSpecified());
}

TEST(Pq7Types, UnreadableValuesRaise)
{
    // The inputs are a non-numeric int, "True" with a capital (only the accepted spellings parse),
    // an integer too large even for 64 bits, an unterminated element, and a fraction in an int
    // field.
    const char *lCases[] = {"<a groupId=\"zwölf\"/>", "<a active=\"True\"/>", "<a profileId=\"99999999999999999999\"/>",
                            "<a id=\"1\"", "<a groupId=\"1.5\"/>"};
    for (const char *c : lCases) {
        ProfileAddress lAddr;
        // Malformed XML raises the same exception type as an unreadable value.
        EXPECT_THROW(TPq7Xml::FromXml(c, lAddr), kz::EkzException) << c;
    }
}

TEST(Pq7Types, FloatsDatesAndTimesKeepTheirText)
{
    ProfileUniversityStatistic lStat;
    lStat.setLastExamMark(1.7f);
    lStat.setLastNextExamMark(-0.1f);
    // Floats are written with their short text, "1.7" rather than the float's full binary
    // expansion.
    EXPECT_EQ(rootAttributes(TPq7Xml::ToXml(lStat, "s")), (QStringList{"lastExamMark=1.7", "lastNextExamMark=-0.1"}));
    // The exponent is written with at least two digits.
    EXPECT_EQ(TPq7Xml::FloatText(3.0e-9f), "3e-09");
    // Parsing accepts "INF" for infinity.
    EXPECT_EQ(TPq7Xml::ParseFloat(u"INF"), std::numeric_limits<float>::infinity());
    TagProfile lTag;
    TPq7Xml::FromXml("<t createdDate=\"2024-03-31T02:30:00+02:00\"/>", lTag);
    // The date-time text, offset included, is kept verbatim rather than converted to another zone.
    EXPECT_EQ(lTag.createdDate()->Text(), "2024-03-31T02:30:00+02:00");
    EXPECT_TRUE(TPq7Xml::ToXml(lTag, "t").contains("createdDate=\"2024-03-31T02:30:00+02:00\""));
}

// Every record type, every field assigned: written, read back and written again the same.
TEST(Pq7Types, EveryTypeRoundTripsWithEveryField)
{
    for (const TPq7TypeInfo *lInfo : TPq7Types::Records()) {
        auto lRec = lInfo->Create();
        int lIndex = 0;
        for (const TPq7FieldInfo &f : lInfo->Fields) {
            // The index starts at 1 for the first field, so no sample Int is the negative value
            // from index 0.
            ++lIndex;
            // Only scalar fields are filled from text. Nested records and arrays keep whatever
            // state Create gave them.
            if (f.IsScalar())
                f.FromText(*lRec, sampleText(f.Kind, lIndex));
        }
        // The root element is named after the type in lowercase. The reader does not depend on
        // that name, as the "r" and "a" roots above show.
        const QByteArray lXml = TPq7Xml::ToXml(*lRec, lInfo->Name.toLower());
        auto lBack = lInfo->Create();
        TPq7Xml::FromXml(lXml, *lBack);
        for (const TPq7FieldInfo &f : lInfo->Fields) {
            if (f.IsScalar()) {
                // Every assigned scalar must come back specified with equal text. This catches
                // fields whose external name is written but not read, or the reverse.
                EXPECT_TRUE(f.IsSpecified(*lBack)) << lInfo->Name.toStdString() << "." << f.Name.toStdString();
                EXPECT_EQ(f.ToText(*lBack), f.ToText(*lRec)) << lInfo->Name.toStdString() << "." << f.Name.toStdString();
            }
        }
        // The second write must match the first byte for byte.
        EXPECT_EQ(TPq7Xml::ToXml(*lBack, lInfo->Name.toLower()), lXml) << lInfo->Name.toStdString();
    }
}
