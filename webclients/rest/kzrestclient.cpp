/*
 * Implements the REST client on top of one HTTP client. The fluent setters forward headers,
 * authentication, body and timeout to that client and return the same object. Get, Post, Put,
 * Patch and Delete set the resource and execute at once. Afterwards the As... methods read the
 * last answer: as text, as a JSON tree or document, as single values or lists under "value", or as
 * a dataset built from an array or object member. Results are read fresh from the HTTP client on
 * each call, so they always reflect the latest request.
 */
#include "webclients/rest/kzrestclient.h"

#include "Common/base/kzexception.h"
#include "Common/base/kzformat.h"
#include "Common/data/kzdataset.h"
#include "Common/ini/kzinifile.h"
#include "Common/json/kzjson.h"
#include "Common/json/kzjsonnode.h"
#include "Common/lists/kzilist.h"
#include "Common/lists/kzslist.h"
#include "Common/log/kzlog.h"
#include "Common/system/kzfilemode.h"
#include "webclients/http/kzhttpclient.h"

#include <QHash>
#include <QUrl>

namespace kzweb {

namespace {

constexpr int MaxTextFieldLength = 4000;

// The fallback column definition, so callers get a dataset instead of nullptr. Its name part is
// "id": indexOf('_') is 1, so mid(2) gives "id".
const QString EmptyTableDefs = QStringLiteral("i_id");

// Texts become percent-encoded so that an argument cannot change the address around it.
QVariantList encodedArgs(const QVariantList &mArgs)
{
    QVariantList out;
    out.reserve(mArgs.size());
    for (const QVariant &v : mArgs) {
        // Numbers and booleans stay as they are. Any other value is sent as percent-encoded text;
        // for example "a/b c" becomes "a%2Fb%20c", so it cannot add path segments.
        if (kz::IsNumberVariant(v) || v.typeId() == QMetaType::Bool)
            out << v;
        else
            out << QString::fromLatin1(QUrl::toPercentEncoding(v.toString()));
    }
    return out;
}

// Columns of all elements together (first occurrence decides the kind), so that every scalar
// member that FromJson fills has its column.
QString fieldDefsOf(const kz::TkzJsonNodePtr &mArray)
{
    QStringList defs;
    QHash<QString, bool> seen;
    // Elements that are not objects are skipped, so an array of only numbers or strings yields
    // empty definitions.
    for (const kz::TkzJsonNodePtr &element : mArray->Elements()) {
        if (!element || !element->IsType(kz::jtObject))
            continue;
        const QString part = kz::kzJsonFromNode(element)->GetFieldDefs(true, MaxTextFieldLength);
        for (const QString &def : part.split(';', Qt::SkipEmptyParts)) {
            // Duplicates are keyed by the name after the first '_', not by the whole definition.
            // So if one element gives "i_age" and a later one "s_age", the later one is dropped
            // and the first kind is kept.
            const QString name = def.mid(def.indexOf('_') + 1);
            if (seen.contains(name))
                continue;
            seen.insert(name, true);
            defs << def;
        }
    }
    return defs.join(';');
}

kz::IkzDatasetPtr emptyTable() { return kz::kzDSFromFieldDefs(EmptyTableDefs); }

kz::IkzDatasetPtr tableFromArray(const kz::TkzJsonNodePtr &mArray)
{
    const QString defs = fieldDefsOf(mArray);
    // No usable columns still gives a dataset, the one-column empty table.
    if (defs.isEmpty())
        return emptyTable();
    kz::IkzDatasetPtr ds = kz::kzDSFromFieldDefs(defs);
    ds->FromJson(kz::kzJsonFromNode(mArray));
    // Positions the dataset on the first row so callers can read fields right away.
    ds->First();
    return ds;
}

class TkzRestClient : public IkzRestClient, public std::enable_shared_from_this<TkzRestClient>
{
public:
    explicit TkzRestClient(const QString &mBaseUrl) : FClient(kzHttpClientSparkle()), FRes(this)
    {
        // With an empty mBaseUrl the HTTP client's base address is left unchanged.
        if (!mBaseUrl.isEmpty()) {
            QString base = mBaseUrl;
            while (base.endsWith('/'))
                base.chop(1);
            FClient->BaseUrl(base + "/");
        }
    }
    ~TkzRestClient() override { FRes.Clear(); }

    IkzRestClientPtr AcceptJson() override { return AddHeader("Accept", "application/json"); }
    IkzRestClientPtr AddHeader(const QString &mKey, const QString &mValue) override
    {
        FClient->AddHeader(mKey, mValue);
        return self();
    }

