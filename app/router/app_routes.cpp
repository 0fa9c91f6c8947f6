#include "app_routes.h"

#include "destinations.h"

#include <QObject>

namespace orvane {
namespace {

using Args = QVariantMap;

QVariant optional(const std::optional<QString>& value) { return value ? QVariant(*value) : QVariant(); }

RouteDef page(const QString& pattern, const QString& screen, std::function<Args(const RouteState&)> args = {},
              PageKind kind = PageKind::standard)
{
    RouteDef def;
    def.pattern = pattern;
    def.kind = kind;
    def.build = [screen, args](const RouteState& s) {
        return PageContent{screen, args ? args(s) : Args{}, std::nullopt, std::nullopt};
    };
    return def;
}

RouteDef keyed(const QString& pattern, std::function<PageContent(const RouteState&)> build,
               PageKind kind = PageKind::standard)
{
    RouteDef def;
    def.pattern = pattern;
    def.kind = kind;
    def.build = std::move(build);
    return def;
}

QVariantMap extraMap(const QVariant& extra)
{
    return extra.typeId() == QMetaType::QVariantMap ? extra.toMap() : QVariantMap();
}

QVariant intOrNull(const QVariant& value)
{
    bool ok = false;
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong) {
        const auto v = value.toLongLong(&ok);
        if (ok)
            return v;
    }
    return {};
}

QVariant stringOrNull(const QVariant& value)
{
    return value.typeId() == QMetaType::QString ? value : QVariant();
}

// The live-TV player page: a channel list from the extra, else the loader for `channelId`.
PageContent liveTvPlayer(const RouteState& s)
{
    const QVariantMap extra = extraMap(s.extra);
    const QVariant channels = extra.value(QStringLiteral("channels"));
    if (channels.typeId() == QMetaType::QVariantList) {
        const QVariant start = intOrNull(extra.value(QStringLiteral("startIndex")));
        return {QStringLiteral("LiveTvPlayerScreen"),
                {{QStringLiteral("channels"), channels},
                 {QStringLiteral("startIndex"), start.isValid() ? start.toLongLong() : 0}},
                std::nullopt, std::nullopt};
    }
    return {QStringLiteral("LiveTvChannelPlayerLoader"), {{QStringLiteral("channelId"), s.queryOr(QStringLiteral("channelId"))}},
            std::nullopt, std::nullopt};
}

// "tmdb:<kind>:<id>", or "tmdb:<id>" for a person.
std::optional<std::pair<QString, QString>> parseTmdbRef(const QString& text)
{
    if (!text.startsWith(QLatin1String("tmdb:")))
        return std::nullopt;
    const QStringList parts = text.mid(5).split(QLatin1Char(':'));
    if (parts.size() == 2 && (parts[0] == QLatin1String("movie") || parts[0] == QLatin1String("tv") ||
                              parts[0] == QLatin1String("person")) &&
        !parts[1].isEmpty())
        return std::make_pair(parts[0], parts[1]);
    if (parts.size() == 1 && !parts[0].isEmpty())
        return std::make_pair(QStringLiteral("person"), parts[0]);
    return std::nullopt;
}

RouteDef adminShell()
{
    RouteDef shell;
    shell.isShell = true;
    shell.shellScreen = QStringLiteral("AdminShell");
    RouteDef root = page(QStringLiteral("/admin"), QStringLiteral("AdminDashboardScreen"));
    RouteDef section = page(QStringLiteral(":section"), QStringLiteral("AdminSectionScreen"), [](const RouteState& s) {
        return Args{{QStringLiteral("section"), s.pathValue(QStringLiteral("section"))}};
    });
    section.children.push_back(page(QStringLiteral(":id"), QStringLiteral("AdminSectionItemScreen"),
                                    [](const RouteState& s) {
                                        return Args{{QStringLiteral("section"), s.pathValue(QStringLiteral("section"))},
                                                    {QStringLiteral("id"), s.pathValue(QStringLiteral("id"))}};
                                    }));
    root.children.push_back(section);
    shell.children.push_back(root);
    return shell;
}

} // namespace

const QStringList& musicCategoryKinds()
{
    static const QStringList kinds{QStringLiteral("artists"), QStringLiteral("albums"), QStringLiteral("songs"),
                                   QStringLiteral("playlists"), QStringLiteral("genres"), QStringLiteral("favorites")};
    return kinds;
}

