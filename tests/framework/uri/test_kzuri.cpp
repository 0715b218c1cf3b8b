#include "Common/log/kzlog.h"
#include "Common/system/kzopener.h"
#include "framework/uri/kzuri.h"

#include <gtest/gtest.h>

using zentrive::kzUri;

namespace {

struct UriRow
{
    const char *uri;
    const char *protocol, *user, *password, *host;
    int port;
    const char *path, *document, *query, *anchor;
    const char *fullPath, *fullUrl;
};

} // namespace

TEST(Uri, PartsTable)
{
    const UriRow rows[] = {
        {"http://example.org", "http", "", "", "example.org", 0, "", "", "", "", "", "http://example.org"},
        {"https://www.uni.de:8443/api/v1/items?id=7&x=a#top", "https", "", "", "www.uni.de", 8443, "/api/v1/",
         "items", "id=7&x=a", "top", "/api/v1/items?id=7&x=a", "https://www.uni.de:8443/api/v1/items?id=7&x=a#top"},
        {"ftp://anna:geheim@files.uni.de:21/pub/", "ftp", "anna", "geheim", "files.uni.de", 21, "/pub/", "", "", "",
         "/pub/", "ftp://anna:geheim@files.uni.de:21/pub/"},
        {"http://bob@h/doc.html", "http", "bob", "", "h", 0, "/", "doc.html", "", "", "/doc.html", "http://bob@h/doc.html"},
        {"http://u:p%40ss@h/", "http", "u", "p@ss", "h", 0, "/", "", "", "", "/", "http://u:p%40ss@h/"},
        {"http://[::1]:8080/x", "http", "", "", "[::1]", 8080, "/", "x", "", "", "/x", "http://[::1]:8080/x"},
        {"/only/path?q=1", "", "", "", "", 0, "/only/", "path", "q=1", "", "/only/path?q=1", "/only/path?q=1"},
        {"", "", "", "", "", 0, "", "", "", "", "", ""},
    };
    for (const UriRow &r : rows) {
        SCOPED_TRACE(r.uri);
        auto u = kzUri(r.uri);
        EXPECT_EQ(u->Protocol(), r.protocol);
        EXPECT_EQ(u->Username(), r.user);
        EXPECT_EQ(u->Password(), r.password);
        EXPECT_EQ(u->Host(), r.host);
        EXPECT_EQ(u->ServerDomain(), r.host);
        EXPECT_EQ(u->Port(), r.port);
        EXPECT_EQ(u->Path(), r.path);
        EXPECT_EQ(u->Document(), r.document);
        EXPECT_EQ(u->Query(), r.query);
        EXPECT_EQ(u->Anchor(), r.anchor);
        EXPECT_EQ(u->FullPath(), r.fullPath);
        EXPECT_EQ(u->FullUrl(), r.fullUrl);
    }
}

TEST(Uri, Composites)
{
    auto u = kzUri("http://a.b.c:81/p/d?q#frag");
    EXPECT_EQ(u->ServerDomainPort(), "a.b.c:81");
    EXPECT_EQ(u->FullPathAnchor(), "/p/d?q#frag");
    EXPECT_EQ(u->PathDocumentQueryAnchor(), "/p/d?q#frag");
    EXPECT_EQ(kzUri("http://h/p")->ServerDomainPort(), "h");
    EXPECT_EQ(kzUri("http://h/p?q")->FullPathAnchor(), "/p?q");
}

TEST(Uri, ServerDomainSplit)
{
    struct { const char *host, *server, *domain; } rows[] = {
        {"a.b.c", "a", "b.c"}, {"b.c", "", "b.c"}, {"x.y.uni.de", "x", "y.uni.de"}, {"localhost", "", "localhost"}};
    for (const auto &r : rows) {
        auto u = kzUri(QStringLiteral("http://%1/").arg(r.host));
        EXPECT_EQ(u->Server(), r.server) << r.host;
        EXPECT_EQ(u->Domain(), r.domain) << r.host;
        // The setters change nothing.
        u->Server("z")->Domain("q.r");
        EXPECT_EQ(u->Host(), r.host);
    }
}

