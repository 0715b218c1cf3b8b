// Private to the web-clients library: how a table line becomes a field descriptor with its
// text and element codec. Included by the files that define the record types.
#pragma once

#include "webclients/soaptypes/pq7record.h"
#include "webclients/soaptypes/pq7xml.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <type_traits>

namespace kzweb::pq7 {

// Scalars: text form of each value type.
template <class T>
struct TPq7Scalar;
// The int scalar is written as decimal text; reading hands the whole text to TPq7Xml::ParseInt.
template <>
struct TPq7Scalar<qint32>
{
    static constexpr TPq7Kind Kind = TPq7Kind::Int;
    static QString ToText(qint32 mValue) { return QString::number(mValue); }
    static void FromText(qint32 &mValue, QStringView mText) { mValue = TPq7Xml::ParseInt(mText); }
};
template <>
struct TPq7Scalar<qint64>
{
    static constexpr TPq7Kind Kind = TPq7Kind::Long;
    static QString ToText(qint64 mValue) { return QString::number(mValue); }
    static void FromText(qint64 &mValue, QStringView mText) { mValue = TPq7Xml::ParseLong(mText); }
};
template <>
struct TPq7Scalar<float>
{
    static constexpr TPq7Kind Kind = TPq7Kind::Float;
    // Float goes through TPq7Xml helpers in both directions instead of QString::number.
    static QString ToText(float mValue) { return TPq7Xml::FloatText(mValue); }
    static void FromText(float &mValue, QStringView mText) { mValue = TPq7Xml::ParseFloat(mText); }
};
template <>
struct TPq7Scalar<bool>
{
    static constexpr TPq7Kind Kind = TPq7Kind::Boolean;
    // Writes the lowercase words true and false; reading is left entirely to
    // TPq7Xml::ParseBoolean.
    static QString ToText(bool mValue) { return mValue ? QStringLiteral("true") : QStringLiteral("false"); }
    static void FromText(bool &mValue, QStringView mText) { mValue = TPq7Xml::ParseBoolean(mText); }
};
template <>
struct TPq7Scalar<QString>
{
    static constexpr TPq7Kind Kind = TPq7Kind::String;
    static QString ToText(const QString &mValue) { return mValue; }
    // The view is copied into an owned QString because the text it points to may be a temporary of
    // the caller.
    static void FromText(QString &mValue, QStringView mText) { mValue = mText.toString(); }
};
// Date, time and date-time values are held by pointer, and a null pointer stands for no value.
template <TXSKind K>
struct TPq7Scalar<std::unique_ptr<TXSValue<K>>>
{
    // Maps the TXSKind to the descriptor kind; any kind other than Date or DateTime becomes Time.
    static constexpr TPq7Kind Kind = K == TXSKind::Date ? TPq7Kind::Date
                                     : K == TXSKind::DateTime ? TPq7Kind::DateTime
                                                              : TPq7Kind::Time;
    // A null value writes empty text rather than an element being skipped.
    static QString ToText(const std::unique_ptr<TXSValue<K>> &mValue) { return mValue ? mValue->Text() : QString(); }
    static void FromText(std::unique_ptr<TXSValue<K>> &mValue, QStringView mText)
    {
        // Empty text gives null; any other text is trimmed before it is stored, so text of only
        // spaces is not empty here and yields a value holding empty text.
        mValue = mText.isEmpty() ? nullptr : std::make_unique<TXSValue<K>>(mText.trimmed().toString());
    }
};

// Writes and reads one value of a field in element form.
template <class T, class = void>
struct TPq7ElementCodec
{
    // scalars
    static constexpr TPq7Kind Kind = TPq7Scalar<T>::Kind;
    // The primary template serves the TPq7Scalar types; the inline flag is ignored because a
    // scalar is always exactly one element named XmlName.
    static void Write(const T &mValue, QXmlStreamWriter &mOut, const TPq7FieldInfo &mField, bool)
    {
        mOut.writeStartElement(mField.XmlName);
        TPq7Xml::WriteText(mOut, TPq7Scalar<T>::ToText(mValue));
        mOut.writeEndElement();
    }
    static void Read(T &mValue, QXmlStreamReader &mIn, const TPq7FieldInfo &, bool)
    {
        // SkipChildElements keeps only the element's own text and leaves the reader on the
        // element's end tag.
        TPq7Scalar<T>::FromText(mValue, mIn.readElementText(QXmlStreamReader::SkipChildElements));
    }
    // The return type is a pointer to a function returning type info; scalars have no item type,
    // so it is null.
    static const TPq7TypeInfo *(*ItemType())() { return nullptr; }
};

// Selected for a single record pointer; enable_if limits it to classes derived from TPq7Record.
template <class R>
struct TPq7ElementCodec<std::unique_ptr<R>, std::enable_if_t<std::is_base_of_v<TPq7Record, R>>>
{
    static constexpr TPq7Kind Kind = TPq7Kind::Record;
    static void Write(const std::unique_ptr<R> &mValue, QXmlStreamWriter &mOut, const TPq7FieldInfo &mField, bool)
    {
        // A null record still writes an empty element named XmlName rather than nothing.
        if (mValue)
            TPq7Xml::WriteRecord(mOut, *mValue, mField.XmlName);
        else
            mOut.writeEmptyElement(mField.XmlName);
    }
    static void Read(std::unique_ptr<R> &mValue, QXmlStreamReader &mIn, const TPq7FieldInfo &, bool)
    {
        // A nil element clears the field instead of building an empty record; skipCurrentElement
        // moves past it so the parent continues at the next sibling.
        if (TPq7Xml::IsNil(mIn)) {
            mIn.skipCurrentElement();
            mValue.reset();
            return;
        }
        // The field is replaced only after the new record has been read completely, so until
        // ReadRecord returns the old value is untouched.
        auto lNew = std::make_unique<R>();
        TPq7Xml::ReadRecord(mIn, *lNew);
        mValue = std::move(lNew);
    }
    // A captureless lambda converted to a function pointer, so R's type info is looked up only
    // when the pointer is called, not while the descriptor is built.
    static const TPq7TypeInfo *(*ItemType())() { return [] { return &R::StaticTypeInfo(); }; }
};

// Arrays of int or long.
template <class N>
struct TPq7ElementCodec<std::vector<N>, std::enable_if_t<std::is_integral_v<N>>>
{
    // The width decides the kind: an 8-byte integer makes a long array, anything else an int
    // array; only qint32 and qint64 have a TPq7Scalar.
    static constexpr TPq7Kind Kind = sizeof(N) == 8 ? TPq7Kind::LongArray : TPq7Kind::IntArray;
    // With mInline false the items sit inside an element named XmlName; with true they go straight
    // into the parent. E.g. {1, 2} with ItemName "id" and mInline true writes
    // <id>1</id><id>2</id>.
    static void Write(const std::vector<N> &mValue, QXmlStreamWriter &mOut, const TPq7FieldInfo &mField, bool mInline)
    {
        if (!mInline)
            mOut.writeStartElement(mField.XmlName);
        for (N lItem : mValue)
            mOut.writeTextElement(mField.ItemName, TPq7Scalar<N>::ToText(lItem));
        if (!mInline)
            mOut.writeEndElement();
    }
    // With mAsItem true the reader stands on one item element and exactly one value is added; with
    // false it stands on the wrapper and reads every child until the wrapper ends. Items are
    // appended; the vector is never cleared first.
    static void Read(std::vector<N> &mValue, QXmlStreamReader &mIn, const TPq7FieldInfo &, bool mAsItem)
    {
        auto lOne = [&] {
            N lItem{};
            TPq7Scalar<N>::FromText(lItem, mIn.readElementText(QXmlStreamReader::SkipChildElements));
            mValue.push_back(lItem);
        };
        if (mAsItem) {
            lOne();
            return;
        }
        while (mIn.readNextStartElement())
            lOne();
    }
    static const TPq7TypeInfo *(*ItemType())() { return nullptr; }
};

// Arrays of records.
template <class R>
struct TPq7ElementCodec<std::vector<std::unique_ptr<R>>, std::enable_if_t<std::is_base_of_v<TPq7Record, R>>>
{
    static constexpr TPq7Kind Kind = TPq7Kind::RecordArray;
    static void Write(const std::vector<std::unique_ptr<R>> &mValue, QXmlStreamWriter &mOut, const TPq7FieldInfo &mField,
                      bool mInline)
    {
        if (!mInline)
            mOut.writeStartElement(mField.XmlName);
        // Null entries are skipped, so fewer items can be written than the vector holds.
        for (const auto &lItem : mValue)
            if (lItem)
                TPq7Xml::WriteRecord(mOut, *lItem, mField.ItemName);
        if (!mInline)
            mOut.writeEndElement();
    }
    // Same two modes as the integer arrays; each item is a new default-built record filled by
    // ReadRecord, with no nil check as in the single-record case.
    static void Read(std::vector<std::unique_ptr<R>> &mValue, QXmlStreamReader &mIn, const TPq7FieldInfo &, bool mAsItem)
    {
        auto lOne = [&] {
            auto lItem = std::make_unique<R>();
            TPq7Xml::ReadRecord(mIn, *lItem);
            mValue.push_back(std::move(lItem));
        };
        if (mAsItem) {
            lOne();
            return;
        }
        while (mIn.readNextStartElement())
            lOne();
    }
    static const TPq7TypeInfo *(*ItemType())() { return [] { return &R::StaticTypeInfo(); }; }
};

// The descriptor of one table line; friend of every record class.
struct TPq7Fields
{
    // Stored in each type descriptor so a record of the right class can be built from the
    // descriptor alone.
    template <class R>
    static std::unique_ptr<TPq7Record> New()
    {
        return std::make_unique<R>();
    }