const QStringList& bookCategoryKinds()
{
    static const QStringList kinds{QStringLiteral("titles"),      QStringLiteral("series"),
                                   QStringLiteral("authors"),     QStringLiteral("genres"),
                                   QStringLiteral("collections"), QStringLiteral("favorites"),
                                   QStringLiteral("discover")};
    return kinds;
}

const QStringList& bookScopes()
{
    static const QStringList scopes{QStringLiteral("all"), QStringLiteral("books"), QStringLiteral("audiobooks"),
                                    QStringLiteral("comics")};
    return scopes;
}

std::vector<RouteDef> appRoutes(const RouterSession& session)
{
    std::vector<RouteDef> r;
    const auto q = [](const char* key) { return [k = QString::fromLatin1(key)](const RouteState& s) { return optional(s.query(k)); }; };
    const auto pv = [](const RouteState& s, const char* name) { return s.pathValue(QString::fromLatin1(name)); };

    r.push_back(page(QStringLiteral("/"), QStringLiteral("StartupScreen"), [](const RouteState& s) {
        return Args{{QStringLiteral("bootstrap"), s.queryIs(QStringLiteral("bootstrap"), QStringLiteral("1"))}};
    }));
    r.push_back(page(QStringLiteral("/server-select"), QStringLiteral("ServerSelectScreen")));
    r.push_back(page(QStringLiteral("/setup"), QStringLiteral("SetupWizardScreen")));
    r.push_back(page(QStringLiteral("/emby-connect"), QStringLiteral("EmbyConnectScreen")));
    r.push_back(page(QStringLiteral("/plex-sign-in"), QStringLiteral("PlexSignInScreen"), [q](const RouteState& s) {
        return Args{{QStringLiteral("address"), q("address")(s)}};
    }));
    r.push_back(page(QStringLiteral("/_diag"), QStringLiteral("WebDiagnosticsScreen"), [q](const RouteState& s) {
        return Args{{QStringLiteral("reason"), q("reason")(s)}, {QStringLiteral("url"), q("url")(s)},
                    {QStringLiteral("detail"), q("detail")(s)}};
    }));
    r.push_back(page(QStringLiteral("/server"), QStringLiteral("ServerScreen"), [](const RouteState& s) {
        return Args{{QStringLiteral("serverId"), s.queryOr(QStringLiteral("serverId"))}};
    }));
    r.push_back(page(QStringLiteral("/tarsel-login"), QStringLiteral("LoginScreen"), [](const RouteState&) {
        return Args{{QStringLiteral("serverId"), QString()}, {QStringLiteral("username"), QVariant()},
                    {QStringLiteral("hasPassword"), true}, {QStringLiteral("noUsers"), false},
                    {QStringLiteral("resetPin"), false}, {QStringLiteral("tenantMode"), true}};
    }));
    {
        RouteDef login = page(QStringLiteral("/login"), QStringLiteral("LoginScreen"), [q](const RouteState& s) {
            const auto hasPassword = s.query(QStringLiteral("hasPassword"));
            return Args{{QStringLiteral("serverId"), s.queryOr(QStringLiteral("serverId"))},
                        {QStringLiteral("username"), q("username")(s)},
                        {QStringLiteral("hasPassword"), !(hasPassword && hasPassword->toLower() == QLatin1String("false"))},
                        {QStringLiteral("noUsers"), s.queryIs(QStringLiteral("noUsers"), QStringLiteral("true"))},
                        {QStringLiteral("resetPin"), s.queryIs(QStringLiteral("resetPin"), QStringLiteral("1"))},
                        {QStringLiteral("tenantMode"), false}};
        });
        login.redirect = [session](const RouteState& s) -> std::optional<QString> {
            const auto serverId = s.query(QStringLiteral("serverId"));
            if (serverId && session.storedServerType(*serverId) == std::optional<QString>(QStringLiteral("plex")))
                return QStringLiteral("/plex-sign-in");
            return std::nullopt;
        };
        r.push_back(login);
    }
    r.push_back(keyed(QStringLiteral("/home"), [session](const RouteState&) {
        return PageContent{QStringLiteral("HomeScreen"), {}, session.currentUserId().value_or(QString()), std::nullopt};
    }));
    r.push_back(keyed(QStringLiteral("/search"), [q](const RouteState& s) {
        PageContent content{QStringLiteral("SearchScreen"),
                      {{QStringLiteral("query"), q("query")(s)}, {QStringLiteral("libraryId"), q("libraryId")(s)}},
                      std::nullopt, std::nullopt};
        // Only a remote search session is passed on (and keys the screen); any other extra is ignored.
        QObject* object = s.extra.value<QObject*>();
        if (object && object->inherits("orvane::RemoteSearchSession")) {
            content.args.insert(QStringLiteral("remoteSession"), s.extra);
            content.key = QStringLiteral("remote-%1").arg(quintptr(object), 0, 16);
        }
        return content;
    }));
    {
        RouteDef library = page(QStringLiteral("/library/:libraryId"), QStringLiteral("LibraryBrowseScreen"),
                                [pv](const RouteState& s) {
                                    QVariant types;
                                    if (const auto raw = s.query(QStringLiteral("types"))) {
                                        QStringList list;
                                        for (const QString& part : raw->split(QLatin1Char(',')))
                                            list << QString::fromUtf8(QByteArray::fromPercentEncoding(part.toUtf8()));
                                        types = list;
                                    }
                                    return Args{{QStringLiteral("parentId"), pv(s, "libraryId")},
                                                {QStringLiteral("serverId"), optional(s.query(QStringLiteral("serverId")))},
                                                {QStringLiteral("includeItemTypes"), types},
                                                {QStringLiteral("favoritesOnly"),
                                                 s.queryIs(QStringLiteral("favorites"), QStringLiteral("1"))}};
                                });
        library.children.push_back(page(QStringLiteral("genres"), QStringLiteral("LibraryGenresScreen"),
                                        [pv](const RouteState& s) { return Args{{QStringLiteral("libraryId"), pv(s, "libraryId")}}; }));
        library.children.push_back(page(QStringLiteral("letters"), QStringLiteral("LibraryLettersScreen")));
        library.children.push_back(page(QStringLiteral("suggestions"), QStringLiteral("LibrarySuggestionsScreen")));
        r.push_back(library);
    }
    r.push_back(page(QStringLiteral("/genres"), QStringLiteral("AllGenresScreen")));
    r.push_back(page(QStringLiteral("/favorites"), QStringLiteral("FavoritesScreen")));
    r.push_back(page(QStringLiteral("/folder/:folderId"), QStringLiteral("FolderBrowseScreen"), [pv, q](const RouteState& s) {
        return Args{{QStringLiteral("folderId"), pv(s, "folderId")}, {QStringLiteral("serverId"), q("serverId")(s)}};
    }));
    r.push_back(page(QStringLiteral("/collection/:collectionId"), QStringLiteral("CollectionScreen")));
    r.push_back(page(QStringLiteral("/music/:libraryId"), QStringLiteral("MusicLibraryScreen"),
                     [pv](const RouteState& s) { return Args{{QStringLiteral("libraryId"), pv(s, "libraryId")}}; }));
    {
        RouteDef music = page(QStringLiteral("/music/:libraryId/:category"), QStringLiteral("MusicCategoryScreen"),
                              [pv, q](const RouteState& s) {
                                  return Args{{QStringLiteral("libraryId"), pv(s, "libraryId")},
                                              {QStringLiteral("category"), pv(s, "category")},
                                              {QStringLiteral("show"), q("show")(s)}};
                              });
        music.redirect = [pv](const RouteState& s) -> std::optional<QString> {
            if (musicCategoryKinds().contains(pv(s, "category")))
                return std::nullopt;
            return QStringLiteral("/music/") + pv(s, "libraryId");
        };
        r.push_back(music);
    }
    {
        RouteDef books = page(QStringLiteral("/books/:libraryId/:category"), QStringLiteral("BookCategoryScreen"),
                              [pv](const RouteState& s) {
                                  const auto scope = s.query(QStringLiteral("scope"));
                                  return Args{{QStringLiteral("libraryId"), pv(s, "libraryId")},
                                              {QStringLiteral("category"), pv(s, "category")},
                                              {QStringLiteral("scope"),
                                               scope && bookScopes().contains(*scope) ? QVariant(*scope) : QVariant()},
                                              {QStringLiteral("last"), false}};
                              });
        books.redirect = [pv](const RouteState& s) -> std::optional<QString> {
            if (bookCategoryKinds().contains(pv(s, "category")))
                return std::nullopt;
            return QStringLiteral("/books/") + pv(s, "libraryId");
        };
        r.push_back(books);
    }
    r.push_back(page(QStringLiteral("/books/:libraryId"), QStringLiteral("BookLibraryScreen"), [pv, q](const RouteState& s) {
        return Args{{QStringLiteral("libraryId"), pv(s, "libraryId")},
                    {QStringLiteral("collectionType"), q("collectionType")(s)}};
    }));
    r.push_back(page(QStringLiteral("/genre/:genreName"), QStringLiteral("LibraryBrowseScreen"), [pv, q](const RouteState& s) {
        const auto include = s.query(QStringLiteral("includeType"));
        return Args{{QStringLiteral("parentId"), s.queryOr(QStringLiteral("parentId"))},
                    {QStringLiteral("genreId"), q("genreId")(s)},
                    {QStringLiteral("genreName"), pv(s, "genreName")},
                    {QStringLiteral("includeItemTypes"), include ? QVariant(QStringList{*include}) : QVariant()},
                    {QStringLiteral("favoritesOnly"), false}};
    }));
    r.push_back(page(QStringLiteral("/studio/:studioName"), QStringLiteral("LibraryBrowseScreen"), [pv](const RouteState& s) {
        return Args{{QStringLiteral("parentId"), QString()},
                    {QStringLiteral("studioName"), pv(s, "studioName")},
                    {QStringLiteral("favoritesOnly"), false}};
    }));
    {
        RouteDef item = keyed(QStringLiteral("/item/:itemId"), [pv, q](const RouteState& s) {
            const QString id = pv(s, "itemId");
            const QString season = s.queryOr(QStringLiteral("seasonContext"));
            return PageContent{QStringLiteral("ItemDetailScreen"),
                            {{QStringLiteral("itemId"), id},
                             {QStringLiteral("serverId"), q("serverId")(s)},
                             {QStringLiteral("autoPlay"), s.queryIs(QStringLiteral("autoPlay"), QStringLiteral("true"))},
                             {QStringLiteral("seasonContext"), q("seasonContext")(s)}},
                            id + QLatin1Char('|') + season, std::nullopt};
        });
        item.children.push_back(page(QStringLiteral("list"), QStringLiteral("ItemListScreen"),
                                     [pv](const RouteState& s) { return Args{{QStringLiteral("itemId"), pv(s, "itemId")}}; }));
        r.push_back(item);
    }
    r.push_back(keyed(QStringLiteral("/games/:libraryId/system/:systemId"), [pv, q](const RouteState& s) {
        return PageContent{QStringLiteral("GameSystemScreen"),
                        {{QStringLiteral("libraryId"), pv(s, "libraryId")},
                         {QStringLiteral("systemId"), pv(s, "systemId")},
                         {QStringLiteral("name"), q("name")(s)}},
                        QStringLiteral("game-system-") + pv(s, "libraryId") + QLatin1Char('-') + pv(s, "systemId"),
                        std::nullopt};
    }));
    r.push_back(keyed(QStringLiteral("/games/:libraryId"), [pv, q](const RouteState& s) {
        return PageContent{QStringLiteral("GameLibraryScreen"),
                        {{QStringLiteral("libraryId"), pv(s, "libraryId")}, {QStringLiteral("title"), q("title")(s)}},
                        QStringLiteral("game-lib-") + pv(s, "libraryId"), std::nullopt};
    }));
    r.push_back(keyed(QStringLiteral("/game/:libraryId/:gameId"), [pv](const RouteState& s) {
        return PageContent{QStringLiteral("GameDetailScreen"),
                        {{QStringLiteral("libraryId"), pv(s, "libraryId")}, {QStringLiteral("gameId"), pv(s, "gameId")}},
                        QStringLiteral("game-") + pv(s, "gameId"), std::nullopt};
    }));
    {
        RouteDef gameItem;
        gameItem.pattern = QStringLiteral("/game-item/:itemId");
        gameItem.asyncRedirect = [session, pv](const RouteState& s, RedirectDone done) {
            const QString itemId = pv(s, "itemId");
            const auto serverId = s.query(QStringLiteral("serverId"));
            session.gameRouteForItem(itemId, [done, itemId, serverId](std::optional<QString> gamePath) {
                done(gamePath ? *gamePath : Destinations::item(itemId, serverId));
            });
        };
        r.push_back(gameItem);
    }
    r.push_back(page(QStringLiteral("/romm-account"), QStringLiteral("RommAccountScreen")));
    r.push_back(keyed(
        QStringLiteral("/game-player/:libraryId/:gameId"),
        [session, pv, q](const RouteState& s) {
            const QString core = s.queryOr(QStringLiteral("core"), QStringLiteral("nes"));
            const bool fresh = s.queryIs(QStringLiteral("fresh"), QStringLiteral("1"));
            const bool web = s.queryIs(QStringLiteral("backend"), QStringLiteral("emulatorjs"));
            const bool hw = !s.queryIs(QStringLiteral("hw"), QStringLiteral("0"));
            Args args{{QStringLiteral("libraryId"), pv(s, "libraryId")}, {QStringLiteral("gameId"), pv(s, "gameId")},
                      {QStringLiteral("core"), core}, {QStringLiteral("name"), q("name")(s)},
                      {QStringLiteral("fresh"), fresh}};
            if (!web && session.usesNativeGameBackendFor(core)) {
                args.insert(QStringLiteral("hardwareRendering"), hw);
                return PageContent{QStringLiteral("NativeGamePlayerScreen"), args, std::nullopt, std::nullopt};
            }
            args.insert(QStringLiteral("romFile"), q("romFile")(s));
            args.insert(QStringLiteral("bios"), q("bios")(s));
            return PageContent{QStringLiteral("GameEmulatorScreen"), args, std::nullopt, std::nullopt};
        },
        PageKind::opaqueFullScreen));
    r.push_back(page(QStringLiteral("/tarsel/requests"), QStringLiteral("TarselRequestsScreen")));
    {
        RouteDef liveTv = page(QStringLiteral("/live-tv"), QStringLiteral("LiveTvScreen"),
                               [](const RouteState&) { return Args{{QStringLiteral("tag"), QVariant()}}; });
        liveTv.children.push_back(page(QStringLiteral("guide"), QStringLiteral("LiveTvGuideScreen"), [](const RouteState& s) {
            const QVariantMap extra = extraMap(s.extra);
            return Args{{QStringLiteral("miniPlayerMode"), extra.value(QStringLiteral("miniPlayerMode")).toBool() &&
                                                               extra.value(QStringLiteral("miniPlayerMode")).typeId() == QMetaType::Bool},
                        {QStringLiteral("currentChannel"), extra.value(QStringLiteral("currentChannel"))},
                        {QStringLiteral("last"), false}};
        }));
        liveTv.children.push_back(page(QStringLiteral("channel"), QStringLiteral("LiveTvChannelScreen"), [](const RouteState& s) {
            return Args{{QStringLiteral("id"), s.queryOr(QStringLiteral("id"))}};
        }));
        liveTv.children.push_back(keyed(QStringLiteral("tag"), [session](const RouteState& s) {
            if (session.tvLayout())
                return PageContent{QStringLiteral("LiveTvScreen"), {{QStringLiteral("tag"), s.queryOr(QStringLiteral("id"))}},
                                std::nullopt, std::nullopt};
            return PageContent{QStringLiteral("LiveTvTagChannelsScreen"),
                            {{QStringLiteral("id"), s.queryOr(QStringLiteral("id"))},
                             {QStringLiteral("name"), s.queryOr(QStringLiteral("name"))}},
                            std::nullopt, std::nullopt};
        }));
        liveTv.children.push_back(page(QStringLiteral("schedule"), QStringLiteral("LiveTvScheduleScreen")));
        liveTv.children.push_back(page(QStringLiteral("recordings"), QStringLiteral("LiveTvRecordingsScreen")));
        liveTv.children.push_back(page(QStringLiteral("series-recordings"), QStringLiteral("LiveTvSeriesRecordingsScreen")));
        liveTv.children.push_back(keyed(QStringLiteral("player"), liveTvPlayer, PageKind::opaqueFullScreen));
        r.push_back(liveTv);
    }
    r.push_back(page(QStringLiteral("/player/video"), QStringLiteral("VideoPlayerScreen"), {}, PageKind::opaqueFullScreen));
    r.push_back(page(QStringLiteral("/player/external"), QStringLiteral("ExternalPlayerHostScreen"), {},
                     PageKind::opaqueFullScreen));
    r.push_back(page(QStringLiteral("/player/audio"), QStringLiteral("AudioPlayerScreen")));
    r.push_back(page(QStringLiteral("/player/book/:itemId"), QStringLiteral("BookReaderScreen"), [pv, q](const RouteState& s) {
        const QVariantMap extra = extraMap(s.extra);
        return Args{{QStringLiteral("itemId"), pv(s, "itemId")},
                    {QStringLiteral("serverId"), q("serverId")(s)},
                    {QStringLiteral("initialPosition"), intOrNull(extra.value(QStringLiteral("initialPosition")))},
                    {QStringLiteral("initialMode"), stringOrNull(extra.value(QStringLiteral("initialMode")))}};
    }));
    r.push_back(page(QStringLiteral("/player/photo/:itemId"), QStringLiteral("PhotoPlayerScreen"),
                     [pv](const RouteState& s) { return Args{{QStringLiteral("itemId"), pv(s, "itemId")}}; }));
    r.push_back(page(QStringLiteral("/player/trailer"), QStringLiteral("TrailerPlayerScreen"), [q](const RouteState& s) {
        return Args{{QStringLiteral("videoId"), q("videoId")(s)}, {QStringLiteral("url"), q("url")(s)}};
    }));
    r.push_back(page(QStringLiteral("/player/next-up/:itemId"), QStringLiteral("NextUpScreen"),
                     [pv](const RouteState& s) { return Args{{QStringLiteral("itemId"), pv(s, "itemId")}}; }));
    r.push_back(page(QStringLiteral("/player/still-watching/:itemId"), QStringLiteral("StillWatchingScreen"),
                     [pv](const RouteState& s) { return Args{{QStringLiteral("itemId"), pv(s, "itemId")}}; }));
    r.push_back(adminShell());
    r.push_back(page(QStringLiteral("/settings"), QStringLiteral("SettingsSidePanel")));
    r.push_back(page(QStringLiteral("/seerr/discover"), QStringLiteral("SeerrDiscoverScreen")));
    r.push_back(page(QStringLiteral("/seerr/requests"), QStringLiteral("SeerrRequestsScreen"), [](const RouteState& s) {
        return Args{{QStringLiteral("issuesTab"), s.queryIs(QStringLiteral("tab"), QStringLiteral("issues"))}};
    }));
    r.push_back(page(QStringLiteral("/seerr/browse"), QStringLiteral("SeerrBrowseScreen"), [q](const RouteState& s) {
        return Args{{QStringLiteral("filterId"), q("filterId")(s)}, {QStringLiteral("filterName"), q("filterName")(s)},
                    {QStringLiteral("mediaType"), q("mediaType")(s)}, {QStringLiteral("filterType"), q("filterType")(s)}};
    }));
    r.push_back(keyed(QStringLiteral("/seerr/media/:itemId"), [pv, q](const RouteState& s) {
        const QString raw = pv(s, "itemId");
        auto ref = parseTmdbRef(raw);
        if (!ref)
            ref = std::make_pair(s.queryIs(QStringLiteral("mediaType"), QStringLiteral("tv")) ? QStringLiteral("tv")
                                                                                              : QStringLiteral("movie"),
                                 raw);
        const QString itemId = QStringLiteral("tmdb:") + ref->first + QLatin1Char(':') + ref->second;
        return PageContent{QStringLiteral("ItemDetailScreen"),
                        {{QStringLiteral("itemId"), itemId}, {QStringLiteral("autoPlay"), false},
                         {QStringLiteral("title"), q("title")(s)}},
                        itemId, std::nullopt};
    }));
    r.push_back(page(QStringLiteral("/seerr/collection/:collectionId"), QStringLiteral("SeerrCollectionScreen"),
                     [pv](const RouteState& s) { return Args{{QStringLiteral("collectionId"), pv(s, "collectionId")}}; }));
    r.push_back(keyed(QStringLiteral("/seerr/person/:personId"), [session, pv](const RouteState& s) {
        const QString id = pv(s, "personId");
        if (session.classicDetailStyle())
            return PageContent{QStringLiteral("SeerrPersonScreen"), {{QStringLiteral("personId"), id}}, std::nullopt,
                            std::nullopt};
        const QString itemId = QStringLiteral("tmdb:") + id;
        return PageContent{QStringLiteral("ItemDetailScreen"),
                        {{QStringLiteral("itemId"), itemId}, {QStringLiteral("autoPlay"), false}}, itemId, std::nullopt};
    }));
    return r;
}

} // namespace orvane
