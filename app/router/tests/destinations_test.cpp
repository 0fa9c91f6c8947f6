#include "app/router/destinations.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(Destinations, BuildersSpellTheLocations)
{
    const std::optional<QString> none;
    const struct {
        QString built;
        const char* expected;
    } cases[] = {
        {Destinations::item(QStringLiteral("abc")), "/item/abc"},
        {Destinations::item(QStringLiteral("abc"), QStringLiteral("s/1"), false, QStringLiteral("")), "/item/abc?serverId=s/1"},
        {Destinations::item(QStringLiteral("abc"), QStringLiteral("s1"), true, QStringLiteral("Season 1|x")),
         "/item/abc?serverId=s1&autoPlay=true&seasonContext=Season+1%7Cx"},
        {Destinations::library(QStringLiteral("L"), QStringList{}, QStringLiteral("")), "/library/L"},
        {Destinations::library(QStringLiteral("L"), QStringList{QStringLiteral("Movie"), QStringLiteral("Series")}),
         "/library/L?types=Movie,Series"},
        {Destinations::genre(QStringLiteral("Sci Fi & More"), QStringLiteral("g1")), "/genre/Sci%20Fi%20%26%20More?genreId=g1"},
        {Destinations::genre(QStringLiteral("Drama"), QStringLiteral("g1"), QStringLiteral("p"), QStringLiteral("Movie")),
         "/genre/Drama?genreId=g1&parentId=p&includeType=Movie"},
        {Destinations::seerrMedia(QStringLiteral("42"), QStringLiteral("   "), none), "/seerr/media/42"},
        {Destinations::seerrMedia(QStringLiteral("42"), QStringLiteral("tv"), QStringLiteral("A B")),
         "/seerr/media/42?mediaType=tv&title=A+B"},
        {Destinations::gamePlayerOf(QStringLiteral("l"), QStringLiteral("g"), QString(), QString(), none, QString(), false,
                                    false, true),
         "/game-player/l/g?core="},
        {Destinations::gamePlayerOf(QStringLiteral("l 1"), QStringLiteral("g"), QStringLiteral("snes"),
                                    QStringLiteral("a b.sfc"), QStringLiteral("bios.bin"), QStringLiteral("Name"), true,
                                    true, false),
         "/game-player/l%201/g?core=snes&romFile=a+b.sfc&bios=bios.bin&name=Name&fresh=1&backend=emulatorjs&hw=0"},
        {Destinations::itemOrPhoto(QStringLiteral("p"), none, QStringLiteral("s"), QStringLiteral("Program")),
         "/item/p?serverId=s"},
        {Destinations::itemOrPhoto(QStringLiteral("p"), QStringLiteral("ch 1"), QStringLiteral("s"), QStringLiteral("LiveTvProgram")),
         "/live-tv/player?channelId=ch+1"},
        {Destinations::itemOrPhoto(QStringLiteral("v"), none, QStringLiteral("s"), QStringLiteral("UserView")),
         "/folder/v?serverId=s"},
        {Destinations::itemOrPhoto(QStringLiteral("g/1"), none, QStringLiteral("s"), QStringLiteral("Game")),
         "/game-item/g%2F1?serverId=s"},
        {Destinations::itemOrPhoto(QStringLiteral("ph"), none, none, QStringLiteral("Photo")), "/player/photo/ph"},
        {Destinations::searchInLibrary(QStringLiteral("lib"), QStringLiteral("  star wars ")),
         "/search?libraryId=lib&query=star+wars"},
        {Destinations::searchInLibrary(QStringLiteral("lib"), QStringLiteral("   ")), "/search?libraryId=lib"},
        {Destinations::trailer(QStringLiteral("https://x/y?a=1"), QStringLiteral("")),
         "/player/trailer?url=https%3A%2F%2Fx%2Fy%3Fa%3D1"},
        {Destinations::adminLibrary(QStringLiteral("abc")), "/admin/libraries/abc"},
        {Destinations::adminLogFile(QStringLiteral("log 1.txt")), "/admin/logs/log%201.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.built, QString::fromUtf8(c.expected));
}

TEST(Destinations, PredicatesTellTheRouteKinds)
{
    EXPECT_TRUE(Destinations::isPlayerRoute(QStringLiteral("/player/trailer")));
    EXPECT_TRUE(Destinations::isPlayerRoute(QStringLiteral("/game-player/a/b")));
    EXPECT_TRUE(Destinations::isPlayerRoute(QStringLiteral("/live-tv/player")));
    EXPECT_FALSE(Destinations::isPlayerRoute(QStringLiteral("/live-tv")));
    EXPECT_FALSE(Destinations::isPlayerRoute(QStringLiteral("/live-tv/guide")));
    EXPECT_FALSE(Destinations::playsThroughPlaybackManager(QStringLiteral("/player/trailer")));
    EXPECT_FALSE(Destinations::playsThroughPlaybackManager(QStringLiteral("/player/photo/x")));
    EXPECT_TRUE(Destinations::playsThroughPlaybackManager(QStringLiteral("/live-tv/player")));
    EXPECT_TRUE(Destinations::isSignedOutRoute(QStringLiteral("/tarsel-login")));
    EXPECT_FALSE(Destinations::isSignedOutRoute(QStringLiteral("/plex-sign-in")));
    EXPECT_FALSE(Destinations::isSignedOutRoute(QStringLiteral("/emby-connect")));
}

} // namespace
} // namespace orvane
