// Records and datasets to and from the JSON document.
#include "Common/base/kzexception.h"
#include "Common/data/kzdatautil.h"
#include "Common/data/kzdsops.h"
#include "Common/datetime/kzdatetime.h"
#include "Common/json/kzjson.h"
#include "Common/json/kzjsonnode.h"

namespace kz::data {

namespace {

// Writes each member of a JSON object into the field of the current record whose name the mapping
// gives. Excluded names are checked on the JSON key before mapping. Unknown fields, non-object
// nodes, and members holding objects or arrays leave the record untouched. No Edit or Post happens
// here; the caller handles the dataset state.
void ApplyObject(TkzDataSet *ds, const TkzJsonNodePtr &mNode, const QStringList &mExclude,
                 const IkzKVMappingPtr &mMapping)
{
    if (!mNode || !mNode->IsType(jtObject))
        return;
    for (const auto &m : mNode->Members()) {
        if (NameListContains(mExclude, m.first))
            continue;
        TkzField *f = ds->FindField(MapName(mMapping, m.first));
        if (!f)
            continue;
        const TkzJsonNodePtr &v = m.second;
        switch (v ? v->DataType() : jtNull) {
        case jtNull: f->Clear(); break;
        case jtBoolean: f->SetAsBoolean(v->AsBoolean()); break;
        case jtDouble: f->SetAsFloat(v->AsDouble()); break;
        case jtCurrency: f->SetAsCurrency(v->AsCurrency()); break;
        case jtInt: f->SetAsLargeInt(v->AsInteger()); break;
        case jtString: {
            const TkzFieldType t = f->DataType();
            // A string going into a date, date-time or time-stamp field is parsed as date text;
            // any other field gets it unchanged.
            if (t == TkzFieldType::ftDate || t == TkzFieldType::ftDateTime || t == TkzFieldType::ftTimeStamp)
                f->SetAsDateTime(TkzDateTime::DateStrToDateTime(v->AsString(), -1));
            else
                f->SetAsString(v->AsString());
            break;
        }
        default:
            break;  // objects and arrays are skipped
        }
    }
}

TkzJsonNodePtr RootOf(const std::shared_ptr<IkzJson> &mJson)
{
    // Raises when there is no document; otherwise the root node is returned for both object and
    // array documents.
    if (!mJson)
        kzRaise(QStringLiteral("Kein JSON-Dokument angegeben."));
    return mJson->AsSO();
}

} // namespace

void DatasetFromJson(TkzDataSet *ds, const std::shared_ptr<IkzJson> &mJson, const IkzKVMappingPtr &mMapping)
{
    const TkzJsonNodePtr lRoot = RootOf(mJson);
    // Each array element becomes a new appended and posted record, without the mapping. If one
    // fails, that insert is cancelled and the exception goes on, while records posted before it
    // stay.
    if (lRoot->IsType(jtArray)) {
        for (const auto &lElement : lRoot->Elements()) {
            ds->Append();
            try {
                ApplyObject(ds, lElement, {}, {});
                ds->Post();
            } catch (...) {
                ds->Cancel();
                throw;
            }
        }
        return;
    }
    // An object root fills the current record, with the mapping, and is neither appended nor
    // posted.
    ApplyObject(ds, lRoot, {}, mMapping);
}

void RecordFromJson(TkzDataSet *ds, const std::shared_ptr<IkzJson> &mJson, const QString &mExclude,
                    const IkzKVMappingPtr &mMapping)
{
    ApplyObject(ds, RootOf(mJson), NameList(mExclude), mMapping);
}

std::shared_ptr<IkzJson> RecordToJsonSO(TkzDataSet *ds, const QString &mExclude, const IkzKVMappingPtr &mMapping)
{
    const QStringList lExclude = NameList(mExclude);
    TkzJsonNodePtr o = TkzJsonNode::CreateObject();
    for (int i = 0; i < ds->FieldCount(); ++i) {
        TkzField *f = ds->Field(i);
        if (NameListContains(lExclude, f->FieldName()))
            continue;
        const TkzFieldType t = f->DataType();
        // Blob fields get no member at all.
        if (t == TkzFieldType::ftBlob)
            continue;
        // Keys are the lower-cased field names. A mapped name is used instead, with its case kept,
        // only when the mapping changes the name.
        QString lKey = kzLowerAZ(f->FieldName());
        if (mMapping) {
            const QString lMapped = MapName(mMapping, f->FieldName());
            if (lMapped != f->FieldName())
                lKey = lMapped;
        }
        TkzJsonNodePtr v;
        if (f->IsNull())
            v = TkzJsonNode::CreateNull();
        else if (IsIntegerType(t))
            v = TkzJsonNode::CreateInt(f->AsLargeInt());
        else if (t == TkzFieldType::ftBoolean)
            v = TkzJsonNode::CreateBoolean(f->AsBoolean());
        else if (t == TkzFieldType::ftCurrency)
            v = TkzJsonNode::CreateCurrency(f->AsCurrency());
        else if (IsFloatType(t))
            v = TkzJsonNode::CreateDouble(f->AsFloat());
        else if (t == TkzFieldType::ftTime)
            v = TkzJsonNode::CreateString(ToQDateTime(f->AsDateTime()).time().toString(QStringLiteral("HH:mm:ss")));
        else if (IsDateType(t))
            v = TkzJsonNode::CreateString(DbDateTimeText(ToQDateTime(f->AsDateTime())));
        else
            v = TkzJsonNode::CreateString(f->AsString());
        o->Put(lKey, v);
    }
    return kzJsonFromNode(o);
}

QString RecordToJsonText(TkzDataSet *ds, const QString &mExclude, const IkzKVMappingPtr &mMapping)
{
    const std::shared_ptr<IkzJson> j = RecordToJsonSO(ds, mExclude, mMapping);
    // With no document the text is an empty object; otherwise Format1 indents by two spaces.
    if (!j)
        return QStringLiteral("{}");
    return j->Format1(QStringLiteral("  "));
}

} // namespace kz::data
