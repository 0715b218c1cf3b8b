/*
 * Keeps one current record of a data source as a list of key/value pairs. The record comes from
 * the service (new entity or fetch by id), from a local table (the cms_data_ name taken from
 * cms_datasrc) or from a dataset. Keys are matched with A-Z folded, and the record is saved back
 * through the data-source port. Table and column names must pass pq7IsPlainName before they are
 * quoted into SQL, and values are always bound as parameters. Service calls use FDataSourceID, so
 * Init has to run first; pq7DataSource does this for ids from 1 up.
 */
#include "webclients/pq7/pq7datasource.h"

#include "webclients/pq7/pq7profile.h"

#include "Common/base/kzexception.h"
#include "Common/data/kzdataset.h"
#include "Common/data/kzsqlquery.h"
#include "Common/log/kzlog.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

namespace kzweb::pq7 {

namespace {

// Keys compare folding A-Z only.
bool SameKey(const QString &a, const QString &b)
{
    // Only ASCII capitals are folded: "ID" equals "id", but "Ä" and "ä" differ. Strings of
    // different length fail at once.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        QChar x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z')
            x = QChar(x.unicode() + 32);
        if (y >= u'A' && y <= u'Z')
            y = QChar(y.unicode() + 32);
        if (x != y)
            return false;
    }
    return true;
}

QString CheckedName(const QString &mName, const QString &mWhat)
{
    // The message shows at most 80 characters of the rejected name.
    if (!pq7IsPlainName(mName))
        kz::kzRaise(QStringLiteral("Ungültiger %1: \"%2\" (erlaubt sind A-Z, a-z, 0-9 und _, höchstens 64 Zeichen).")
                        .arg(mWhat, mName.left(80)));
    return mName;
}

} // namespace

