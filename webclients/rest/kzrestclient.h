// IkzRestClient: a thin fluent layer over IkzHttpClient for JSON services (namespace kzweb).
// Usage: `auto r = kzweb::kzRestClient("https://host/api/");` (trailing slashes folded to one),
// then `r->Get("Localities?postalCode=%s&page=1&pageSize=10", {code})` — resources are relative
// to the base (leading slashes dropped), format arguments that are texts are percent-encoded —
// or `GetUrl(url)` for a whole address; `Post/Put/Patch/Delete(resource)` send the body set by
// `Data(..)` / `DataJson(key, value)`. Read the answer with `ResponseCodeOk()` (200/201/202),
// `AsString()`, `AsSO(root)` (JSON node, root a dotted path), `AsJson(root)` (IkzJson),
// `AsIntValue(key)`, `AsStrValue(key)`, `AsIList()`/`AsSList()` (member "value") or
// `AsDataset(key)` (an in-memory table from the array at key; never empty: the table "i_id").
// Credentials: `JWT`, `BasicAuth(user, pw)` or `BasicAuth(ini, section)` (keys "UserName",
// "PassWord"). Transport failures behave as in IkzHttpClient; `HttpClient()` gives the client
// underneath (CA file, error text).
#pragma once

#include "webclients/webclientsexport.h"

#include <QString>
#include <QVariantList>
#include <memory>

namespace kz {
class IkzSList;
class IkzIList;
class IkzJson;
class IkzDataset;
class IkzIniFile;
class TkzJsonNode;
} // namespace kz

namespace kzweb {

class IkzHttpClient;
class IkzRestClient;
using IkzRestClientPtr = std::shared_ptr<IkzRestClient>;

// The result holder of a REST client: three slots that nothing fills yet.
class ZT_WEBCLIENTS_EXPORT TkzRestClientResult
{
public:
    explicit TkzRestClientResult(IkzRestClient *mParent) : FParent(mParent) {}
    void Clear();
    // {"FDataset":..,"FList":..,"FObject":..} with null for empty slots.
    std::shared_ptr<kz::TkzJsonNode> ToJson() const;
    IkzRestClient *Parent() const { return FParent; }

private:
    IkzRestClient *FParent = nullptr;
    std::shared_ptr<kz::IkzDataset> FDataset;
    std::shared_ptr<kz::TkzJsonNode> FList;
    std::shared_ptr<kz::TkzJsonNode> FObject;
};

class ZT_WEBCLIENTS_EXPORT IkzRestClient
{
public:
    virtual ~IkzRestClient() = default;

    virtual IkzRestClientPtr AcceptJson() = 0;
    virtual IkzRestClientPtr AddHeader(const QString &mKey, const QString &mValue) = 0;
    virtual std::shared_ptr<kz::IkzDataset> AsDataset(const QString &mKey) = 0;
    virtual std::shared_ptr<kz::TkzJsonNode> AsSO(const QString &mRoot = QString()) const = 0;
    virtual std::shared_ptr<kz::IkzJson> AsJson(const QString &mRoot = QString()) const = 0;
    virtual QString AsString() const = 0;
    virtual int AsIntValue(const QString &mKey) const = 0;
    virtual QString AsStrValue(const QString &mKey) const = 0;
    virtual std::shared_ptr<kz::IkzIList> AsIList() const = 0;
    virtual std::shared_ptr<kz::IkzSList> AsSList() const = 0;
    virtual IkzRestClientPtr Authorization(const QString &mToken) = 0;
    virtual IkzRestClientPtr BasicAuth(const QString &mUsername, const QString &mPassword) = 0;
    virtual IkzRestClientPtr BasicAuth(const std::shared_ptr<kz::IkzIniFile> &mIniFile, const QString &mSection) = 0;
    virtual IkzRestClientPtr ContentType(const QString &mValue) = 0;
    virtual IkzRestClientPtr ContentTypeJson() = 0;
    virtual IkzRestClientPtr Data(const QString &mData) = 0;
    virtual IkzRestClientPtr Data(const std::shared_ptr<kz::TkzJsonNode> &mData) = 0;
    virtual IkzRestClientPtr DataJson(const QString &mKey, const QString &mValue) = 0;
    // The value is the format text filled with mArgs (not encoded: it goes into the body).
    virtual IkzRestClientPtr DataJson(const QString &mKey, const QString &mValue, const QVariantList &mArgs) = 0;
    virtual IkzRestClientPtr DataJson(const QString &mKey, qint64 mValue) = 0;
    virtual IkzRestClientPtr DataJson(const QString &mKey, bool mValue) = 0;
    virtual IkzRestClientPtr DataJson(const QString &mKey, const std::shared_ptr<kz::IkzIList> &mList) = 0;
    IkzRestClientPtr DataJson(const QString &mKey, const char *mValue) { return DataJson(mKey, QString::fromUtf8(mValue)); }
    IkzRestClientPtr DataJson(const QString &mKey, int mValue) { return DataJson(mKey, qint64(mValue)); }
    virtual IkzRestClientPtr Debug() = 0;
    virtual IkzRestClientPtr Delete(const QString &mResource) = 0;
    virtual IkzRestClientPtr Delete(const QString &mResource, const QVariantList &mArgs) = 0;
    virtual IkzRestClientPtr Get(const QString &mResource) = 0;
    virtual IkzRestClientPtr Get(const QString &mResource, const QVariantList &mArgs) = 0;
    virtual IkzRestClientPtr GetUrl(const QString &mUrl) = 0;
    virtual IkzRestClientPtr GetUrl(const QString &mUrl, const QVariantList &mArgs) = 0;
    virtual IkzRestClientPtr JWT(const QString &mJWT) = 0;
    virtual IkzRestClientPtr Patch(const QString &mResource) = 0;
    virtual IkzRestClientPtr Patch(const QString &mResource, const QVariantList &mArgs) = 0;
    virtual IkzRestClientPtr Post(const QString &mResource) = 0;
    virtual IkzRestClientPtr Post(const QString &mResource, const QVariantList &mArgs) = 0;
    virtual IkzRestClientPtr Put(const QString &mResource) = 0;
    virtual IkzRestClientPtr Put(const QString &mResource, const QVariantList &mArgs) = 0;
    virtual TkzRestClientResult *Res() = 0;
    virtual int ResponseCode() const = 0;
    virtual bool ResponseCodeOk() const = 0;
    virtual IkzRestClientPtr TimeOut(int mMSeconds) = 0;

    // The HTTP client underneath.
    virtual std::shared_ptr<IkzHttpClient> HttpClient() const = 0;
};

ZT_WEBCLIENTS_EXPORT IkzRestClientPtr kzRestClient(const QString &mBaseUrl = QString());

} // namespace kzweb