    // One instantiation per field: M is the member pointer to that field's slot, so each function
    // here reaches the slot without any stored state.
    template <class R, class T, TPq7Slot<T> R::*M>
    struct Ops
    {
        // static_cast downcasts without a check; the record passed in must be an R or derived from
        // it, as the descriptors built for R and for classes derived from it expect.
        static const TPq7Slot<T> &Slot(const TPq7Record &mRec) { return static_cast<const R &>(mRec).*M; }
        static TPq7Slot<T> &Slot(TPq7Record &mRec) { return static_cast<R &>(mRec).*M; }
        static bool IsSpecified(const TPq7Record &mRec) { return Slot(mRec).Specified; }
        static QString ToText(const TPq7Record &mRec) { return TPq7Scalar<T>::ToText(Slot(mRec).Value); }
        // Any parsed text marks the field specified, even when the parsed value equals the
        // default.
        static void FromText(TPq7Record &mRec, QStringView mText)
        {
            TPq7Scalar<T>::FromText(Slot(mRec).Value, mText);
            Slot(mRec).Specified = true;
        }
        static void WriteElements(const TPq7Record &mRec, QXmlStreamWriter &mOut, const TPq7FieldInfo &mField, bool mInline)
        {
            TPq7ElementCodec<T>::Write(Slot(mRec).Value, mOut, mField, mInline);
        }
        // The field is marked specified after every read, including when a nil element left a
        // record pointer null.
        static void ReadElement(TPq7Record &mRec, QXmlStreamReader &mIn, const TPq7FieldInfo &mField, bool mAsItem)
        {
            TPq7ElementCodec<T>::Read(Slot(mRec).Value, mIn, mField, mAsItem);
            Slot(mRec).Specified = true;
        }
    };

