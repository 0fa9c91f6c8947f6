// The home sections against loopback Jellyfin servers: each section type gives its row (id,
// title, items), the display switches and states decide which sections load, recent rows merge
// per library kind newest first, continue watching and next up merge into one row without the
// hidden entries, a plug-in section of another signed-in server loads only in the cross-server
// mode, and a library that fails drops only its own row.
#include <gtest/gtest.h>

#include "app/data/repositories/multi_server_repository.h"
#include "app/data/repositories/user_views_repository.h"
#include "app/data/services/row_data_source.h"
#include "app/data/tests/preference_fixture.h"
#include "app/data/tests/signed_in_client.h"
#include "app/preference/user_preferences.h"
#include "app/ui/screens/home/home_section_loader.h"
#include "app/ui/screens/home/home_view_model.h"
#include "app/ui/screens/home/tests/home_test_sections.h"

#include <clock/virtual_clock.h>
#include <jellyfin_library/jellyfin_library.h>
#include <orvane/testing/qt_message_capture.h>
#include <orvane/testing/run_task.h>
#include <orvane/testing/wait_until.h>

#include <nlohmann/json.hpp>

#include <set>

namespace orvane {
namespace {

using namespace testing;
using T = HomeSectionType;

std::vector<HomeSectionConfig> sections(std::initializer_list<HomeSectionType> types) { return homeSections(types); }

std::vector<std::string> itemIds(const HomeRow& row)
{
    std::vector<std::string> out;
    for (const auto& item : row.items)
        out.push_back(item.id().toStdString());
    return out;
}

PrivateUser userOf(const QString& serverId)
{
    PrivateUser u;
    u.id = QStringLiteral("u1");
    u.name = QStringLiteral("alice");
    u.serverId = serverId;
    u.accessToken = QStringLiteral("tok");
    return u;
}

Server serverOf(const QString& id, const QString& name, const FakeHttpServer& fake)
{
    Server s;
    s.id = id;
    s.name = name;
    s.address = QString::fromStdString(fake.origin());
    return s;
}

class HomeSectionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        client = signedInJellyfin(server);
        RowDataSourceContext context;
        UserPreferences* p = prefs.get();
        context.preferences = [p] { return p; };
        context.clock = &clock;
        dataSource = std::make_shared<RowDataSource>(client, context);
        views = std::make_shared<UserViewsRepository>(client);
        // The other signed-in server: "A" is this one, "B" another with its own library.
        servers = {serverOf(QStringLiteral("A"), QStringLiteral("Home"), server),
                   serverOf(QStringLiteral("B"), QStringLiteral("Cabin"), otherServer)};
        MultiServerSources sources;
        sources.servers = [this] { return servers; };
        sources.users = [](const QString& id) { return std::vector<PrivateUser>{userOf(id)}; };
        sources.currentServerId = [] { return std::optional<QString>(QStringLiteral("A")); };
        sources.currentUserId = [] { return std::optional<QString>(QStringLiteral("u1")); };
        sources.preferences = [p] { return p; };
        sources.clientFor = [this](const Server& s) -> std::shared_ptr<MediaServerClient> {
            if (s.id == QLatin1String("A"))
                return client;
            if (!otherClient)
                otherClient = signedInJellyfin(otherServer);
            return otherClient;
        };
        multiServer = std::make_shared<MultiServerRepository>(std::move(sources), clock);
        set(UserPreferences::mergeContinueWatchingNextUp(), false);
    }

    template <typename P, typename V>
    void set(const P& preference, V value)
    {
        runTask(prefs->set(preference, value));
    }

    HomeSectionServices services()
    {
        HomeSectionServices out;
        out.dataSource = dataSource;
        out.userViews = views;
        out.multiServer = multiServer;
        out.preferences = prefs.get();
        out.offline = [this] { return offline; };
        return out;
    }

    std::shared_ptr<HomeViewModel> build(std::vector<HomeSectionConfig> configured,
                                         std::optional<int> eagerSections = std::nullopt)
    {
        HomeViewModelOptions options;
        options.eagerSections = eagerSections;
        options.sections = [configured] { return configured; };
        options.multiServer = multiServer;
        options.offline = [this] { return offline; };
        return std::make_shared<HomeViewModel>(dataSource, views, prefs.get(), nullptr, clock, options);
    }