bool pq7IsPlainName(const QString &mName)
{
    // Anchored and limited to 1 to 64 characters, so an empty name fails; the pattern is compiled
    // once.
    static const QRegularExpression r(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    return r.match(mName).hasMatch();
}

Tpq7DataSource::Tpq7DataSource(Ipq7ConnectionPtr mConnection) : FConnection(std::move(mConnection)) {}

Tpq7DataSource::~Tpq7DataSource() = default;

// The first matching pair wins, and null entries are skipped. A missing key returns an empty
// string, the same as an empty value.
QString Tpq7DataSource::GetValues(const QString &Fieldname) const
{
    for (const auto &p : FCurRec)
        if (p && SameKey(p->key(), Fieldname))
            return p->value();
    return {};
}

// Updates only the first matching pair; otherwise it appends a pair that keeps Fieldname's
// spelling.
void Tpq7DataSource::SetValues(const QString &Fieldname, const QString &Value)
{
    for (auto &p : FCurRec)
        if (p && SameKey(p->key(), Fieldname)) {
            p->setValue(Value);
            return;
        }
    auto lPair = std::make_unique<KeyValueData>();
    lPair->setKey(Fieldname);
    lPair->setValue(Value);
    FCurRec.push_back(std::move(lPair));
}

// Unlike GetValues, the last "id" pair wins. No id gives 0; " 42 " gives 42, while "4x" raises.
int Tpq7DataSource::ID() const
{
    const KeyValueData *lLast = nullptr;
    for (const auto &p : FCurRec)
        if (p && SameKey(p->key(), QStringLiteral("id")))
            lLast = p.get();
    if (!lLast)
        return 0;
    bool lOk = false;
    const int lID = lLast->value().trimmed().toInt(&lOk);
    if (!lOk)
        kz::kzRaise(QStringLiteral("\"%1\" ist kein gültiger Integerwert.").arg(lLast->value()));
    return lID;
}

// The second argument is ignored; only the current record changes, and nothing is saved.
Ipq7DataSourcePtr Tpq7DataSource::ActivateEntity(bool mActivate, int)
{
    SetValues(QStringLiteral("c_aktiv"), mActivate ? QStringLiteral("1") : QStringLiteral("0"));
    return Self();
}

// ordered_json keeps the record's order, and a repeated key keeps its first position but takes the
// later value. With an indent of 2 and ensure_ascii false, non-ASCII stays UTF-8; an empty record
// gives "{}".
QString Tpq7DataSource::AsJson() const
{
    nlohmann::ordered_json lObject = nlohmann::ordered_json::object();
    for (const auto &p : FCurRec)
        if (p)
            lObject[p->key().toStdString()] = p->value().toStdString();
    return QString::fromStdString(lObject.dump(2, ' ', false));
}

// The service creates the entity, then c_domain and c_aktiv are set or appended. If the call
// raises, FCurRec stays as EmptyCurRec left it. Nothing is saved.
void Tpq7DataSource::CreateNewEntity()
{
    EmptyCurRec();
    DataSourceEntity lNew;
    FConnection->DoThreaded([&] { lNew = FConnection->DataSourcePort()->createEntityByDataSource(FDataSourceID); });
    FCurRec = std::move(lNew);
    SetValues(QStringLiteral("c_domain"), QStringLiteral("0"));
    SetValues(QStringLiteral("c_aktiv"), QStringLiteral("1"));
}

// Builds the record locally, without asking the service, and saves it only when mSave is set.
void Tpq7DataSource::CreateNewEntity(int mID, bool mSave)
{
    EmptyCurRec();
    SetValues(QStringLiteral("id"), QString::number(mID));
    SetValues(QStringLiteral("c_domain"), QStringLiteral("0"));
    SetValues(QStringLiteral("c_aktiv"), QStringLiteral("1"));
    if (mSave)
        SaveCurRec();
}

// Only stores the id; nothing is fetched.
Ipq7DataSourcePtr Tpq7DataSource::Init(int mDataSourceID)
{
    FDataSourceID = mDataSourceID;
    return Self();
}

// The row is returned as a separate record, and service errors propagate.
DataSourceEntity Tpq7DataSource::FetchRow(int mID)
{
    DataSourceEntity lRow;
    FConnection->DoThreaded([&] { lRow = FConnection->DataSourcePort()->fetchDataSourceRowById(FDataSourceID, mID); });
    return lRow;
}

bool Tpq7DataSource::FindEntityByID(int mID)
{
    EmptyCurRec();
    try {
        FCurRec = FetchRow(mID);
    } catch (const std::exception &e) {
        // Not a "not found": the row could not be fetched.
        kz::TkzLog::SendException(QStringLiteral("FindEntityByID %1/%2: Abruf fehlgeschlagen").arg(FDataSourceID).arg(mID), e);
        EmptyCurRec();
    }
    // True only for a non-empty row, so an unknown id and a failed fetch both give false.
    return !FCurRec.empty();
}

// An empty record raises, and so does a false answer from the service; service exceptions
// propagate.
void Tpq7DataSource::SaveCurRec()
{
    if (FCurRec.empty())
        kz::kzRaise(pq7NoRecordMessage());
    bool lSaved = false;
    FConnection->DoThreaded(
        [&] { lSaved = FConnection->DataSourcePort()->saveEntityByDataSource(FCurRec, FDataSourceID); });
    if (!lSaved)
        kz::kzRaise(pq7SaveRefusedMessage());
}

// Saves the whole current record, not just the one field.
void Tpq7DataSource::SaveValue(const QString &mFieldname, const QString &mValue)
{
    SetValues(mFieldname, mValue);
    SaveCurRec();
}

void Tpq7DataSource::SaveValue(const QString &mFieldname, int mValue)
{
    SaveValue(mFieldname, QString::number(mValue));
}

Ipq7DataSourcePtr Tpq7DataSource::SetDomain(int mDomainID, int mID)
{
    // Example with current id 7: SetDomain(3, 7) only sets c_domain locally. SetDomain(3, 9)
    // fetches row 9, makes it the current record and saves it with c_domain 3. ID() may raise
    // here.
    if (mID == 0 || mID == ID()) {
        SetValues(QStringLiteral("c_domain"), QString::number(mDomainID));
        return Self();
    }
    // The other row goes into a record of its own: a failed fetch raises, a row the service
    // does not know changes nothing, and both keep the current record.
    DataSourceEntity lRow = FetchRow(mID);
    if (lRow.empty())
        return Self();
    FCurRec = std::move(lRow);
    SaveValue(QStringLiteral("c_domain"), mDomainID);
    return Self();
}

QString Tpq7DataSource::Tablename(const kz::TkzConnectionPtr &mDB)
{
    // The result is cached; the lookup runs only while the name is empty and mDB is set. Example:
    // db_table "kurse" becomes "cms_data_kurse".
    if (FTablename.isEmpty() && mDB) {
        kz::IkzDatasetPtr lRow =
            kz::kzDSFromSQL(mDB, QStringLiteral("SELECT db_table FROM cms_datasrc WHERE id = :id"), false,
                            {{QStringLiteral("id"), FDataSourceID}});
        const QString lTable = lRow->ResultEmpty() ? QString() : lRow->AsS(QStringLiteral("db_table"));
        if (!lTable.isEmpty())
            FTablename = QStringLiteral("cms_data_") + CheckedName(lTable, QStringLiteral("Tabellenname der Datasource"));
    }
    if (FTablename.isEmpty())
        kz::kzRaise(QStringLiteral("Es wurde kein Tablename für die Datasource gefunden."));
    return FTablename;
}

// The name is taken as the full table name, and no prefix is added.
Ipq7DataSourcePtr Tpq7DataSource::Tablename(const QString &mTablename)
{
    FTablename = CheckedName(mTablename, QStringLiteral("Tabellenname"));
    return Self();
}

// Copies each field of the dataset's current row as a string, in dataset order, and always returns
// true.
bool Tpq7DataSource::TakeFields(const kz::IkzDatasetPtr &mDS)
{
    DataSourceEntity lRec;
    mDS->ForEachField([&](kz::TkzField *f) {
        auto lPair = std::make_unique<KeyValueData>();
        lPair->setKey(f->FieldName());
        lPair->setValue(f->AsString());
        lRec.push_back(std::move(lPair));
    });
    FCurRec = std::move(lRec);
    return true;
}

bool Tpq7DataSource::LoadEntityByID(const kz::IkzDatasetPtr &mDS, int mID)
{
    EmptyCurRec();
    // A null dataset or an id that is not found leaves the record emptied and returns false.
    if (!mDS || !mDS->Locate(QStringLiteral("id"), mID, kz::TkzLocateOptions()))
        return false;
    return TakeFields(mDS);
}

bool Tpq7DataSource::LoadEntityByID(const kz::TkzConnectionPtr &mDB, int mID)
{
    const QString lTable = kz::TkzSqlQuery::QuoteIdent(mDB, Tablename(mDB));
    kz::IkzDatasetPtr lDS = kz::kzDSFromSQL(mDB, QStringLiteral("SELECT * FROM %1 WHERE id = :id").arg(lTable), false,
                                            {{QStringLiteral("id"), mID}});
    return LoadEntityByID(lDS, mID);
}

bool Tpq7DataSource::LoadEntityByBound(const kz::TkzConnectionPtr &mDB, const QString &mKey, const QVariant &mValue)
{
    const QString lTable = kz::TkzSqlQuery::QuoteIdent(mDB, Tablename(mDB));
    const QString lColumn = kz::TkzSqlQuery::QuoteIdent(mDB, CheckedName(mKey, QStringLiteral("Feldname")));
    kz::IkzDatasetPtr lDS = kz::kzDSFromSQL(mDB, QStringLiteral("SELECT * FROM %1 WHERE %2 = :value").arg(lTable, lColumn),
                                            false, {{QStringLiteral("value"), mValue}});
    // Zero or several rows return false and leave the current record untouched.
    if (!lDS->ResultUnique())
        return false;
    return TakeFields(lDS);
}

bool Tpq7DataSource::LoadEntityByValue(const kz::TkzConnectionPtr &mDB, const QString &mKey, const QString &mValue)
{
    return LoadEntityByBound(mDB, mKey, mValue);
}

bool Tpq7DataSource::LoadEntityByValue(const kz::TkzConnectionPtr &mDB, const QString &mKey, int mValue)
{
    return LoadEntityByBound(mDB, mKey, mValue);
}

void Tpq7DataSource::CreateEmptyRecord(const kz::IkzDatasetPtr &mDS)
{
    EmptyCurRec();
    if (!mDS)
        return;
    mDS->ForEachField([&](kz::TkzField *f) {
        // The prefix test is case-sensitive: "title" gets an empty value, "c_aktiv" is skipped.
        if (!f->FieldName().startsWith(QLatin1String("c_")))
            SetValues(f->FieldName(), QString());
    });
}

Ipq7DataSourcePtr pq7DataSource(const Ipq7ConnectionPtr &mConnection, int mDataSourceID)
{
    auto lDS = std::make_shared<Tpq7DataSource>(mConnection);
    // Ids below 1 are not passed to Init.
    if (mDataSourceID >= 1)
        lDS->Init(mDataSourceID);
    return lDS;
}

} // namespace kzweb::pq7
