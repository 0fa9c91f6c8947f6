#include "orvane_net/server_url.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(ServerUrl, NormaliserTable)
{
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"", ""},
        {"   ", ""},
        {"  MyServer.local:8096/  ", "myserver.local:8096"},
        {"HTTPS://Media.Local/jellyfin/web/index.html", "https://media.local/jellyfin"},
        {"https://media.local:443/", "https://media.local"},
        {"http://192.168.1.20:80", "http://192.168.1.20"},
        // A port is dropped only when it is the named scheme's own default.
        {"http://192.168.1.20:443", "http://192.168.1.20:443"},
        {"https://192.168.1.20:80", "https://192.168.1.20:80"},
        {"http://h:443", "http://h:443"},
        {"192.168.1.20:8096/web", "192.168.1.20:8096"},
        {"https://nas:8096/web/#/home.html", "https://nas:8096"},
        {"https://nas:8920/Emby/WEB/", "https://nas:8920/Emby"},
        {"https://nas/web/web", "https://nas/web"},
        {"https://nas/web/x", "https://nas/web/x"},
        {"https://nas//media//?a=1#top", "https://nas/media"},
        {"http://nas:8096/a/../b", "http://nas:8096/b"},
        {"https://bücher.local:8920", "https://xn--bcher-kva.local:8920"},
        {"https://B%C3%BCcher.local", "https://xn--bcher-kva.local"},
        {"[fe80::1]:8096", "[fe80::1]:8096"},
        {"http://[::1]:8096/web/index.html", "http://[::1]:8096"},
        {"http://[::1/", "http://[::1"},
        {"http://nas:port/", "http://nas:port"},
        {"ftp://Files.Local/", "ftp://files.local"},
        {"https://user:pw@nas.local:8920/jf", "https://nas.local:8920/jf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalizeServerBaseUrl(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected))
            << c.input;
}

TEST(ServerUrl, IsStoredServer)
{
    EXPECT_TRUE(isStoredServer("abc", "https://other", "abc"));
    EXPECT_TRUE(isStoredServer("HTTPS://NAS:8920/", "https://nas:8920", "id"));
    EXPECT_FALSE(isStoredServer("nas:8920", "https://nas:8920", "id"));
    EXPECT_FALSE(isStoredServer("https://other:8920", "https://nas:8920", "id"));
}

TEST(ServerUrl, DisplayAddressShowsTheTypedUnicodeHost)
{
    EXPECT_EQ(serverDisplayAddress(QString::fromUtf8("bücher.local:8096"), "https://xn--bcher-kva.local:8096"),
              QString::fromUtf8("https://bücher.local:8096"));
    EXPECT_FALSE(serverDisplayAddress("nas.local:8096", "https://nas.local:8096"));
    EXPECT_FALSE(serverDisplayAddress(QString::fromUtf8("bücher.local"), "https://other.local"));
}

TEST(ServerUrl, QuickConnectApprovalUrl)
{
    EXPECT_EQ(quickConnectApprovalUrl("https://Nas/jellyfin/", "  12 34 56 "),
              QString("https://nas/jellyfin/web/#/quickconnect?code=123456"));
    EXPECT_FALSE(quickConnectApprovalUrl("https://nas", "   "));
    EXPECT_FALSE(quickConnectApprovalUrl("", "1234"));
    EXPECT_EQ(queryEncode(QString::fromUtf8("a b/é~")), "a+b%2F%C3%A9~");
}

TEST(ServerUrl, TokenAuthedUrl)
{
    TokenAuthSource jf{"https://nas:8920", QString("t k/n"), ServerType::jellyfin};
    EXPECT_FALSE(tokenAuthedUrl(jf, std::nullopt));
    EXPECT_EQ(tokenAuthedUrl(jf, QString("https://nas:8920/Items/1/Images/Primary")),
              QString("https://nas:8920/Items/1/Images/Primary?ApiKey=t+k%2Fn"));
    EXPECT_EQ(tokenAuthedUrl(jf, QString("https://NAS:8920/Items/1/Images/Primary?w=300")),
              QString("https://NAS:8920/Items/1/Images/Primary?w=300&ApiKey=t+k%2Fn"));
    EXPECT_EQ(tokenAuthedUrl(jf, QString("https://nas:8920/a?API_KEY=x")), QString("https://nas:8920/a?API_KEY=x"));

    TokenAuthSource emby{"https://nas", QString("tok"), ServerType::emby};
    EXPECT_EQ(tokenAuthedUrl(emby, QString("https://nas:443/i")), QString("https://nas:443/i?api_key=tok"));
    TokenAuthSource plex{"http://10.0.0.2:32400", QString("tok"), ServerType::plex};
    EXPECT_EQ(tokenAuthedUrl(plex, QString("http://10.0.0.2:32400/photo")),
              QString("http://10.0.0.2:32400/photo?X-Plex-Token=tok"));

    // Other origins never get the token: another host, scheme or port.
    for (const char* foreign : {"https://image.tmdb.org/t/p/w500/x.jpg", "http://nas:8920/Items/1",
                                "https://nas:8096/Items/1", "relative/path"})
        EXPECT_EQ(tokenAuthedUrl(jf, QString(foreign)), QString(foreign)) << foreign;

    TokenAuthSource signedOut{"https://nas:8920", std::nullopt, ServerType::jellyfin};
    EXPECT_EQ(tokenAuthedUrl(signedOut, QString("https://nas:8920/x")), QString("https://nas:8920/x"));
}