    std::vector<HomeRow> load(std::vector<HomeSectionConfig> configured)
    {
        viewModel = build(std::move(configured));
        runTask(viewModel->load({}));
        return viewModel->rows();
    }

    FakeHttpServer server;
    JellyfinLibrary library{server};
    FakeHttpServer otherServer;
    JellyfinLibrary otherLibrary{otherServer};
    VirtualClock clock;
    TestPreferences prefs;
    bool offline = false;
    std::shared_ptr<JellyfinMediaServerClient> client;
    std::shared_ptr<JellyfinMediaServerClient> otherClient;
    std::shared_ptr<RowDataSource> dataSource;
    std::shared_ptr<UserViewsRepository> views;
    std::vector<Server> servers;
    std::shared_ptr<MultiServerRepository> multiServer;
    std::shared_ptr<HomeViewModel> viewModel;
};

TEST_F(HomeSectionsTest, EachSectionTypeGivesItsRow)
{
    for (const auto* pref : {&UserPreferences::displayFavoritesRows(), &UserPreferences::displayGenresRows(),
                             &UserPreferences::displayStudiosRows(), &UserPreferences::displayAudioRows(),
                             &UserPreferences::displayCollectionsRows(), &UserPreferences::displayPlaylistsRows()})
        set(*pref, true);
    set(UserPreferences::sinceYouWatchedNumRows(), SinceYouWatchedNumRows::five);

    struct Case {
        HomeSectionType type;
        const char* rowId; // nullptr: the section shows no row
        const char* title;
        std::vector<std::string> items; // in row order; empty: only the row's presence is checked
    };
    const std::vector<Case> cases = {
        {T::favoriteMovies, "favorites_movies", "Favorite Movies", {"film-2", "film-6"}},
        {T::favoriteSeries, "favorites_series", "Favorite Series", {"ser-3"}},
        {T::favoriteAlbums, "favorites_albums", "Favorite Albums", {"alb-2"}},
        {T::favoriteSongs, "favorites_songs", "Favorite Songs", {"trk-1-4"}},
        {T::favoriteArtists, "favorites_artists", "Favorite Artists", {"art-1"}},
        {T::favoriteEpisodes, nullptr, nullptr, {}}, // no favourite episodes
        {T::genres, "genres", "Genres", {"gen-Comedy", "gen-Drama", "gen-Mystery", "gen-Thriller"}},
        {T::studios, "studios", "Studios", {"stu-harbour", "stu-northlight"}},
        {T::audioAlbums, "audioAlbums", "Albums", {"alb-1", "alb-3", "alb-2"}}, // by name
        // Playlists of films and mixed ones here, songs in the audio playlists.
        {T::playlists, "playlists", "Playlists", {"pl-2"}},
        {T::audioPlaylists, "audioPlaylists", "Audio Playlists", {"pl-1"}},
        {T::audioArtists, "audioArtists", "Artists", {"art-1"}},
        // The collection without films is left out.
        {T::collections, "collections", "Collections", {"col-1"}},
        {T::rewatch, "rewatch", "Volver a ver", {}},
        {T::sinceYouWatched1, "sinceYouWatched1", "Porque viste \"Salt and Ash\"", {}},
        {T::sinceYouWatched2, nullptr, nullptr, {}}, // one film watched: one seed
        {T::resumeBook, nullptr, nullptr, {}},       // no book library
        {T::liveTv, nullptr, nullptr, {}},           // no channels
        {T::activeRecordings, nullptr, nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(serializedName(c.type).toStdString());
        const auto rows = load(sections({c.type}));
        if (!c.rowId) {
            EXPECT_TRUE(rows.empty()) << rows.front().id.toStdString();
            continue;
        }
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].id, QString::fromLatin1(c.rowId));
        EXPECT_EQ(rows[0].title, QString::fromUtf8(c.title));
        EXPECT_FALSE(rows[0].items.empty());
        if (!c.items.empty()) {
            std::vector<std::string> got = itemIds(rows[0]);
            if (c.type == T::genres || c.type == T::studios)
                std::sort(got.begin(), got.end());
            EXPECT_EQ(got, c.items);
        }
    }
    // The watched film seeds the recommendations and comes back in the rewatch row.
    const auto rows = load(sections({T::sinceYouWatched1, T::rewatch}));
    const auto because = rowNamed(rows, QStringLiteral("sinceYouWatched1"));
    const auto again = rowNamed(rows, QStringLiteral("rewatch"));
    ASSERT_TRUE(because && again);
    const auto recommended = itemIds(*because);
    EXPECT_EQ(std::count(recommended.begin(), recommended.end(), "film-8"), 0);
    const auto rewatched = itemIds(*again);
    EXPECT_EQ(std::count(rewatched.begin(), rewatched.end(), "film-8"), 1);
    EXPECT_TRUE(library.unknownPaths().empty()) << library.unknownPaths().front();
}

