// The record model of the campus web service (Pq7): the base class of every XML record type,
// the XML date/time holders, and the descriptors that the type tables produce.
//
// A record type is one table of fields (see pq7people.h, pq7courses.h, pq7programs.h); from it
// follow the accessors, the specified flags and the XML codec. Usage:
//
//   kzweb::pq7::ProfileAddress lAddr;              // a new record: nothing specified
//   lAddr.setProfileId(42);                     // assigned = specified, also for 0, "" or []
//   lAddr.setValidFrom(kzweb::pq7::TXSDate::New("2025-01-31"));   // the record owns it
//   if (lAddr.isZipSpecified()) ...             // reading a field leaves the flag alone
//   for (const auto &f : lAddr.TypeInfo().Fields) ...          // the table at run time
//
// Optional fields (attributes, O and U elements) are written only when specified; required
// elements (E) always. Records own their dates, nested records and array items.
#pragma once

#include "webclients/webclientsexport.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

class QXmlStreamReader;
class QXmlStreamWriter;

namespace kzweb::pq7 {

// An XML schema date, dateTime or time value, kept as the text that travels on the wire:
// nothing converts it between time zones.
enum class TXSKind { Date, DateTime, Time };

template <TXSKind K>
class TXSValue
{
public:
    explicit TXSValue(QString mText = {}) : FText(std::move(mText)) {}
    static std::unique_ptr<TXSValue> New(const QString &mText) { return std::make_unique<TXSValue>(mText); }
    const QString &Text() const { return FText; }
    void SetText(const QString &mText) { FText = mText; }

private:
    QString FText;
};
using TXSDate = TXSValue<TXSKind::Date>;
using TXSDateTime = TXSValue<TXSKind::DateTime>;
using TXSTime = TXSValue<TXSKind::Time>;

// The value types of the tables, named as the service names them.
using Int = qint32;
using Long = qint64;
using Float = float;
using Boolean = bool;
using String = QString;
using Date = std::unique_ptr<TXSDate>;
using DateTime = std::unique_ptr<TXSDateTime>;
using Time = std::unique_ptr<TXSTime>;
template <class T>
using TPq7Array = std::vector<std::unique_ptr<T>>;
using ArrayOfInt = std::vector<qint32>;
using ArrayOfLong = std::vector<qint64>;

// How a field travels: an optional attribute, or a required (E), optional (O) or
// unbounded array (U) child element.
enum class TPq7Form { Attribute, Required, Optional, Unbounded };
enum class TPq7Kind { Int, Long, Float, Boolean, String, Date, DateTime, Time, Record, IntArray, LongArray, RecordArray };

class TPq7Record;
struct TPq7TypeInfo;

// One field of a record type, as its table line gives it.
struct ZT_WEBCLIENTS_EXPORT TPq7FieldInfo
{
    QString Name;     // as in the table, e.g. "name_"
    QString XmlName;  // e.g. "name": a trailing "_" gives the lower-case word
    TPq7Form Form = TPq7Form::Attribute;
    TPq7Kind Kind = TPq7Kind::String;
    QString ItemName;                             // element name of array items
    const TPq7TypeInfo *(*ItemType)() = nullptr;  // nested record or array item type
    bool (*IsSpecified)(const TPq7Record &) = nullptr;
    // Scalars: the value as wire text, and assignment from wire text (raises on bad text).
    QString (*ToText)(const TPq7Record &) = nullptr;
    void (*FromText)(TPq7Record &, QStringView) = nullptr;
    // Child elements: writes the field (its element(s)); reads one element of it.
    void (*WriteElements)(const TPq7Record &, QXmlStreamWriter &, const TPq7FieldInfo &, bool mInline) = nullptr;
    void (*ReadElement)(TPq7Record &, QXmlStreamReader &, const TPq7FieldInfo &, bool mAsItem) = nullptr;

    bool IsScalar() const { return ToText != nullptr; }
    bool IsOptional() const { return Form != TPq7Form::Required; }
    static QString ExternalName(const QString &mName);
};

// One record type: its XML names, segment, form and fields in table order.
struct ZT_WEBCLIENTS_EXPORT TPq7TypeInfo
{
    TPq7TypeInfo(QString mName, QString mXmlName, QString mExternalName, QString mSegment, bool mAttributes,
                 bool mInlineArrays, const TPq7TypeInfo *mBase, std::vector<TPq7FieldInfo> mFields,
                 std::unique_ptr<TPq7Record> (*mCreate)());
    QString Name;          // the C++ class name
    QString XmlName;       // registered XML type name
    QString ExternalName;  // differs from XmlName for the "...2" types of a type pair
    QString Segment;
    bool Attributes;       // all optional attributes; else child elements
    bool InlineArrays;     // inline-array option
    const TPq7TypeInfo *Base;  // the type it derives from, or none
    std::vector<TPq7FieldInfo> Fields;
    std::unique_ptr<TPq7Record> (*Create)() = nullptr;  // a new, unspecified record of the type