    // Builds the descriptor of one table line: names, form, kind, item name and item type, and the
    // function pointers taken from Ops.
    template <class R, class T, TPq7Slot<T> R::*M>
    static TPq7FieldInfo Make(const char *mName, TPq7Form mForm, const char *mItems)
    {
        using O = Ops<R, T, M>;
        TPq7FieldInfo lInfo;
        lInfo.Name = QString::fromLatin1(mName);
        // The raw table name, such as published_, stays in Name; the wire name is whatever
        // ExternalName makes of it.
        lInfo.XmlName = TPq7FieldInfo::ExternalName(lInfo.Name);
        lInfo.Form = mForm;
        lInfo.Kind = TPq7ElementCodec<T>::Kind;
        // Only U lines pass an item name; A, E and O lines pass null, which gives an empty
        // ItemName.
        lInfo.ItemName = mItems ? QString::fromLatin1(mItems) : QString();
        lInfo.ItemType = TPq7ElementCodec<T>::ItemType();
        // Required fields report specified regardless of their flag; the other forms read the
        // slot's flag. The unary + turns the lambda into a plain function pointer so both branches
        // of the conditional have one type.
        lInfo.IsSpecified = mForm == TPq7Form::Required ? +[](const TPq7Record &) { return true; } : &O::IsSpecified;
        constexpr TPq7Kind lKind = TPq7ElementCodec<T>::Kind;
        // Text conversion is set only for scalar kinds; for records and arrays ToText and FromText
        // are not assigned here.
        if constexpr (lKind != TPq7Kind::Record && lKind != TPq7Kind::IntArray && lKind != TPq7Kind::LongArray
                      && lKind != TPq7Kind::RecordArray) {
            lInfo.ToText = &O::ToText;
            lInfo.FromText = &O::FromText;
        }
        lInfo.WriteElements = &O::WriteElements;
        lInfo.ReadElement = &O::ReadElement;
        return lInfo;
    }
};

} // namespace kzweb::pq7