TEST_F(HomeSectionsTest, TheDisplaySwitchesAndStatesDecideWhichSectionsLoad)
{
    const std::vector<HomeSectionConfig> configured =
        sections({T::mediaBar, T::resume, T::favoriteMovies, T::collections, T::genres, T::studios, T::playlists,
                  T::audioAlbums, T::audioPlaylists, T::sinceYouWatched1, T::sinceYouWatched3, T::sinceYouWatched4,
                  T::rewatch, T::onNow, T::liveTv, T::seerrTrending, T::imdbTop250Movies, T::tmdbPopularMovies,
                  T::radarrCalendar, T::seasonal});
    const std::vector<const Preference<bool>*> libraryRows = {
        &UserPreferences::displayFavoritesRows(), &UserPreferences::displayCollectionsRows(),
        &UserPreferences::displayGenresRows(),    &UserPreferences::displayStudiosRows(),
        &UserPreferences::displayPlaylistsRows(), &UserPreferences::displayAudioRows()};
    struct Case {
        const char* name;
        bool offline;
        std::vector<const Preference<bool>*> on;
        std::vector<const Preference<bool>*> off;
        SinceYouWatchedNumRows sinceYouWatchedRows;
        std::vector<HomeSectionType> loads;
    };
    std::vector<const Preference<bool>*> everything = libraryRows;
    for (const auto* pref : {&UserPreferences::imdbTop250MoviesEnabled(), &UserPreferences::tmdbPopularMoviesEnabled(),
                             &UserPreferences::enableRadarrCalendar(), &UserPreferences::seasonalRowEnabled()})
        everything.push_back(pref);
    const std::vector<Case> cases = {
        {"defaults", false, {}, {}, SinceYouWatchedNumRows::one,
         {T::resume, T::sinceYouWatched1, T::rewatch, T::onNow, T::liveTv}},
        {"library rows on", false, libraryRows, {}, SinceYouWatchedNumRows::one,
         {T::resume, T::favoriteMovies, T::collections, T::genres, T::studios, T::playlists, T::audioAlbums,
          T::audioPlaylists, T::sinceYouWatched1, T::rewatch, T::onNow, T::liveTv}},
        {"three since-you-watched rows, no rewatch", false, {}, {&UserPreferences::displayRewatchRow()},
         SinceYouWatchedNumRows::three, {T::resume, T::sinceYouWatched1, T::sinceYouWatched3, T::onNow, T::liveTv}},
        {"since-you-watched off", false, {}, {&UserPreferences::displaySinceYouWatchedRows()},
         SinceYouWatchedNumRows::five, {T::resume, T::rewatch, T::onNow, T::liveTv}},
        // The seasonal row also needs the server companion, which is not there.
        {"external services on", false, everything, libraryRows, SinceYouWatchedNumRows::one,
         {T::resume, T::sinceYouWatched1, T::rewatch, T::onNow, T::liveTv, T::imdbTop250Movies, T::tmdbPopularMovies,
          T::radarrCalendar}},
        // IMDb rows are still tried; playlists, live TV, calendars and TMDB need the network.
        {"offline with everything on", true, everything, {}, SinceYouWatchedNumRows::five,
         {T::resume, T::favoriteMovies, T::collections, T::genres, T::studios, T::audioAlbums, T::sinceYouWatched1,
          T::sinceYouWatched3, T::sinceYouWatched4, T::rewatch, T::imdbTop250Movies}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPreferences fresh;
        for (const auto* pref : c.on)
            runTask(fresh->set(*pref, true));
        for (const auto* pref : c.off)
            runTask(fresh->set(*pref, false));
        runTask(fresh->set(UserPreferences::sinceYouWatchedNumRows(), c.sinceYouWatchedRows));
        offline = c.offline;
        HomeSectionServices withFresh = services();
        withFresh.preferences = fresh.get();
        HomeSectionLoader loader(withFresh);
        std::vector<HomeSectionType> loads;
        for (const auto& config : loader.loadingSections(configured, loader.snapshot()))
            loads.push_back(config.type);
        std::vector<HomeSectionType> inOrder;
        for (const auto& config : configured)
            if (std::find(c.loads.begin(), c.loads.end(), config.type) != c.loads.end())
                inOrder.push_back(config.type);
        EXPECT_EQ(loads, inOrder);
    }
}

TEST_F(HomeSectionsTest, OfflineTheViewModelAsksOnlyForSectionsThatNeedNoNetwork)
{
    offline = true;
    const auto rows = load(sections({T::playlists, T::resume, T::onNow}));
    EXPECT_EQ(rowIds(rows), (std::vector<QString>{"resume"}));
    for (const auto& r : server.requests())
        EXPECT_EQ(r.path.find("LiveTv"), std::string::npos) << r.path;
}

TEST_F(HomeSectionsTest, BuiltinSectionKeysAreTheirTypeNamesAndPluginSectionsHaveNone)
{
    EXPECT_EQ(HomeSectionLoader::duplicateKeysForConfig(HomeSectionConfig::builtinSection(T::rewatch, true, 0)),
              QSet<QString>{QStringLiteral("rewatch")});
    EXPECT_EQ(HomeSectionLoader::duplicateKeysForConfig(HomeSectionConfig::builtinSection(T::libraryTilesSmall, true, 0)),
              QSet<QString>{QStringLiteral("libraryTiles")});
    EXPECT_TRUE(HomeSectionLoader::duplicateKeysForConfig(HomeSectionConfig::builtinSection(T::mediaBar, true, 0)).isEmpty());
    const auto plugin = HomeSectionConfig::pluginDynamic(HomeSectionPluginSource::genres, std::nullopt,
                                                         QStringLiteral("Genres"), QStringLiteral("gen-Drama"),
                                                         QStringLiteral("Drama"));
    EXPECT_TRUE(HomeSectionLoader::duplicateKeysForConfig(plugin).isEmpty());
}

TEST_F(HomeSectionsTest, ReleaseDatesFallBackToTheProductionYearThenTheDateAdded)
{
    auto item = [](Json raw) { return AggregatedItem::fromServer(std::move(raw), QStringLiteral("s")); };
    const QDateTime yearOnly(QDate(2003, 1, 1), QTime(0, 0), Qt::LocalTime);
    EXPECT_EQ(HomeSectionLoader::premiereDateOf(
                  item({{"Id", "a"}, {"PremiereDate", "2010-05-04T00:00:00Z"}, {"ProductionYear", 2003}})),
              QDateTime(QDate(2010, 5, 4), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(HomeSectionLoader::premiereDateOf(
                  item({{"Id", "b"}, {"ProductionYear", 2003}, {"DateCreated", "2024-01-01T00:00:00Z"}})),
              yearOnly);
    EXPECT_EQ(HomeSectionLoader::premiereDateOf(item({{"Id", "c"}, {"DateCreated", "2024-01-01T00:00:00Z"}})),
              QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_FALSE(HomeSectionLoader::premiereDateOf(item({{"Id", "d"}, {"ProductionYear", "2003"}})));
}

TEST_F(HomeSectionsTest, RecentRowsMergePerLibraryKindNewestFirst)
{
    library.addLibrary("lib-archive", "Film Archive", "movies");
    library.addItem({{"Id", "arc-new"}, {"Name", "Tidewater"}, {"Type", "Movie"}, {"ParentId", "lib-archive"},
                     {"PremiereDate", "2024-12-28T00:00:00.0000000Z"}, {"DateCreated", "2024-12-31T12:00:00.0000000Z"}});
    // Known only by its year, though added recently.
    library.addItem({{"Id", "arc-2003"}, {"Name", "Old Reel"}, {"Type", "Movie"}, {"ParentId", "lib-archive"},
                     {"ProductionYear", 2003}, {"DateCreated", "2024-12-31T06:00:00.0000000Z"}});
    library.addItem({{"Id", "arc-undated"}, {"Name", "Found Footage"}, {"Type", "Movie"}, {"ParentId", "lib-archive"}});
    set(UserPreferences::mergeRecentRowsByType(), true);

    auto rows = load(sections({T::recentlyReleased}));
    EXPECT_EQ(rowIds(rows), (std::vector<QString>{"mergedtype_recently_released_movies",
                                                  "mergedtype_recently_released_tvshows",
                                                  "mergedtype_recently_released_music"}));
    const HomeRow& films = rows[0];
    EXPECT_EQ(films.title, QStringLiteral("Recently Released Movies"));
    EXPECT_EQ(films.rowType, HomeRowType::recentlyReleased);
    const auto ids = itemIds(films);
    ASSERT_EQ(ids.size(), 15u); // twelve films of Movies and three of the archive
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
    EXPECT_EQ(ids.front(), "arc-new");
    EXPECT_EQ(ids[13], "arc-2003");
    EXPECT_EQ(ids.back(), "arc-undated");
    for (std::size_t i = 1; i + 2 < ids.size(); ++i)
        EXPECT_GE(*HomeSectionLoader::premiereDateOf(films.items[i - 1]),
                  *HomeSectionLoader::premiereDateOf(films.items[i]));
    EXPECT_TRUE(rows[2].isAudio);

    // Recently added: by the date added, the cap of 15 applied across both libraries.
    library.addFilms(10);
    rows = load(sections({T::latestMedia}));
    const auto latest = rowNamed(rows, QStringLiteral("mergedtype_latest_movies"));
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->title, QStringLiteral("Recently Added Movies"));
    const auto added = itemIds(*latest);
    ASSERT_EQ(added.size(), 15u);
    EXPECT_EQ(std::vector<std::string>(added.begin(), added.begin() + 3),
              (std::vector<std::string>{"arc-new", "arc-2003", "film-1"}));
    EXPECT_EQ(std::count(added.begin(), added.end(), "arc-undated"), 0);
}

TEST_F(HomeSectionsTest, AFailingLibraryDropsOnlyItsRow)
{
    QtMessageCapture messages;
    messages.expect(QStringLiteral("Failed to load the recent row of Shows"));
    library.failParent(JellyfinLibrary::kShowsId);
    const auto rows = load(sections({T::resume, T::latestMedia}));
    EXPECT_EQ(rowIds(rows), (std::vector<QString>{"resume", "latest_lib-movies", "latest_lib-music"}));
}

TEST_F(HomeSectionsTest, ContinueWatchingAndNextUpMergeIntoOneRowWithoutHiddenEntries)
{
    set(UserPreferences::mergeContinueWatchingNextUp(), true);
    ASSERT_TRUE(prefs->effectiveMergeContinueWatchingNextUp());
    viewModel = build(sections({T::resume, T::nextUp, T::latestMedia}));
    runTask(viewModel->load({}));
    ASSERT_TRUE(waitUntil([&] {
        const auto row = rowNamed(viewModel->rows(), QStringLiteral("resume"));
        return row && !row->isLoading;
    }));
    auto rows = viewModel->rows();
    EXPECT_FALSE(rowNamed(rows, QStringLiteral("nextUp")));
    EXPECT_EQ(rows.front().id, QStringLiteral("resume"));
    EXPECT_EQ(rows.front().title, QStringLiteral("Continue Watching & Next Up"));
    // In progress first (most recent first), then the next episodes.
    EXPECT_EQ(itemIds(rows.front()), (std::vector<std::string>{"ep-s1-1-3", "film-3", "ep-s2-1-2"}));
    // The episode in both lists counted twice in the total; the next page of both brings
    // nothing new, which ends the paging.
    ASSERT_TRUE(rows.front().hasMore());
    runTask(viewModel->loadMoreForRow(0));
    rows = viewModel->rows();
    EXPECT_EQ(itemIds(rows.front()), (std::vector<std::string>{"ep-s1-1-3", "film-3", "ep-s2-1-2"}));
    EXPECT_FALSE(rows.front().hasMore());

    runTask(prefs->hideFromContinueWatching(QStringLiteral("film-3")));
    runTask(prefs->hideFromNextUp(QStringLiteral("ser-2")));
    runTask(viewModel->refreshResumeAndNextUp());
    rows = viewModel->rows();
    EXPECT_EQ(itemIds(rows.front()), (std::vector<std::string>{"ep-s1-1-3"}));

    // Apart, each row leaves out what was hidden from it.
    set(UserPreferences::mergeContinueWatchingNextUp(), false);
    rows = load(sections({T::resume, T::nextUp}));
    EXPECT_EQ(rowIds(rows), (std::vector<QString>{"resume", "nextUp"}));
    EXPECT_EQ(itemIds(rows[0]), (std::vector<std::string>{"ep-s1-1-3"}));
    EXPECT_EQ(itemIds(rows[1]), (std::vector<std::string>{"ep-s1-1-3"}));
}

TEST_F(HomeSectionsTest, APluginSectionOfAnotherServerLoadsOnlyInTheCrossServerMode)
{
    set(UserPreferences::displayCollectionsRows(), true);
    otherLibrary.addItem({{"Id", "col-cabin"}, {"Name", "Cabin Nights"}, {"Type", "BoxSet"}, {"IsFolder", true},
                          {"ChildCount", 1}});
    otherLibrary.addItem({{"Id", "cab-1"}, {"Name", "Pine Hollow"}, {"Type", "Movie"}, {"ParentId", "col-cabin"},
                          {"DateCreated", "2024-11-01T12:00:00.0000000Z"}});
    const auto foreign = HomeSectionConfig::pluginDynamic(
        HomeSectionPluginSource::collections, QString::fromStdString(otherServer.origin()) + QLatin1Char('/'),
        QStringLiteral("Collections"), QStringLiteral("col-cabin"), QStringLiteral("Cabin Nights"), true, 1);
    std::vector<HomeSectionConfig> configured = sections({T::resume});
    configured.push_back(foreign);

    auto rows = load(configured);
    EXPECT_EQ(rowIds(rows), (std::vector<QString>{"resume"}));
    std::size_t asked = 0;
    for (const auto& r : otherServer.requests())
        asked += r.queryValue("ParentId").value_or("") == "col-cabin";
    EXPECT_EQ(asked, 0u);

    set(UserPreferences::enableMultiServerLibraries(), true);
    rows = load(configured);
    ASSERT_EQ(rowIds(rows), (std::vector<QString>{"resume", foreign.stableId()}));
    EXPECT_EQ(rows[1].title, QStringLiteral("Cabin Nights"));
    EXPECT_EQ(itemIds(rows[1]), (std::vector<std::string>{"cab-1"}));
}

TEST_F(HomeSectionsTest, FarSectionsWaitUntilTheScreenNearsThemAndLoadOnce)
{
    viewModel = build(sections({T::resume, T::nextUp, T::latestMedia}), 1);
    runTask(viewModel->load({}));
    auto rows = viewModel->rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, QStringLiteral("resume"));
    EXPECT_TRUE(rows[1].isLoading && rows[2].isLoading); // shown as loading rows, not asked yet
    EXPECT_TRUE(viewModel->hasDeferredSections());
    auto asked = [&] {
        std::size_t n = 0;
        for (const auto& r : server.requests())
            n += r.path == "/Shows/NextUp" || r.path == "/Users/u1/Items/Latest" || r.path == "/Items/Latest";
        return n;
    };
    EXPECT_EQ(asked(), 0u);

    const QString nextUp = rows[1].id;
    runTask(viewModel->loadSectionsNear({nextUp, QStringLiteral("resume")}));
    rows = viewModel->rows();
    EXPECT_EQ(rowIds(rows), (std::vector<QString>{"resume", "nextUp", rows[2].id}));
    EXPECT_TRUE(rows[2].isLoading);
    const std::size_t afterNextUp = asked();
    EXPECT_EQ(afterNextUp, 1u);
    runTask(viewModel->loadSectionsNear({nextUp}));
    EXPECT_EQ(asked(), afterNextUp); // a section is asked for once

    runTask(viewModel->loadSectionsNear({rows[2].id}));
    EXPECT_FALSE(viewModel->hasDeferredSections());
    EXPECT_EQ(rowIds(viewModel->rows()),
              (std::vector<QString>{"resume", "nextUp", "latest_lib-movies", "latest_lib-shows", "latest_lib-music"}));
}

} // namespace
} // namespace orvane