    // The field written under mXmlName, or one whose array items are named so (nullptr if none).
    const TPq7FieldInfo *FindXml(QStringView mXmlName) const;
    const TPq7FieldInfo *FindItem(QStringView mItemName) const;
    const TPq7FieldInfo *Find(QStringView mName) const;  // by table name

private:
    QHash<QString, int> FByXml;
    QHash<QString, int> FByItem;
};

// One array type of the service (name, item type, segment, inline option).
struct TPq7ArrayInfo
{
    const char *Name;
    const char *ItemType;
    const char *Segment;
    bool Inline;
};

// The base of every record type.
class ZT_WEBCLIENTS_EXPORT TPq7Record
{
public:
    TPq7Record() = default;
    virtual ~TPq7Record();
    TPq7Record(const TPq7Record &) = delete;
    TPq7Record &operator=(const TPq7Record &) = delete;
    virtual const TPq7TypeInfo &TypeInfo() const = 0;
    // The number of specified fields (required elements count always).
    int SpecifiedCount() const;
};

// A field's storage: the value and its specified flag.
template <class T>
struct TPq7Slot
{
    T Value{};
    bool Specified = false;
};

// What a field's read accessor returns and its write accessor takes.
template <class T>
struct TPq7Value
{
    using Get = T;
    using Set = T;
    static Get get(const T &mValue) { return mValue; }
};
template <>
struct TPq7Value<QString>
{
    using Get = const QString &;
    using Set = QString;
    static Get get(const QString &mValue) { return mValue; }
};
template <class T>
struct TPq7Value<std::unique_ptr<T>>
{
    using Get = T *;
    using Set = std::unique_ptr<T>;
    static Get get(const std::unique_ptr<T> &mValue) { return mValue.get(); }
};
template <class T>
struct TPq7Value<std::vector<T>>
{
    using Get = const std::vector<T> &;
    using Set = std::vector<T>;
    static Get get(const std::vector<T> &mValue) { return mValue; }
};

struct TPq7Fields;  // builds the descriptors (pq7codec_p.h)

} // namespace kzweb::pq7

// Accessors of one table line: read, write (sets the flag), and the flag query.
#define PQ7_ACCESS_OPT(T, name, Name)                                                                    \
    ::kzweb::pq7::TPq7Value<T>::Get name() const { return ::kzweb::pq7::TPq7Value<T>::get(F##Name.Value); }   \
    void set##Name(::kzweb::pq7::TPq7Value<T>::Set mValue)                                                 \
    {                                                                                                    \
        F##Name.Value = std::move(mValue);                                                               \
        F##Name.Specified = true;                                                                        \
    }                                                                                                    \
    bool is##Name##Specified() const { return F##Name.Specified; }
#define PQ7_ACCESS_REQ(T, name, Name)                                                                    \
    ::kzweb::pq7::TPq7Value<T>::Get name() const { return ::kzweb::pq7::TPq7Value<T>::get(F##Name.Value); }   \
    void set##Name(::kzweb::pq7::TPq7Value<T>::Set mValue) { F##Name.Value = std::move(mValue); }
#define PQ7_ACCESS_ARR(T, name, Name, items) PQ7_ACCESS_OPT(T, name, Name)
#define PQ7_MEMBER(T, name, Name) ::kzweb::pq7::TPq7Slot<T> F##Name;
#define PQ7_MEMBER_ARR(T, name, Name, items) ::kzweb::pq7::TPq7Slot<T> F##Name;

// A record class from its table: LIST(A, E, O, U) names one macro per field form.
#define PQ7_RECORD_CLASS(Cls, LIST)                                                                      \
    class ZT_WEBCLIENTS_EXPORT Cls : public ::kzweb::pq7::TPq7Record                                        \
    {                                                                                                    \
    public:                                                                                              \
        Cls();                                                                                           \
        ~Cls() override;                                                                                 \
        const ::kzweb::pq7::TPq7TypeInfo &TypeInfo() const override { return StaticTypeInfo(); }          \
        static const ::kzweb::pq7::TPq7TypeInfo &StaticTypeInfo();                                          \
        LIST(PQ7_ACCESS_OPT, PQ7_ACCESS_REQ, PQ7_ACCESS_OPT, PQ7_ACCESS_ARR)                             \
    private:                                                                                             \
        friend struct ::kzweb::pq7::TPq7Fields;                                                             \
        LIST(PQ7_MEMBER, PQ7_MEMBER, PQ7_MEMBER, PQ7_MEMBER_ARR)                                         \
    };

// The type of a type pair that derives from its "...2" twin and adds no field.
#define PQ7_DERIVED_CLASS(Cls, BaseCls)                                                                  \
    class ZT_WEBCLIENTS_EXPORT Cls : public BaseCls                                                      \
    {                                                                                                    \
    public:                                                                                              \
        const ::kzweb::pq7::TPq7TypeInfo &TypeInfo() const override { return StaticTypeInfo(); }          \
        static const ::kzweb::pq7::TPq7TypeInfo &StaticTypeInfo();                                          \
    };
