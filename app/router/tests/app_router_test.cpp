#include "router_fixture.h"

#include "app/router/destinations.h"

#include <QSignalSpy>

namespace orvane {
namespace {

using testing::FakeSession;
using testing::RouterFixture;

struct RedirectCase {
    const char* name;
    std::function<void(FakeSession&)> setUp;
    const char* location;
    const char* expectedPath;
};

TEST_F(RouterFixture, GlobalRedirectTable)
{
    const auto signedIn = [](FakeSession& s) { s.userId = QStringLiteral("u1"); s.admin = false; };
    const auto admin = [](FakeSession& s) { s.userId = QStringLiteral("u1"); s.admin = true; };
    const RedirectCase cases[] = {
        {"signed out: home goes to start", {}, "/home", "/"},
        {"signed out: setup goes to start", {}, "/setup", "/"},
        {"signed out: settings goes to start", {}, "/settings", "/"},
        {"signed out: login is public", {}, "/login?serverId=s9", "/login"},
        {"no tenant: tenant sign-in goes to the server list", {}, "/tarsel-login", "/server-select"},
        {"tenant panel configured: tenant sign-in is shown", [](FakeSession& s) { s.tenant = QStringLiteral("https://panel"); },
         "/tarsel-login", "/tarsel-login"},
        {"folders goes home", signedIn, "/folders", "/home"},
        {"signed out: folders goes home, then to start", {}, "/folders", "/"},
        {"non-admin kept out of admin", signedIn, "/admin", "/home"},
        {"non-admin kept out of admin pages", signedIn, "/admin/users/7", "/home"},
        {"no user record counts as non-admin", [](FakeSession& s) { s.userId = QStringLiteral("u1"); }, "/admin", "/home"},
        {"admin on TV layout kept out", [&](FakeSession& s) { admin(s); s.tv = true; }, "/admin", "/home"},
        {"admin without admin interface kept out", [&](FakeSession& s) { admin(s); s.adminSupported = false; }, "/admin", "/home"},
        {"admin in kids mode kept out", [&](FakeSession& s) { admin(s); s.kids = true; }, "/admin", "/home"},
        {"admin let through", admin, "/admin/users/7", "/admin/users/7"},
        {"kids mode out of seerr", [&](FakeSession& s) { signedIn(s); s.kids = true; }, "/seerr/discover", "/home"},
        {"kids mode out of live TV", [&](FakeSession& s) { signedIn(s); s.kids = true; }, "/live-tv/guide", "/home"},
        {"kids mode may open games", [&](FakeSession& s) { signedIn(s); s.kids = true; }, "/games/lib1", "/games/lib1"},
        {"kids mode may open tenant requests", [&](FakeSession& s) { signedIn(s); s.kids = true; }, "/tarsel/requests", "/tarsel/requests"},
        {"offline out of live TV", [&](FakeSession& s) { signedIn(s); s.network = false; }, "/live-tv", "/home"},
        {"unreachable server out of seerr", [&](FakeSession& s) { signedIn(s); s.reachable = false; }, "/seerr/requests", "/home"},
        {"offline out of games libraries", [&](FakeSession& s) { signedIn(s); s.network = false; }, "/games/lib1", "/home"},
        {"offline may open a game detail", [&](FakeSession& s) { signedIn(s); s.network = false; }, "/game/l/g", "/game/l/g"},
        {"offline may open an item", [&](FakeSession& s) { signedIn(s); s.network = false; }, "/item/x", "/item/x"},
        {"offline may open home", [&](FakeSession& s) { signedIn(s); s.network = false; }, "/home", "/home"},
        {"external-player policy takes the video player",
         [&](FakeSession& s) { signedIn(s); s.externalPolicy = true; }, "/player/video", "/player/external"},
        {"the video player stays without the policy", signedIn, "/player/video", "/player/video"},
    };
    for (const RedirectCase& c : cases) {
        SCOPED_TRACE(c.name);
        fake = FakeSession{};
        if (c.setUp)
            c.setUp(fake);
        rebuild();
        router->go(QString::fromLatin1(c.location));
        EXPECT_EQ(router->currentPath(), QString::fromLatin1(c.expectedPath));
    }
}

TEST_F(RouterFixture, RedirectFunctionSendsFoldersHomeBeforeTheSessionCheck)
{
    GlobalRedirect redirect(fake.session());
    EXPECT_EQ(redirect.redirect(QStringLiteral("/folders")), QStringLiteral("/home"));
    EXPECT_EQ(redirect.redirect(QStringLiteral("/home")), QStringLiteral("/"));
    EXPECT_EQ(redirect.redirect(QStringLiteral("/")), std::nullopt);
    fake.userId = QStringLiteral("u");
    fake.admin = false;
    // A path that only begins with the letters of a blocked area is treated like it.
    EXPECT_EQ(redirect.redirect(QStringLiteral("/adminx")), QStringLiteral("/home"));
}

TEST_F(RouterFixture, LauncherSkipFlagLetsOneVideoNavigationThrough)
{
    signIn();
    fake.externalPolicy = true;
    fake.skipExternalOnce = true;
    router->go(QStringLiteral("/player/video"));
    EXPECT_EQ(router->currentPath(), QStringLiteral("/player/video"));
    EXPECT_FALSE(fake.skipExternalOnce); // consumed
    router->go(QStringLiteral("/home"));
    router->go(QStringLiteral("/player/video"));
    EXPECT_EQ(router->currentPath(), QStringLiteral("/player/external"));
}

TEST(AppRouterRedirects, ALoopStopsAtTheRedirectLimit)
{
    RouteDef a;
    a.pattern = QStringLiteral("/a");
    a.build = [](const RouteState&) { return PageContent{QStringLiteral("A"), {}, {}, {}}; };
    RouteDef b = a;
    b.pattern = QStringLiteral("/b");
    int calls = 0;
    int hops = 100; // redirects to make before letting the navigation through
    AppRouter router({a, b}, [&](const RouteState& s) -> std::optional<QString> {
        ++calls;
        if (hops-- <= 0)
            return std::nullopt;
        return s.path() == QLatin1String("/a") ? QStringLiteral("/b") : QStringLiteral("/a");
    });
    QSignalSpy failed(&router, &AppRouter::navigationFailed);
    router.go(QStringLiteral("/a"));
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(router.top()->kind, PageKind::error);
    EXPECT_EQ(router.top()->screen, QStringLiteral("RouterErrorScreen"));
    EXPECT_EQ(calls, 6); // five redirects followed, the sixth refused

    // Exactly five redirects are allowed.
    calls = 0;
    hops = 5;
    router.go(QStringLiteral("/a"));
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(router.currentPath(), QStringLiteral("/b"));
}

TEST_F(RouterFixture, RouteRedirectsRunAfterTheGlobalOne)
{
    signIn();
    fake.serverTypes.insert(QStringLiteral("plex1"), QStringLiteral("plex"));
    fake.serverTypes.insert(QStringLiteral("jf1"), QStringLiteral("jellyfin"));
    const struct {
        const char* location;
        const char* path;
    } cases[] = {
        {"/login?serverId=plex1", "/plex-sign-in"},
        {"/login?serverId=jf1", "/login"},
        {"/login?serverId=unknown", "/login"},
        {"/music/L/albums", "/music/L/albums"},
        {"/music/L/nonsense", "/music/L"},
        {"/books/B/series", "/books/B/series"},
        {"/books/B/nonsense", "/books/B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        router->go(QString::fromLatin1(c.location));
        EXPECT_EQ(router->currentPath(), QString::fromLatin1(c.path));
    }
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/books/B"));
}

TEST_F(RouterFixture, GameItemRedirectWaitsForTheCompanionLookup)
{
    signIn();
    router->go(QStringLiteral("/home"));
    router->go(QStringLiteral("/game-item/i1?serverId=s1"));
    ASSERT_EQ(fake.gameLookups.size(), 1u);
    EXPECT_EQ(fake.gameLookups[0].first, QStringLiteral("i1"));
    EXPECT_EQ(router->currentPath(), QStringLiteral("/home")); // nothing shown until it answers
    fake.gameLookups[0].second(std::nullopt);
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/item/i1?serverId=s1"));

    router->go(QStringLiteral("/game-item/i2"));
    fake.gameLookups[1].second(Destinations::gameDetailOf(QStringLiteral("lib"), QStringLiteral("g2")));
    EXPECT_EQ(router->currentPath(), QStringLiteral("/game/lib/g2"));
    EXPECT_EQ(screen(), QStringLiteral("GameDetailScreen"));

    // A later navigation wins over a lookup still running.
    router->go(QStringLiteral("/game-item/i3"));
    router->go(QStringLiteral("/favorites"));
    fake.gameLookups[2].second(std::nullopt);
    EXPECT_EQ(router->currentPath(), QStringLiteral("/favorites"));
}

TEST_F(RouterFixture, StackOperationsAndPageKeys)
{
    signIn();
    QSignalSpy pushed(router.get(), &AppRouter::pushed);
    QSignalSpy popped(router.get(), &AppRouter::popped);
    QSignalSpy replaced(router.get(), &AppRouter::replaced);
    router->go(QStringLiteral("/home"));
    const QString homeKey = router->top()->pageKey;
    EXPECT_FALSE(router->canPop());
    router->push(QStringLiteral("/item/x?serverId=s"));
    router->push(QStringLiteral("/player/photo/p"));
    EXPECT_EQ(pushed.count(), 2);
    EXPECT_EQ(router->pages().size(), 3u);
    EXPECT_EQ(router->top()->name, QStringLiteral("/player/photo/:itemId"));
    router->pushReplacement(QStringLiteral("/player/video"));
    EXPECT_EQ(replaced.count(), 1);
    EXPECT_EQ(router->top()->kind, PageKind::opaqueFullScreen);
    EXPECT_EQ(router->top()->name, QStringLiteral("/player/video"));
    router->pop();
    EXPECT_EQ(popped.count(), 1);
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/item/x?serverId=s"));
    router->pop();
    router->pop(); // nothing left to pop
    EXPECT_EQ(popped.count(), 2);
    EXPECT_EQ(router->currentPath(), QStringLiteral("/home"));

    // The same page keeps its key; another user's home is a fresh page.
    router->go(QStringLiteral("/home"));
    EXPECT_EQ(router->top()->pageKey, homeKey);
    fake.userId = QStringLiteral("u2");
    router->go(QStringLiteral("/home"));
    EXPECT_NE(router->top()->pageKey, homeKey);
    EXPECT_EQ(router->top()->screenKey, QStringLiteral("u2"));
}

TEST_F(RouterFixture, ChildRoutesStackTheirParentsAndShellsNestTheirPages)
{
    signIn(true);
    router->go(QStringLiteral("/library/L/genres"));
    ASSERT_EQ(router->pages().size(), 2u);
    EXPECT_EQ(router->pages()[0].screen, QStringLiteral("LibraryBrowseScreen"));
    EXPECT_EQ(router->pages()[0].location, QStringLiteral("/library/L"));
    EXPECT_EQ(router->pages()[1].name, QStringLiteral("genres"));
    router->pop();
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/library/L"));

    router->go(QStringLiteral("/admin/users/7"));
    ASSERT_EQ(router->pages().size(), 1u);
    const RouterPage& shell = router->pages()[0];
    EXPECT_EQ(shell.kind, PageKind::shell);
    EXPECT_EQ(shell.screen, QStringLiteral("AdminShell"));
    ASSERT_EQ(shell.nested.size(), 3u);
    EXPECT_EQ(shell.nested[2].args.value(QStringLiteral("id")), QStringLiteral("7"));
    EXPECT_EQ(router->currentPath(), QStringLiteral("/admin/users/7"));
    EXPECT_TRUE(router->canPop());
    router->pop();
    EXPECT_EQ(router->currentPath(), QStringLiteral("/admin/users"));
}

TEST_F(RouterFixture, BuildersReadTheirInputs)
{
    signIn();
    router->go(QStringLiteral("/library/L?types=Movie,Series&favorites=1"));
    EXPECT_EQ(args().value(QStringLiteral("includeItemTypes")).toStringList(),
              (QStringList{QStringLiteral("Movie"), QStringLiteral("Series")}));
    EXPECT_TRUE(args().value(QStringLiteral("favoritesOnly")).toBool());
    router->go(QStringLiteral("/library/L?favorites=true"));
    EXPECT_FALSE(args().value(QStringLiteral("favoritesOnly")).toBool());

    for (const char* value : {"false", "FALSE", "False"}) {
        router->go(QStringLiteral("/login?hasPassword=") + QLatin1String(value));
        EXPECT_FALSE(args().value(QStringLiteral("hasPassword")).toBool()) << value;
    }
    router->go(QStringLiteral("/login?hasPassword=no"));
    EXPECT_TRUE(args().value(QStringLiteral("hasPassword")).toBool());

    router->go(QStringLiteral("/books/B/titles?scope=comics"));
    EXPECT_EQ(args().value(QStringLiteral("scope")), QStringLiteral("comics"));
    router->go(QStringLiteral("/books/B/titles?scope=poems"));
    EXPECT_FALSE(args().value(QStringLiteral("scope")).isValid());

    router->go(QStringLiteral("/game-player/l/g"));
    EXPECT_EQ(screen(), QStringLiteral("GameEmulatorScreen"));
    EXPECT_EQ(args().value(QStringLiteral("core")), QStringLiteral("nes"));
    EXPECT_FALSE(args().value(QStringLiteral("fresh")).toBool());

    router->go(QStringLiteral("/live-tv/player"));
    EXPECT_EQ(screen(), QStringLiteral("LiveTvChannelPlayerLoader"));
    EXPECT_EQ(args().value(QStringLiteral("channelId")), QString());
    router->go(QStringLiteral("/live-tv/player"),
               QVariantMap{{QStringLiteral("channels"), QVariantList{QStringLiteral("c1"), QStringLiteral("c2")}},
                           {QStringLiteral("startIndex"), 1}});
    EXPECT_EQ(screen(), QStringLiteral("LiveTvPlayerScreen"));
    EXPECT_EQ(args().value(QStringLiteral("startIndex")).toInt(), 1);

    router->go(QStringLiteral("/genre/Sci%20Fi?genreId=g"));
    EXPECT_EQ(args().value(QStringLiteral("genreName")), QStringLiteral("Sci Fi"));

    router->go(QStringLiteral("/search?query=star+wars"), QStringLiteral("not a session"));
    EXPECT_EQ(args().value(QStringLiteral("query")), QStringLiteral("star wars"));
    EXPECT_FALSE(router->top()->screenKey.has_value());

    router->go(QStringLiteral("/seerr/media/550?mediaType=tv"));
    EXPECT_EQ(args().value(QStringLiteral("itemId")), QStringLiteral("tmdb:tv:550"));
    router->go(QStringLiteral("/seerr/media/tmdb:movie:9"));
    EXPECT_EQ(args().value(QStringLiteral("itemId")), QStringLiteral("tmdb:movie:9"));

    router->go(QStringLiteral("/nowhere"));
    EXPECT_EQ(router->top()->kind, PageKind::error);
}

} // namespace
} // namespace orvane