// Each macro ends in a comma so a table expands into an initializer list; the member is F plus the
// capitalized name, e.g. Id gives &Rec::FId, and Rec must name the record class where the table
// expands.
#define PQ7_DESC_A(T, name, Name) ::kzweb::pq7::TPq7Fields::Make<Rec, T, &Rec::F##Name>(#name, ::kzweb::pq7::TPq7Form::Attribute, nullptr),
#define PQ7_DESC_E(T, name, Name) ::kzweb::pq7::TPq7Fields::Make<Rec, T, &Rec::F##Name>(#name, ::kzweb::pq7::TPq7Form::Required, nullptr),
#define PQ7_DESC_O(T, name, Name) ::kzweb::pq7::TPq7Fields::Make<Rec, T, &Rec::F##Name>(#name, ::kzweb::pq7::TPq7Form::Optional, nullptr),
// The extra argument is the element name of each array item.
#define PQ7_DESC_U(T, name, Name, items) \
    ::kzweb::pq7::TPq7Fields::Make<Rec, T, &Rec::F##Name>(#name, ::kzweb::pq7::TPq7Form::Unbounded, items),

// Defines constructor, destructor and descriptor of a record class declared by PQ7_RECORD_CLASS.
#define PQ7_RECORD_DEFINE(Cls, XmlName, ExtName, Segment, Attributes, Inline, LIST)                                   \
    Cls::Cls() = default;                                                                                             \
    Cls::~Cls() = default;                                                                                            \
    const ::kzweb::pq7::TPq7TypeInfo &Cls::StaticTypeInfo()                                                              \
    {                                                                                                                 \
        using Rec = Cls;                                                                                              \
        static const ::kzweb::pq7::TPq7TypeInfo lInfo(QStringLiteral(#Cls), QStringLiteral(XmlName),                    \
                                                   QStringLiteral(ExtName), QStringLiteral(Segment), Attributes,      \
                                                   Inline, nullptr,                                                   \
                                                   {LIST(PQ7_DESC_A, PQ7_DESC_E, PQ7_DESC_O, PQ7_DESC_U)},            \
                                                   &::kzweb::pq7::TPq7Fields::New<Cls>);                              \
        return lInfo;                                                                                                 \
    }

// For a derived class it takes the base's attributes flag, inline-array flag and field list and
// records the base as parent; it defines no constructor or destructor. The base descriptor is
// fetched first, so it is built before the derived one.
#define PQ7_DERIVED_DEFINE(Cls, BaseCls, XmlName, ExtName, Segment)                                                   \
    const ::kzweb::pq7::TPq7TypeInfo &Cls::StaticTypeInfo()                                                              \
    {                                                                                                                 \
        const ::kzweb::pq7::TPq7TypeInfo &lBase = BaseCls::StaticTypeInfo();                                             \
        static const ::kzweb::pq7::TPq7TypeInfo lInfo(QStringLiteral(#Cls), QStringLiteral(XmlName),                    \
                                                   QStringLiteral(ExtName), QStringLiteral(Segment), lBase.Attributes, \
                                                   lBase.InlineArrays, &lBase, lBase.Fields,                          \
                                                   &::kzweb::pq7::TPq7Fields::New<Cls>);                              \
        return lInfo;                                                                                                 \
    }