TEST(Uri, Setters)
{
    auto u = kzUri();
    u->Protocol("https")->Username("u")->Password("p w")->Port(444)->Path("/a/")->Document("b")->Query("x=1")->Anchor("z");
    EXPECT_EQ(u->FullUrl(), "https://u:p%20w@:444/a/b?x=1#z");
    auto v = kzUri("http://h/");
    v->Port(8080);
    EXPECT_EQ(v->Port(), 8080);
    EXPECT_EQ(v->FullUrl(), "http://h:8080/");
    v->Parse("http://other/x");
    EXPECT_EQ(v->Port(), 0);
    EXPECT_EQ(v->Host(), "other");
    v->Clear();
    EXPECT_EQ(v->FullUrl(), "");
}

TEST(Uri, PathDocument)
{
    struct { const char *in, *path, *document, *back; } rows[] = {
        {"doc", "", "doc", "/doc"}, {"/a/b/", "/a/b/", "", "/a/b/"}, {"/a/b", "/a/", "b", "/a/b"}, {"", "", "", ""}};
    for (const auto &r : rows) {
        auto u = std::make_shared<zentrive::TkzUri>();
        u->PathDocument(r.in);
        EXPECT_EQ(u->Path(), r.path) << r.in;
        EXPECT_EQ(u->Document(), r.document) << r.in;
        EXPECT_EQ(u->PathDocument(), r.back) << r.in;
    }
    auto u = std::make_shared<zentrive::TkzUri>();
    u->Path("/a")->Document("b");
    EXPECT_EQ(u->PathDocument(), "/a/b");
}

TEST(Uri, BaseUrlAndResourceRestartFromBase)
{
    auto u = kzUri();
    u->BaseUrl("https://api.uni.de/api/")->Resource("items");
    EXPECT_EQ(u->Path(), "/api/");
    EXPECT_EQ(u->Document(), "items");
    EXPECT_EQ(u->FullUrl(), "https://api.uni.de/api/items");
    u->Resource("other");
    EXPECT_EQ(u->FullUrl(), "https://api.uni.de/api/other");
    u->Resource("persons/5");
    EXPECT_EQ(u->FullPath(), "/api/persons/5");

    // Base without path; resource set before the base.
    auto w = kzUri();
    w->Resource("items")->BaseUrl("http://h");
    EXPECT_EQ(w->FullUrl(), "http://h/items");
    w->Resource("/x");
    EXPECT_EQ(w->FullUrl(), "http://h/x");
}

TEST(Uri, PasswordNeverLogged)
{
    auto u = kzUri("ftp://anna:Geheim99@files.uni.de/pub/x");
    EXPECT_EQ(u->FullUrlForLog(), "ftp://anna:***@files.uni.de/pub/x");
    EXPECT_EQ(kzUri("http://h/x")->FullUrlForLog(), "http://h/x");

    kz::TkzLogCapture lLog;
    u->OpenInDefaultBrowser(true);  // refused scheme: the opener logs a warning
    EXPECT_FALSE(lLog.Lines().isEmpty());
    EXPECT_FALSE(lLog.Contains("Geheim99"));
}

TEST(Uri, OpenInDefaultBrowser)
{
    kz::TkzOpenerRecorder lRec;
    kzUri("https://wiki.uni.de/doku.php?id=module:a:b")->OpenInDefaultBrowser(false);
    ASSERT_EQ(lRec.Urls().size(), 1);
    EXPECT_EQ(lRec.Urls().first().toString(), "https://wiki.uni.de/doku.php?id=module:a:b");

    // Web pages only: local files and mail addresses are refused before the opener.
    QStringList lMessages;
    kz::TkzOpener::SetMessageSink([&](const QString &m) { lMessages << m; });
    for (const char *lUrl : {"file:///etc/passwd", "mailto:anna@uni.de", "ftp://files.uni.de/x"})
        kzUri(lUrl)->OpenInDefaultBrowser(true);
    kz::TkzOpener::SetMessageSink({});
    EXPECT_EQ(lRec.Urls().size(), 1);
    EXPECT_EQ(lMessages.size(), 3);
    kzUri("http://wiki.uni.de/start")->OpenInDefaultBrowser(true);
    ASSERT_EQ(lRec.Urls().size(), 2);
    EXPECT_EQ(lRec.Urls()[1].toString(), "http://wiki.uni.de/start");
}
