// The JSON document's conversions: records and datasets, objects by reflection, field
// definitions, URL arguments and documents whose objects carry "@xdata.type".
#include "Common/base/kzexception.h"
#include "Common/data/kzdataset.h"
#include "Common/data/kzdbfield.h"
#include "Common/data/kzdsrecord.h"
#include "Common/datetime/kzdatetime.h"
#include "Common/json/kzjson.h"
#include "Common/json/kzjsonnode.h"
#include "Common/kvmap/kzkvmapping.h"
#include "Common/lists/kzslist.h"
#include "Common/rtti/kzrtti.h"
#include "Common/strings/kzstr.h"

#include <QSequentialIterable>
#include <QUrl>

namespace kz {

namespace {

// Nested objects deeper than this are refused (reference cycles).
constexpr int kMaxObjectDepth = 64;

// Splits the Base64 text into 76-character lines joined by CRLF, with no break at the end. The
// reserve adds about two characters per 76 for the breaks.
QString mimeBase64(const QByteArray &mBytes)
{
    const QByteArray b = mBytes.toBase64();
    QString r;
    r.reserve(b.size() + b.size() / 38);
    for (qsizetype i = 0; i < b.size(); i += 76) {
        if (i > 0)
            r += QStringLiteral("\r\n");
        r += QString::fromLatin1(b.mid(i, 76));
    }
    return r;
}

// The fixed forms "yyyy-mm-ddThh:nn:ss[Z]", "yyyy-mm-dd", "hh:nn[:ss]" without parsing a pattern
// per value (whole tables are converted); years outside 1..9999 take the general formatter.
enum TkzFastForm { ffUTC, ffUTCZ, ffDate, ffTime, ffTimeS };

// Decodes the value once and writes digit pairs into a fixed buffer. The longest form,
// "yyyy-mm-ddThh:nn:ssZ", is exactly 20 characters.
QString fastFormat(TDateTime v, TkzFastForm f)
{
    int y, mo, d, h, mi, s, ms;
    TkzDateTime::DecodeDateTime(v, y, mo, d, h, mi, s, ms);
    // Years outside 1..9999 do not fit four digits, so the general formatters handle them.
    if (y < 1 || y > 9999) {
        switch (f) {
        case ffUTC: return TkzDateTime::DateTimeToUTC(v);
        case ffUTCZ: return TkzDateTime::DateTimeToUTCZ(v);
        case ffDate: return TkzDateTime::MySQLDate(v);
        case ffTime: return TkzDateTime::MySQLTime(v);
        case ffTimeS: return TkzDateTime::MySQLTimeS(v);
        }
    }
    QChar b[20];
    int n = 0;
    auto two = [&](int x) {
        b[n++] = QLatin1Char(char('0' + x / 10));
        b[n++] = QLatin1Char(char('0' + x % 10));
    };
    if (f == ffUTC || f == ffUTCZ || f == ffDate) {
        // The year is written as two pairs: 987 becomes "09" and "87", i.e. "0987".
        two(y / 100);
        two(y % 100);
        b[n++] = QLatin1Char('-');
        two(mo);
        b[n++] = QLatin1Char('-');
        two(d);
        // The date form stops before the 'T'; the time forms skip the date part entirely.
        if (f == ffDate)
            return QString(b, n);
        b[n++] = QLatin1Char('T');
    }
    two(h);
    b[n++] = QLatin1Char(':');
    two(mi);
    // ffTime stops at minutes. The other forms add seconds, and only ffUTCZ adds the 'Z'.
    if (f != ffTime) {
        b[n++] = QLatin1Char(':');
        two(s);
    }
    if (f == ffUTCZ)
        b[n++] = QLatin1Char('Z');
    return QString(b, n);
}

void setDate(TkzJsonNode &n, TDateTime v, TkzJsonOptions o)
{
    // The first flag set wins, in this order. With none set the date is "yyyy-mm-dd", and
    // joDateAsDateTime writes the raw day number as a double.
    if (o & joDateAsUTC)
        n.SetString(fastFormat(v, ffUTC));
    else if (o & joDateAsUTCZ)
        n.SetString(fastFormat(v, ffUTCZ));
    else if (o & joDateAsGerman)
        n.SetString(TkzDateTime::FormatDateTime(QStringLiteral("dd.mm.yyyy"), v));
    else if (o & joDateAsDateTime)
        n.SetDouble(v);
    else
        n.SetString(fastFormat(v, ffDate));
}

void setTime(TkzJsonNode &n, TDateTime v, TkzJsonOptions o)
{
    // Same order rule as setDate; with no flag the time is "hh:nn".
    if (o & joTimeDot)
        n.SetString(TkzDateTime::FormatDateTime(QStringLiteral("hh.nn"), v));
    else if (o & joTimeSDot)
        n.SetString(TkzDateTime::FormatDateTime(QStringLiteral("hh.nn.ss"), v));
    else if (o & joTimeS)
        n.SetString(fastFormat(v, ffTimeS));
    else if (o & joTimeM)
        n.SetString(TkzDateTime::FormatDateTime(QStringLiteral("hh:nn:ss.zzz"), v));
    else if (o & joTimeAsDateTime)
        n.SetDouble(v);
    else
        n.SetString(fastFormat(v, ffTime));
}

void setDateTime(TkzJsonNode &n, TDateTime v, TkzJsonOptions o)
{
    // joDateAsDateTime, the flag setDate uses, also gives the raw number here. Without a flag the
    // text ends in 'Z'.
    if (o & joDateTimeAsUTC)
        n.SetString(fastFormat(v, ffUTC));
    else if (o & joDateAsDateTime)
        n.SetDouble(v);
    else
        n.SetString(fastFormat(v, ffUTCZ));
}

bool hasMember(TkzFieldType t)
{
    // putRecord and FromDataset both skip these kinds, so every member they create has a case in
    // setField.
    return t != TkzFieldType::ftBCD && t != TkzFieldType::ftTimeStamp && t != TkzFieldType::ftUnknown;
}

// The member value of one field (a kind with a member, see hasMember).
void setField(TkzJsonNode &n, const TkzField *f, TkzJsonOptions o)
{
    switch (f->DataType()) {
    case TkzFieldType::ftString:
    case TkzFieldType::ftFixedChar:
    case TkzFieldType::ftWideString:
    case TkzFieldType::ftMemo:
    case TkzFieldType::ftWideMemo: n.SetString(f->AsString()); break;
    case TkzFieldType::ftSmallint:
    case TkzFieldType::ftInteger:
    case TkzFieldType::ftWord:
    case TkzFieldType::ftLargeint: n.SetInt(f->AsLargeInt()); break;
    // A null boolean field is written as false, not as JSON null.
    case TkzFieldType::ftBoolean: n.SetBoolean(!f->IsNull() && f->AsBoolean()); break;
    case TkzFieldType::ftFloat: n.SetDouble(f->AsFloat()); break;
    case TkzFieldType::ftCurrency: n.SetCurrency(f->AsCurrency()); break;
    case TkzFieldType::ftDate: setDate(n, f->AsDateTime(), o); break;
    case TkzFieldType::ftTime: setTime(n, f->AsDateTime(), o); break;
    case TkzFieldType::ftDateTime: setDateTime(n, f->AsDateTime(), o); break;
    case TkzFieldType::ftBlob:
        // A null blob is written as JSON null; any other blob as line-broken Base64.
        if (f->IsNull())
            n.SetNull();
        else
            n.SetString(mimeBase64(f->AsBytes()));
        break;
    default: break; // BCD, time stamps, unknown: no member
    }
}

// Adds one member per field of the dataset's current record to mNode, named exactly like the
// field.
void putRecord(const TkzJsonNodePtr &mNode, TkzDataSet *ds, TkzJsonOptions o)
{
    for (int i = 0; i < ds->FieldCount(); ++i) {
        const TkzField *f = ds->Field(i);
        if (!hasMember(f->DataType()))
            continue;
        const TkzJsonNodePtr n = TkzJsonNode::CreateNull();
        setField(*n, f, o);
        mNode->Put(f->FieldName(), n);
    }
}

TkzJsonNodePtr scalarNode(const QVariant &v)
{
    // Returns nullptr for every other kind, and the caller then drops the element.
    switch (TkzRtti::KindOfValue(v)) {
    case tkInteger:
    case tkInt64: return TkzJsonNode::CreateInt(v.toLongLong());
    case tkChar:
    case tkString:
    case tkWChar:
    case tkLString:
    case tkWString:
    case tkUString: return TkzJsonNode::CreateString(v.toString());
    case tkEnumeration: return TkzJsonNode::CreateBoolean(v.toBool());
    case tkFloat: return TkzJsonNode::CreateDouble(v.toDouble());
    default: return nullptr;
    }
}

QObject *objectOf(const QVariant &v)
{
    // Only variants whose meta type is a QObject pointer qualify; the pointer is read from the
    // variant's storage.
    if (!v.isValid() || !(v.metaType().flags() & QMetaType::PointerToQObject))
        return nullptr;
    return *static_cast<QObject *const *>(v.constData());
}

void putObject(const TkzJsonNodePtr &mNode, const TkzRttiObject &mObject, TkzJsonOptions o, int mDepth)
{
    if (!mObject)
        return;
    // Depth counts nested objects, so a chain of more than 64 objects, or a reference cycle,
    // raises instead of recursing without end.
    if (mDepth > kMaxObjectDepth)
        kzRaise(QStringLiteral("Die Objekte sind zu tief verschachtelt (Kreisbezug?)."));
    for (const TkzRttiProperty &p : TkzRtti::GetPropertiesOfObject(mObject)) {
        if (!p.IsReadable())
            continue;
        QString lName = (o & joUseAttributes) ? TkzRtti::GetAttributeJsonNameOfProperty(p) : p.Name();
        if (o & joKeysLowerCase)
            lName = kzLowerAZ(lName);
        const TkzTypeKind k = p.Kind();
        // Properties of unknown kind become null without their value being read.
        if (k == tkUnknown) {
            mNode->Put(lName, TkzJsonNode::CreateNull());
            continue;
        }
        const QVariant v = p.GetValue(mObject);
        switch (k) {
        case tkInteger:
        case tkInt64: mNode->Put(lName, TkzJsonNode::CreateInt(v.toLongLong())); break;
        case tkChar:
        case tkString:
        case tkWChar:
        case tkLString:
        case tkWString:
        case tkUString: mNode->Put(lName, TkzJsonNode::CreateString(v.toString())); break;
        case tkEnumeration:
            // Booleans arrive as enumerations; they become JSON booleans, and every other
            // enumeration becomes its integer.
            if (v.metaType().id() == QMetaType::Bool)
                mNode->Put(lName, TkzJsonNode::CreateBoolean(v.toBool()));
            else
                mNode->Put(lName, TkzJsonNode::CreateInt(v.toLongLong()));
            break;
        case tkFloat: {
            // Float properties are told apart by type name: TDateTime, TDate and TTime become
            // text, and any other float becomes a double.
            const QString t = p.TypeName();
            const double d = v.toDouble();
            if (kzSameTextAZ(t, QStringLiteral("TDateTime")))
                mNode->Put(lName, TkzJsonNode::CreateString((o & joDateTimeAsUTCZ) ? TkzDateTime::DateTimeToUTCZ(d)
                                                                                    : TkzDateTime::DateTimeToUTC(d)));
            else if (kzSameTextAZ(t, QStringLiteral("TDate")))
                mNode->Put(lName, TkzJsonNode::CreateString(TkzDateTime::MySQLDate(d)));
            else if (kzSameTextAZ(t, QStringLiteral("TTime")))
                mNode->Put(lName, TkzJsonNode::CreateString((o & joTimeWithSeconds) ? TkzDateTime::MySQLTimeS(d)
                                                                                     : TkzDateTime::MySQLTime(d)));
            else
                mNode->Put(lName, TkzJsonNode::CreateDouble(d));
            break;
        }
        case tkClass: {
            QObject *lChild = objectOf(v);
            if (!lChild) {
                mNode->Put(lName, TkzJsonNode::CreateNull());
                break;
            }
            TkzJsonNodePtr lSub = TkzJsonNode::CreateObject();
            // Nested objects always use UTC date-times and attribute names, whatever options the
            // caller passed.
            putObject(lSub, TkzRttiObject(lChild), joDateTimeAsUTC | joUseAttributes, mDepth + 1);
            mNode->Put(lName, lSub);
            break;
        }
        case tkDynArray: {
            // List-valued properties: their scalar elements.
            TkzJsonNodePtr lArr = TkzJsonNode::CreateArray();
            if (v.canConvert<QSequentialIterable>()) {
                const QSequentialIterable it = v.value<QSequentialIterable>();
                for (const QVariant &e : it)
                    if (TkzJsonNodePtr n = scalarNode(e))
                        lArr->Append(n);
            }
            mNode->Put(lName, lArr);
            break;
        }
        default: break;  // sets, variants, records, interfaces
        }
    }
}

// A list of the property's type from a JSON array: scalar elements as values, object elements
// of lists of objects as the objects AsObject makes (children of the record); invalid when the
// property holds no list.
QVariant listValue(const TkzRttiProperty &mProp, const TkzRttiObject &mRecord, const TkzJsonNodePtr &mArray)
{
    // Builds an empty list of the property's own type and appends converted elements. A property
    // type that cannot be viewed as a sequence returns an invalid variant. An element that does
    // not convert to the element type raises.
    const QMetaType t = mProp.MetaProperty().metaType();
    QVariant lList(t);
    if (!lList.canView<QSequentialIterable>())
        return QVariant();
    QSequentialIterable it = lList.view<QSequentialIterable>();
    const QMetaType lElementType = it.metaContainer().valueMetaType();
    for (const TkzJsonNodePtr &e : mArray->Elements()) {
        QVariant v;
        switch (e ? e->DataType() : jtNull) {
        case jtBoolean: v = e->AsBoolean(); break;
        case jtDouble: v = e->AsDouble(); break;
        case jtCurrency: v = e->AsCurrency(); break;
        case jtInt: v = e->AsInteger(); break;
        case jtString: v = e->AsString(); break;
        case jtObject: {
            const QMetaObject *lClass = lElementType.metaObject();
            if (!(lElementType.flags() & QMetaType::PointerToQObject) || !lClass)
                continue;
            // Object elements are made through AsObject, so only registered classes named by
            // "@xdata.type" are accepted, and the result must inherit the list's element class.
            TkzRttiObject lChild = kzJsonFromNode(e)->AsObject();
            if (!lChild || !lChild.IsQObject() || !lChild.Meta()->inherits(lClass))
                continue;  // no class registered for JSON, or another class
            if (!mRecord.IsQObject())
                kzRaise(QStringLiteral("Die Eigenschaft \"%1\" kann nur in einem QObject-Datensatz Objekte erhalten.")
                            .arg(mProp.Name()));
            // Release takes the object out of the wrapper, and the record becomes its parent, so
            // the record owns every object placed in the list.
            QObject *c = static_cast<QObject *>(lChild.Release());
            c->setParent(static_cast<QObject *>(mRecord.Ptr()));
            v = QVariant(lElementType, &c);
            break;
        }
        default: continue;  // null and arrays
        }
        // For QVariant lists the element is kept as read, with no conversion.
        if (lElementType.id() != QMetaType::QVariant && !v.convert(lElementType))
            kzRaise(QStringLiteral("Der Wert passt nicht zum Typ der Eigenschaft \"%1\" (%2).")
                        .arg(mProp.Name(), QString::fromLatin1(t.name())));
        it.addValue(v);
    }
    return lList;
}

} // namespace

TkzJsonNodePtr TkzIOJsonGeneric::ToJson() const
{
    TkzJsonNodePtr o = TkzJsonNode::CreateObject();
    const IkzJsonPtr p = Parent();
    // Only the parent is written, under "FParent", as its object node or null.
    o->Put(QStringLiteral("FParent"), p ? p->AsSO() : TkzJsonNode::CreateNull());
    return o;
}

IkzJsonPtr kzJsonFromObject(const TkzRttiObject &mObject, TkzJsonOptions mOptions)
{
    return kzJson()->FromObject(mObject, mOptions);
}

IkzJsonPtr TkzJson::FromDSRecord(TkzDataSet *mDataset, TkzJsonOptions mOptions)
{
    if (!mDataset)
        kzRaise(QStringLiteral("Keine Datenmenge angegeben."));
    if (!mDataset->Active())
        kzRaise(QStringLiteral("Die Datenmenge ist geschlossen."));
    // Members are added to the current object; the dataset must be open.
    putRecord(FObj, mDataset, mOptions);
    return self();
}

IkzJsonPtr TkzJson::FromDataset(TkzDataSet *mDataset, TkzJsonOptions mOptions)
{
    if (!mDataset)
        kzRaise(QStringLiteral("Keine Datenmenge angegeben."));
    const TkzJsonNodePtr lArr = TkzJsonNode::CreateArray();
    // The new array replaces the current node. If that node was the document root, the array
    // becomes the root too.
    if (FObj == FBaseObj)
        FBaseObj = lArr;
    FObj = lArr;
    // Every record object has one layout: the field names in order (a repeated name once, with
    // the last such field's value), each record's values made in one allocation.
    QStringList lNames;
    for (int i = 0; i < mDataset->FieldCount(); ++i)
        if (hasMember(mDataset->Field(i)->DataType()))
            lNames.append(mDataset->Field(i)->FieldName());
    const TkzJsonShape lShape(lNames);
    // Maps each shape slot to a field index. Because the loop overwrites, a repeated name ends on
    // its last field.
    std::vector<int> lFieldOf(std::size_t(lShape.Count()), -1);
    for (int i = 0; i < mDataset->FieldCount(); ++i)
        if (hasMember(mDataset->Field(i)->DataType()))
            lFieldOf[std::size_t(lShape.IndexOf(mDataset->Field(i)->FieldName()))] = i;
    IkzDatasetPtr ds = kzDS(mDataset, false);
    // Controls are re-enabled on both the normal and the exception path.
    ds->DisableControls();
    try {
        ds->ForEach([&](const IkzDSRecordPtr &r) {
            TkzDataSet *lDs = r->DS();
            lArr->Append(lShape.Create([&](int k, TkzJsonNode &n) {
                setField(n, lDs->Field(lFieldOf[std::size_t(k)]), mOptions);
            }));
        });
    } catch (...) {
        ds->EnableControls();
        throw;
    }
    ds->EnableControls();
    return self();
}

IkzJsonPtr TkzJson::FromObject(const TkzRttiObject &mObject, TkzJsonOptions mOptions)
{
    putObject(FObj, mObject, mOptions, 0);
    return self();
}

QString TkzJson::GetFieldDefs(bool mKeysToLower, int mMaxStringLen)
{
    // Arrays have no field list, so they give an empty text.
    if (FObj->IsType(jtArray))
        return QString();
    QStringList lItems;
    ForEach([&](const QString &mName, const TkzJsonNodePtr &mNode) {
        const QString n = mKeysToLower ? kzLowerAZ(mName) : mName;
        switch (mNode ? mNode->DataType() : jtNull) {
        case jtNull:
        // Example: {"Name":"x","Age":3} with mMaxStringLen 40 gives "s40_Name;i_Age". A null
        // counts as a string.
        case jtString: lItems << QStringLiteral("s%1_%2").arg(mMaxStringLen).arg(n); break;
        case jtBoolean: lItems << QStringLiteral("b_") + n; break;
        case jtDouble: lItems << QStringLiteral("f_") + n; break;
        case jtCurrency: lItems << QStringLiteral("c_") + n; break;
        case jtInt: lItems << QStringLiteral("i_") + n; break;
        default: break;  // nested objects and arrays
        }
    });
    return lItems.join(QLatin1Char(';'));
}

QString TkzJson::ToUrlArgs(const QString &mParams, TkzUrlArgOptions mOptions)
{
    QStringList lNames;
    // With no names given, all top-level keys are used; otherwise mParams is split at commas.
    if (mParams.isEmpty()) {
        const IkzSListPtr k = KeysAsList();
        for (int i = 0; k && i < k->Count(); ++i)
            lNames << k->GetItem(i);
    } else {
        lNames = kzSplitPieces(mParams, QStringLiteral(","));
    }
    static const QStringList lHolders = {QString(), QStringLiteral("obj."), QStringLiteral("ids."),
                                         QStringLiteral("config.")};
    IkzKVMappingPtr lArgs = kzKVMapping();
    for (const QString &lName : lNames) {
        TkzJsonNodePtr v;
        // Each name is looked up plainly, then under "obj.", "ids." and "config."; the first key
        // that exists wins.
        for (const QString &h : lHolders) {
            if (KeyExists(h + lName)) {
                v = lookup(h + lName);
                break;
            }
        }
        if (!v)
            continue;
        // Integers go in as they are and strings are percent-encoded; other kinds are skipped.
        if (v->IsType(jtInt)) {
            lArgs->Add(lName, v->AsInteger());
        } else if (v->IsType(jtString)) {
            // "%20" is first turned back into a space so it is not encoded twice.
            QString t = v->AsString().replace(QStringLiteral("%20"), QStringLiteral(" "));
            if (mOptions & uaoStringQuoted) {
                // Quoted form: "a b'c" becomes "a b''c", is encoded with the quote kept, and is
                // wrapped, giving "'a%20b''c'".
                t.replace(QLatin1Char('\''), QStringLiteral("''"));
                lArgs->Add(lName, QLatin1Char('\'') + QString::fromLatin1(QUrl::toPercentEncoding(t, "'")) +
                                      QLatin1Char('\''));
            } else {
                lArgs->Add(lName, QString::fromLatin1(QUrl::toPercentEncoding(t)));
            }
        }
    }
    return lArgs->Join(QStringLiteral("="), QStringLiteral("&"));
}

IkzJsonPtr TkzJson::DeleteAureliusKeys()
{
    DeleteKey(QStringLiteral("$id"));
    DeleteKey(QStringLiteral("@xdata.type"));
    return self();
}

QString TkzJson::GetXDataClassname()
{
    if (!FObj->IsType(jtObject))
        return QString();
    // The member name must match exactly, including case; a non-object gives an empty name.
    for (const auto &m : FObj->Members())
        if (m.first == QLatin1String("@xdata.type"))
            return m.second ? m.second->AsString() : QString();
    return QString();
}

TkzRttiObject TkzJson::AsObject()
{
    const QString lClass = GetXDataClassname();
    // Only classes registered for JSON mapping are made from received data.
    if (lClass.isEmpty() || !TkzRtti::IsJsonMapped(lClass))
        return {};
    TkzRttiObject o = TkzRtti::CreateObjectByClassname(lClass);
    if (o)
        ProcessXDataObject(o, QString());
    return o;
}

void TkzJson::ProcessXDataObject(const TkzRttiObject &mObject, const QString &mPropertiesExcept)
{
    if (!mObject)
        return;
    const IkzSListPtr lExcept = kzSListFromStrings(kzSplitPieces(mPropertiesExcept, QStringLiteral(",")));
    ForEach([&](const QString &mName, const TkzJsonNodePtr &mNode) {
        if (lExcept->Contains(mName, false))
            return;
        TkzRttiProperty p = TkzRtti::GetProperty(mObject, mName);
        // With no property of that name, a property whose kzJsonNameAttribute text matches is
        // used; if several match, the last one wins.
        if (!p) {
            for (const TkzRttiProperty &q : TkzRtti::GetPropertiesOfObject(mObject))
                for (const TkzRttiAttribute &a : q.Attributes())
                    if (kzSameTextAZ(a.ClassName, QStringLiteral("kzJsonNameAttribute")) && kzSameTextAZ(a.Text, mName))
                        p = q;
        }
        if (!p)
            return;  // no property of that name: nothing to set
        QVariant v;
        // Null and object members leave v invalid, and that invalid variant is still passed to
        // SetValue.
        switch (mNode ? mNode->DataType() : jtNull) {
        case jtBoolean: v = mNode->AsBoolean(); break;
        case jtDouble: v = mNode->AsDouble(); break;
        case jtCurrency: v = mNode->AsCurrency(); break;
        case jtInt: v = mNode->AsInteger(); break;
        case jtString:
            // Strings go to TDate or TDateTime properties as parsed day numbers, with unparsable
            // text stored as 0; other float properties get an invalid variant.
            if (p.Kind() == tkFloat) {
                const QString t = p.TypeName();
                if (kzSameTextAZ(t, QStringLiteral("TDate")) || kzSameTextAZ(t, QStringLiteral("TDateTime"))) {
                    try {
                        v = TkzDateTime::DateStrToDateTime(mNode->AsString(), -1);
                    } catch (const std::exception &) {
                        v = 0.0;
                    }
                }
            } else {
                v = mNode->AsString();
            }
            break;
        case jtArray:
            // Lists are filled with the scalar elements; no method of the object is called.
            if (p.Kind() == tkDynArray)
                v = listValue(p, mObject, mNode);
            break;
        default: break;
        }
        p.SetValue(mObject, v);
    });
}

std::shared_ptr<TkzIOJsonGeneric> TkzJson::Gen()
{
    // Created on the first call and kept in FRes, so later calls return the same object.
    if (!FRes)
        FRes = std::make_shared<TkzIOJsonGeneric>(self());
    return FRes;
}

// Always returns nullptr, whatever the argument.
std::shared_ptr<IkzDataset> TkzJson::AsDataset(const QString &) { return nullptr; }

} // namespace kz