    kz::IkzDatasetPtr AsDataset(const QString &mKey) override
    {
        const kz::TkzJsonNodePtr root = FClient->AsSO();
        const kz::TkzJsonNodePtr member = root && root->IsType(kz::jtObject) ? root->Get(mKey) : nullptr;
        // Empty arrays, missing keys, scalar members and a non-object root all fall through to the
        // empty table.
        if (member && member->IsType(kz::jtArray) && member->Count() > 0)
            return tableFromArray(member);
        if (member && member->IsType(kz::jtObject)) {
            if (member->Count() == 0)
                return emptyTable();
            // A single non-empty object is wrapped in a one-element array, so it becomes a dataset
            // with one row.
            auto array = kz::TkzJsonNode::CreateArray();
            array->Append(member);
            return tableFromArray(array);
        }
        return emptyTable();
    }

    kz::TkzJsonNodePtr AsSO(const QString &mRoot) const override
    {
        const kz::TkzJsonNodePtr so = FClient->AsSO();
        // An empty mRoot, or no parsed answer, returns the whole tree (or nullptr) unchanged.
        if (mRoot.isEmpty() || !so)
            return so;
        return so->GetPath(mRoot);
    }

    kz::IkzJsonPtr AsJson(const QString &mRoot) const override
    {
        kz::TkzJsonNodePtr so = AsSO(QString());
        // With no answer, the result is a document over an empty object instead of nullptr.
        kz::IkzJsonPtr doc = kz::kzJsonFromNode(so ? so : kz::TkzJsonNode::CreateObject());
        if (!mRoot.isEmpty())
            doc->Navigate(mRoot);
        return doc;
    }

    QString AsString() const override { return FClient->AsString(); }

    int AsIntValue(const QString &mKey) const override
    {
        // The answer text is parsed again on every call. Text that is not JSON gives 0 here and
        // empty results in the methods below.
        const kz::IkzJsonPtr doc = answerDocument();
        return doc ? doc->ToI(mKey, 0) : 0;
    }
    QString AsStrValue(const QString &mKey) const override
    {
        const kz::IkzJsonPtr doc = answerDocument();
        return doc ? doc->ToS(mKey, QString()) : QString();
    }
    kz::IkzIListPtr AsIList() const override
    {
        const kz::IkzJsonPtr doc = answerDocument();
        // Reads the list under the member "value". When there is no list, an empty one is returned
        // instead of nullptr.
        kz::IkzIListPtr list = doc ? doc->Navigate("value")->AsIList() : nullptr;
        return list ? list : kz::IkzIListPtr(std::make_shared<kz::TkzIList>());
    }
    kz::IkzSListPtr AsSList() const override
    {
        const kz::IkzJsonPtr doc = answerDocument();
        kz::IkzSListPtr list = doc ? doc->Navigate("value")->AsSList() : nullptr;
        return list ? list : kz::kzSList();
    }

    IkzRestClientPtr Authorization(const QString &mToken) override
    {
        FClient->Authorization(mToken);
        return self();
    }
    IkzRestClientPtr BasicAuth(const QString &mUsername, const QString &mPassword) override
    {
        FClient->BasicAuth(mUsername, mPassword);
        return self();
    }
    IkzRestClientPtr BasicAuth(const kz::IkzIniFilePtr &mIniFile, const QString &mSection) override
    {
        // Without a settings file this raises before any credentials are set.
        if (!mIniFile)
            kz::kzRaise("Keine Einstellungsdatei für die Anmeldung angegeben.");
        const QString password = mIniFile->ReadString(mSection, "PassWord", QString());
        const QString user = mIniFile->ReadString(mSection, "UserName", QString());
        // The readability check runs only when a password was actually read and the settings
        // object exposes a file name.
        if (!password.isEmpty() && mIniFile->Obj())
            kz::kzWarnWhenOthersMayRead(mIniFile->Obj()->FileName(), QStringLiteral("ein Kennwort"));
        return BasicAuth(user, password);
    }
    IkzRestClientPtr ContentType(const QString &mValue) override
    {
        FClient->ContentType(mValue);
        return self();
    }
    IkzRestClientPtr ContentTypeJson() override
    {
        FClient->ContentTypeJson();
        return self();
    }
    IkzRestClientPtr Data(const QString &mData) override
    {
        FClient->Data(mData);
        return self();
    }
    IkzRestClientPtr Data(const kz::TkzJsonNodePtr &mData) override
    {
        FClient->Data(mData);
        return self();
    }
    IkzRestClientPtr DataJson(const QString &mKey, const QString &mValue) override
    {
        FClient->DataJsonParam(mKey, mValue);
        return self();
    }
    IkzRestClientPtr DataJson(const QString &mKey, const QString &mValue, const QVariantList &mArgs) override
    {
        // The arguments are formatted into mValue before it is sent as a text member; they are not
        // percent-encoded here.
        return DataJson(mKey, kz::Format(mValue, mArgs));
    }
    IkzRestClientPtr DataJson(const QString &mKey, qint64 mValue) override
    {
        FClient->DataJsonParam(mKey, mValue);
        return self();
    }
    IkzRestClientPtr DataJson(const QString &mKey, bool mValue) override
    {
        FClient->DataJsonParam(mKey, mValue);
        return self();
    }
    IkzRestClientPtr DataJson(const QString &mKey, const kz::IkzIListPtr &mList) override
    {
        FClient->DataJsonParam(mKey, mList);
        return self();
    }
    IkzRestClientPtr Debug() override
    {
        FClient->Debug(true);
        return self();
    }

