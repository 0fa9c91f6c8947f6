#include "source/range_fetch_request.h"
#include "source/request_header_store.h"
#include "source/resident_span.h"

#include <gtest/gtest.h>

namespace nimbra {
namespace {

TEST(RequestHeaderStoreTest, RevisionsAndRefusals)
{
    RequestHeaderStore store(RequestHeaderStore::Headers{{"Authorization", "a"}});
    store.replace(RequestHeaderStore::Headers{{"Authorization", "b"}});
    store.replace(RequestHeaderStore::Headers{{"Authorization", "c"}});
    EXPECT_EQ(store.revision(), 2u);
    EXPECT_EQ(store.headers().at("Authorization"), "c");

    std::vector<int> announced;
    store.setRefusalHandler([&](int status) { announced.push_back(status); });
    const auto t0 = std::chrono::system_clock::now();
    store.noteCredentialRefusal(401, 2, t0);
    store.noteCredentialRefusal(403, 2, t0 + std::chrono::seconds(1));
    EXPECT_EQ(announced, (std::vector<int>{401})) << "once per header revision";
    EXPECT_EQ(store.lastRefusal()->status, 403) << "the newer refusal of the same revision is kept";
    store.noteCredentialRefusal(401, 1, t0 + std::chrono::seconds(2));
    EXPECT_EQ(store.lastRefusal()->revision, 2u) << "a refusal of older headers never replaces a newer one";
    EXPECT_EQ(announced.size(), 1u);
    store.noteCredentialRefusal(401, 3, t0);
    EXPECT_EQ(announced.size(), 2u);
}

TEST(RangeFetchRequestTest, CredentialsStayWithTheirOrigin)
{
    UrlRequest base("http://media.example:8096/Videos/1/stream?api_key=secret&Static=true");
    for (const char* name : {"Authorization", "Proxy-Authorization", "Cookie", "X-Emby-Token", "X-Emby-Authorization",
                             "X-MediaBrowser-Token", "X-Plex-Token"})
        base.headers.set(name, "credential");
    base.headers.set("X-Plex-Client-Identifier", "client");
    const std::string anchor = "http://media.example:8096/Videos/1/stream";

    UrlRequest redirected = base;
    redirected.url = "http://cdn.example/Videos/1/stream?api_key=secret&Static=true";
    const UrlRequest away = RangeFetch::makeRequest(redirected, anchor, "bytes=100-", {{"X-Emby-Token", "t"}, {"Accept", "*/*"}});
    EXPECT_EQ(away.headers.value("Range"), "bytes=100-");
    for (const char* name : {"Authorization", "Proxy-Authorization", "Cookie", "X-Emby-Token", "X-Emby-Authorization",
                             "X-MediaBrowser-Token", "X-Plex-Token"})
        EXPECT_FALSE(away.headers.contains(name)) << name;
    EXPECT_EQ(away.headers.value("X-Plex-Client-Identifier"), "client") << "not a credential";
    EXPECT_EQ(away.headers.value("Accept"), "*/*");
    EXPECT_EQ(away.url.find("api_key"), std::string::npos) << "credential query items stay home too";

    UrlRequest upgraded = base;
    upgraded.url = "https://MEDIA.example:8920/Videos/1/stream";
    EXPECT_EQ(RangeFetch::makeRequest(upgraded, anchor, std::nullopt, {}).headers.value("Authorization"), "credential")
        << "the same host reached over TLS keeps its credentials";
    UrlRequest downgraded = base;
    downgraded.url = "http://media.example:8096/x";
    EXPECT_FALSE(RangeFetch::makeRequest(downgraded, "https://media.example:8096/x", std::nullopt, {})
                     .headers.contains("Authorization"));
    EXPECT_FALSE(RangeFetch::makeRequest(base, std::nullopt, std::nullopt, {}).headers.contains("Cookie"))
        << "without an anchor nothing is in scope";
}

TEST(ResidentSpanTest, CopiesInsideTheSpanOnly)
{
    ResidentSpan span{1000, std::vector<uint8_t>(500, 9)};
    uint8_t out[200];
    EXPECT_EQ(span.copy(out, 200, 999), std::nullopt);
    EXPECT_EQ(span.copy(out, 200, 1500), std::nullopt);
    EXPECT_EQ(span.copy(out, 0, 1200), std::nullopt);
    EXPECT_EQ(span.copy(out, 200, 1400), 100);
}

} // namespace
} // namespace nimbra
