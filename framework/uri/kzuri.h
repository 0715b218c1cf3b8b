// IkzUri: a URI split into protocol, user name, password, host, port, path, document, query
// and anchor; parts can be changed and put together again. BaseUrl + Resource compose request
// addresses; a new resource always starts again from the base address.
// Path keeps its trailing "/" ("/api/"), the document is the last segment ("items").
#pragma once

#include "framework/frameworkexport.h"

#include <QString>
#include <memory>

namespace zentrive {

class IkzUri;
using IkzUriPtr = std::shared_ptr<IkzUri>;

class ZT_FRAMEWORK_EXPORT IkzUri
{
public:
    virtual ~IkzUri() = default;

    virtual IkzUriPtr Clear() = 0;
    virtual IkzUriPtr Parse(const QString &mUrl) = 0;
    // Web pages only (http and https, parsed first); mWithParams is not read.
    virtual IkzUriPtr OpenInDefaultBrowser(bool mWithParams = true) = 0;
    virtual QString Protocol() const = 0;
    virtual QString Username() const = 0;
    virtual QString Password() const = 0;
    // The host without its first label when it has more than two labels, else the host.
    virtual QString Domain() const = 0;
    // The first label of a host with more than two labels, else empty.
    virtual QString Server() const = 0;
    // 0 without a port.
    virtual int Port() const = 0;
    virtual QString Path() const = 0;
    virtual QString Document() const = 0;
    // Without "?".
    virtual QString Query() const = 0;
    // Without "#".
    virtual QString Anchor() const = 0;
    virtual QString ServerDomain() const = 0;
    // host[:port]
    virtual QString ServerDomainPort() const = 0;
    virtual QString Host() const = 0;
    virtual QString PathDocumentQueryAnchor() const = 0;
    // path + document [+ "?" + query]
    virtual QString FullPath() const = 0;
    virtual QString FullPathAnchor() const = 0;
    // The whole URI, user information included: never log it, use FullUrlForLog.
    virtual QString FullUrl() const = 0;
    // FullUrl with the password replaced by "***".
    virtual QString FullUrlForLog() const = 0;
    virtual IkzUriPtr BaseUrl(const QString &mUrl) = 0;
    // Change nothing: the host is set as a whole by Parse.
    virtual IkzUriPtr Domain(const QString &mDomain) = 0;
    virtual IkzUriPtr Server(const QString &mServer) = 0;
    virtual IkzUriPtr Port(int mPort) = 0;
    virtual IkzUriPtr Protocol(const QString &mProtocol) = 0;
    virtual IkzUriPtr Username(const QString &mUsername) = 0;
    virtual IkzUriPtr Password(const QString &mPassword) = 0;
    virtual IkzUriPtr Path(const QString &mPath) = 0;
    virtual IkzUriPtr Document(const QString &mDocument) = 0;
    virtual IkzUriPtr Query(const QString &mQuery) = 0;
    virtual IkzUriPtr Anchor(const QString &mAnchor) = 0;
    virtual IkzUriPtr Resource(const QString &mResource) = 0;
};

IkzUriPtr kzUri(const QString &mUri = QString());

class ZT_FRAMEWORK_EXPORT TkzUri : public IkzUri, public std::enable_shared_from_this<TkzUri>
{
public:
    TkzUri() = default;
    explicit TkzUri(const QString &mUri);

    IkzUriPtr Clear() override;
    IkzUriPtr Parse(const QString &mUrl) override;
    IkzUriPtr OpenInDefaultBrowser(bool mWithParams = true) override;
    QString Protocol() const override { return FProtocol; }
    QString Username() const override { return FUsername; }
    QString Password() const override { return FPassword; }
    QString Domain() const override;
    QString Server() const override;
    int Port() const override;
    QString Path() const override { return FPath; }
    QString Document() const override { return FDocument; }
    QString Query() const override { return FQuery; }
    QString Anchor() const override { return FAnchor; }
    QString ServerDomain() const override { return FHost; }
    QString ServerDomainPort() const override;
    QString Host() const override { return FHost; }
    QString PathDocumentQueryAnchor() const override;
    QString FullPath() const override;
    QString FullPathAnchor() const override;
    QString FullUrl() const override;
    QString FullUrlForLog() const override;
    IkzUriPtr BaseUrl(const QString &mUrl) override;
    IkzUriPtr Domain(const QString &mDomain) override;
    IkzUriPtr Server(const QString &mServer) override;
    IkzUriPtr Port(int mPort) override;
    IkzUriPtr Protocol(const QString &mProtocol) override;
    IkzUriPtr Username(const QString &mUsername) override;
    IkzUriPtr Password(const QString &mPassword) override;
    IkzUriPtr Path(const QString &mPath) override;
    IkzUriPtr Document(const QString &mDocument) override;
    IkzUriPtr Query(const QString &mQuery) override;
    IkzUriPtr Anchor(const QString &mAnchor) override;
    IkzUriPtr Resource(const QString &mResource) override;

    // Not on the interface.
    QString PathDocument() const;
    IkzUriPtr PathDocument(const QString &mPath);

private:
    IkzUriPtr self() { return shared_from_this(); }
    QString assemble(const QString &mPassword) const;
    void clear();
    void parse(const QString &mUrl);
    void setPathDocument(const QString &mPath);

    QString FProtocol, FUsername, FPassword, FHost, FPort, FPath, FDocument, FQuery, FAnchor;
    QString FBaseUrl;
    QString FResource;
};

} // namespace zentrive