    IkzRestClientPtr Delete(const QString &mResource) override { return send(hmDelete, mResource); }
    IkzRestClientPtr Delete(const QString &mResource, const QVariantList &mArgs) override
    {
        // The arguments are encoded before formatting, so only the inserted values are escaped and
        // the resource template stays as written.
        return send(hmDelete, kz::Format(mResource, encodedArgs(mArgs)));
    }
    IkzRestClientPtr Get(const QString &mResource) override { return send(hmGet, mResource); }
    IkzRestClientPtr Get(const QString &mResource, const QVariantList &mArgs) override
    {
        return send(hmGet, kz::Format(mResource, encodedArgs(mArgs)));
    }
    IkzRestClientPtr GetUrl(const QString &mUrl) override
    {
        // Takes a full address through Uri. It skips send, so no leading slashes are stripped and
        // no resource is set.
        FClient->Uri(mUrl)->Get();
        return self();
    }
    IkzRestClientPtr GetUrl(const QString &mUrl, const QVariantList &mArgs) override
    {
        return GetUrl(kz::Format(mUrl, encodedArgs(mArgs)));
    }
    IkzRestClientPtr JWT(const QString &mJWT) override
    {
        FClient->JWT(mJWT);
        return self();
    }
    IkzRestClientPtr Patch(const QString &mResource) override { return send(hmPatch, mResource); }
    IkzRestClientPtr Patch(const QString &mResource, const QVariantList &mArgs) override
    {
        return send(hmPatch, kz::Format(mResource, encodedArgs(mArgs)));
    }
    IkzRestClientPtr Post(const QString &mResource) override { return send(hmPost, mResource); }
    IkzRestClientPtr Post(const QString &mResource, const QVariantList &mArgs) override
    {
        return send(hmPost, kz::Format(mResource, encodedArgs(mArgs)));
    }
    IkzRestClientPtr Put(const QString &mResource) override { return send(hmPut, mResource); }
    IkzRestClientPtr Put(const QString &mResource, const QVariantList &mArgs) override
    {
        return send(hmPut, kz::Format(mResource, encodedArgs(mArgs)));
    }

    TkzRestClientResult *Res() override { return &FRes; }
    int ResponseCode() const override { return FClient->ResponseCode(); }
    bool ResponseCodeOk() const override { return FClient->ResponseCodeOk(); }
    IkzRestClientPtr TimeOut(int mMSeconds) override
    {
        FClient->Timeout(mMSeconds);
        return self();
    }
    IkzHttpClientPtr HttpClient() const override { return FClient; }

private:
    IkzRestClientPtr self() { return shared_from_this(); }

    IkzRestClientPtr send(TkzHttpMethod mMethod, const QString &mResource)
    {
        QString resource = mResource;
        // Leading slashes are removed so the resource is appended to the base path instead of
        // replacing it.
        while (resource.startsWith('/'))
            resource.remove(0, 1);
        FClient->Resource(resource);
        FClient->Execute(mMethod);
        return self();
    }

    // The answer text as a document; none when it is not JSON.
    kz::IkzJsonPtr answerDocument() const
    {
        try {
            // kzJson raises EkzException for text that is not JSON; that case is turned into
            // nullptr here.
            return kz::kzJson(FClient->AsString());
        } catch (const kz::EkzException &) {
            return nullptr;
        }
    }

    IkzHttpClientPtr FClient;
    TkzRestClientResult FRes;
};

} // namespace

void TkzRestClientResult::Clear()
{
    FDataset.reset();
    FList.reset();
    FObject.reset();
}

kz::TkzJsonNodePtr TkzRestClientResult::ToJson() const
{
    auto o = kz::TkzJsonNode::CreateObject();
    // A held dataset is shown only as an empty object placeholder, while the list and object are
    // written out as they are.
    o->Put("FDataset", FDataset ? kz::TkzJsonNode::CreateObject() : kz::TkzJsonNode::CreateNull());
    o->Put("FList", FList ? FList : kz::TkzJsonNode::CreateNull());
    o->Put("FObject", FObject ? FObject : kz::TkzJsonNode::CreateNull());
    return o;
}

// make_shared is needed because every fluent method returns shared_from_this.
IkzRestClientPtr kzRestClient(const QString &mBaseUrl) { return std::make_shared<TkzRestClient>(mBaseUrl); }

} // namespace kzweb
