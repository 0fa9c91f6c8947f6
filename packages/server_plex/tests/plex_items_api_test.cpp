// PlexItemsApi against a fake Plex server: the getItems table (unsupported filters answer an
// empty result without a request, sorts stop at the first unknown field), continue watching,
// facets, extras, playlists, collections, segments, lyrics and subtitles.
#include <gtest/gtest.h>
#include <orvane/testing/run_task.h>

#include "server_plex/api/plex_items_api.h"
#include "server_plex/plex_media_server_client.h"
#include "plex_test_support.h"

namespace orvane {
namespace {

using namespace plextest;
using orvane::testing::runTask;

class PlexItemsTest : public ::testing::Test {
protected:
    PlexItemsTest()
        : client(origin(server), device())
    {
        // Every listing answers one movie and a total; single routes are added per test.
        server.onPrefix("GET", "/").respond(metadata(Json::parse(R"([{"ratingKey": "1", "type": "movie", "title": "A"}])"),
                                                     {{"totalSize", 40}}));
        server.on("GET", "/identity").respond(container({{"machineIdentifier", "machine-9"}}));
        server.setDefaultResponse(Response::status(200));
    }
    PlexItemsApi& items() { return client.plexItemsApi(); }

    FakeHttpServer server;
    PlexMediaServerClient client;
};

struct QueryCase {
    const char* name;
    ItemsQuery query;
    // Empty path: no request at all and the empty result.
    std::string path;
    Pairs params;
};

TEST_F(PlexItemsTest, GetItemsTable)
{
    auto q = [](auto&& fill) {
        ItemsQuery query;
        fill(query);
        return query;
    };
    const QString lib = QStringLiteral("section-4");
    const std::vector<QueryCase> cases{
        {"name filter is unsupported", q([](ItemsQuery& p) { p.parentId = QStringLiteral("section-4"); p.nameStartsWith = QStringLiteral("A"); }), "", {}},
        {"has-trailer false still unsupported", q([](ItemsQuery& p) { p.parentId = QStringLiteral("section-4"); p.hasTrailer = false; }), "", {}},
        {"4K without HD", q([](ItemsQuery& p) { p.parentId = QStringLiteral("section-4"); p.is4K = true; p.isHd = false; }), "", {}},
        {"two artists", q([](ItemsQuery& p) { p.artistIds = QStringList{QStringLiteral("1"), QStringLiteral("2")}; }), "", {}},
        {"foreign person id", q([](ItemsQuery& p) { p.personIds = QStringList{QStringLiteral("9")}; }), "", {}},
        {"unknown filter", q([](ItemsQuery& p) { p.parentId = QStringLiteral("section-4"); p.filters = QStringList{QStringLiteral("IsFavorite")}; }), "", {}},
        {"series status", q([](ItemsQuery& p) { p.parentId = QStringLiteral("section-4"); p.seriesStatus = QStringList{QStringLiteral("Continuing")}; }), "", {}},
        {"nothing to scope", q([](ItemsQuery&) {}), "", {}},
        {"favourites everywhere", q([](ItemsQuery& p) { p.isFavorite = true; }), "/library/all",
         {{"type", "1,2,3,4,8,9,10,18"}, {"userRating", "10"}}},
        {"sort cut at the first unknown field",
         q([](ItemsQuery& p) { p.parentId = QStringLiteral("section-4"); p.sortBy = QStringLiteral("DateCreated,Bogus,SortName"); }),
         "/library/sections/4/all", {{"sort", "addedAt"}}},
        {"unknown first sort field sends no sort",
         q([](ItemsQuery& p) { p.parentId = QStringLiteral("section-4"); p.sortBy = QStringLiteral("Bogus,SortName"); }),
         "/library/sections/4/all", {}},
        {"descending sort",
         q([](ItemsQuery& p) {
             p.parentId = QStringLiteral("section-4");
             p.sortBy = QStringLiteral("SortName, ProductionYear");
             p.sortOrder = QStringLiteral("Descending");
             p.includeItemTypes = QStringList{QStringLiteral("Movie")};
         }),
         "/library/sections/4/all", {{"type", "1"}, {"sort", "titleSort:desc,year:desc"}}},
        {"random descending", q([](ItemsQuery& p) { p.parentId = QStringLiteral("section-4"); p.sortBy = QStringLiteral("Random"); p.sortOrder = QStringLiteral("Descending"); }),
         "/library/sections/4/all", {{"sort", "random:desc"}}},
        {"4K and HD", q([](ItemsQuery& p) { p.parentId = QStringLiteral("section-4"); p.is4K = true; p.isHd = true; }),
         "/library/sections/4/all", {{"resolution", "4k"}}},
        {"SD only", q([](ItemsQuery& p) { p.parentId = QStringLiteral("section-4"); p.isHd = false; }),
         "/library/sections/4/all", {{"resolution", "sd,480,576"}}},
        {"HD only", q([](ItemsQuery& p) { p.parentId = QStringLiteral("section-4"); p.isHd = true; }),
         "/library/sections/4/all", {{"resolution", "720,1080,4k"}}},
        {"playlists of a library", q([](ItemsQuery& p) { p.parentId = QStringLiteral("section-4"); p.includeItemTypes = QStringList{QStringLiteral("Playlist")}; }),
         "/playlists", {{"sectionID", "4"}}},
        {"episodes of a series, recursive",
         q([](ItemsQuery& p) { p.parentId = QStringLiteral("77"); p.includeItemTypes = QStringList{QStringLiteral("Episode")}; p.recursive = true; }),
         "/library/metadata/77/allLeaves", {}},
        {"episodes of a series, not recursive",
         q([](ItemsQuery& p) { p.parentId = QStringLiteral("77"); p.includeItemTypes = QStringList{QStringLiteral("Episode")}; }),
         "/library/metadata/77/children", {}},
        {"genre names before genre keys, played filters in order",
         q([](ItemsQuery& p) {
             p.parentId = QStringLiteral("section-4");
             p.genres = QStringList{QStringLiteral("Drama"), QStringLiteral("Noir")};
             p.genreIds = QStringList{QStringLiteral("genre-11")};
             p.filters = QStringList{QStringLiteral("IsPlayed"), QStringLiteral("IsUnplayed"), QStringLiteral("IsResumable")};
             p.years = std::vector<int>{1999, 2001};
         }),
         "/library/sections/4/all",
         {{"unwatched", "1"}, {"inProgress", "1"}, {"genre", "Drama,Noir"}, {"genre", "11"}, {"year", "1999,2001"}}},
        {"person within a scope",
         q([](ItemsQuery& p) { p.parentId = QStringLiteral("section-4"); p.personIds = QStringList{QStringLiteral("person-8")}; }),
         "/library/sections/4/all", {{"actor", "8"}}},
        {"start without limit sends no paging", q([](ItemsQuery& p) { p.parentId = QStringLiteral("section-4"); p.startIndex = 20; }),
         "/library/sections/4/all", {}},
        {"paging", q([](ItemsQuery& p) { p.parentId = QStringLiteral("section-4"); p.startIndex = 20; p.limit = 10; }),
         "/library/sections/4/all", {{"X-Plex-Container-Start", "20"}, {"X-Plex-Container-Size", "10"}}},
        {"search", q([](ItemsQuery& p) { p.searchTerm = QStringLiteral("film"); p.limit = 5; }), "/hubs/search",
         {{"query", "film"}, {"includeCollections", "1"}, {"limit", "5"}}},
        {"by ids", q([](ItemsQuery& p) { p.ids = QStringList{QStringLiteral("1"), QStringLiteral("2")}; p.limit = 1; }),
         "/library/metadata/1,2", {}},
        {"one person", q([](ItemsQuery& p) { p.personIds = QStringList{QStringLiteral("person-8")}; }), "/library/people/8/media", {}},
    };
    for (const QueryCase& c : cases) {
        server.clearRequests();
        const Json result = runTask(items().getItems(c.query));
        const auto log = server.requests();
        if (c.path.empty()) {
            EXPECT_TRUE(log.empty()) << c.name;
            EXPECT_EQ(result, Json::parse(R"({"Items": [], "TotalRecordCount": 0, "StartIndex": 0})")) << c.name;
            continue;
        }
        ASSERT_EQ(log.size(), 1u) << c.name;
        EXPECT_EQ(log[0].decodedPath, c.path) << c.name;
        EXPECT_EQ(ownQuery(log[0]), c.params) << c.name;
    }
}

TEST_F(PlexItemsTest, GetItemsResultTotalsAndPersonSort)
{
    ItemsQuery q;
    q.parentId = QStringLiteral("section-4");
    q.startIndex = 20;
    const Json result = runTask(items().getItems(q));
    EXPECT_EQ(result["TotalRecordCount"], 40);
    EXPECT_EQ(result["StartIndex"], 20);
    EXPECT_EQ(result["Items"][0]["Id"], "1");

    server.on("GET", "/library/people/8/media").respond(metadata(Json::parse(R"([
        {"ratingKey": "1", "type": "movie", "year": 1990}, {"ratingKey": "2", "type": "movie"},
        {"ratingKey": "3", "type": "movie", "year": 2010}, {"ratingKey": "4", "type": "show", "year": 2020}])")));
    ItemsQuery person;
    person.personIds = QStringList{QStringLiteral("person-8")};
    person.includeItemTypes = QStringList{QStringLiteral("Movie")};
    const Json films = runTask(items().getItems(person));
    ASSERT_EQ(films["Items"].size(), 3u);
    EXPECT_EQ(films["Items"][0]["Id"], "3");
    EXPECT_EQ(films["Items"][2]["Id"], "2");
}

TEST_F(PlexItemsTest, ContinueWatchingAndSingleItems)
{
    server.on("GET", "/hubs/continueWatching/items").respond(metadata(Json::parse(R"([
        {"ratingKey": "1", "type": "episode", "viewOffset": 10, "librarySectionID": 4},
        {"ratingKey": "2", "type": "episode", "librarySectionID": 4},
        {"ratingKey": "3", "type": "movie", "viewOffset": 5, "librarySectionID": "5"}])")));
    ResumeQuery resume;
    resume.parentId = QStringLiteral("section-4");
    const Json resumed = runTask(items().getResumeItems(10, resume));
    ASSERT_EQ(resumed["Items"].size(), 1u);
    EXPECT_EQ(resumed["Items"][0]["Id"], "1");
    resume.parentId.reset();
    resume.startIndex = 9;
    const Json beyond = runTask(items().getResumeItems(10, resume));
    EXPECT_EQ(beyond["Items"].size(), 0u);
    EXPECT_EQ(beyond["StartIndex"], 2);
    EXPECT_EQ(runTask(items().getNextUp(10))["Items"][0]["Id"], "2");

    server.on("GET", "/library/sections").respond(container({{"Directory", Json::parse(R"([{"key": 4, "title": "Films", "type": "movie"}])")}}));
    EXPECT_EQ(runTask(items().getItem(QStringLiteral("section-4")))["Name"], "Films");
    try {
        runTask(items().getItem(QStringLiteral("section-9")));
        ADD_FAILURE();
    } catch (const StateError& e) {
        EXPECT_STREQ(e.what(), "No Plex library 9");
    }

    server.clearRequests();
    LatestQuery latest;
    latest.parentId = QStringLiteral("77");
    EXPECT_EQ(runTask(items().getLatestItems(5, latest)), Json::parse(R"({"Items": []})"));
    EXPECT_EQ(server.requestCount(), 0u);

    server.on("GET", "/library/metadata/9").respond(metadata(Json::parse(R"([{"ratingKey": "9", "type": "movie"}])")));
    EXPECT_FALSE(runTask(items().getItem(QStringLiteral("9"))).contains("CanDelete"));
    const auto log = server.requests();
    EXPECT_EQ(ownQuery(log.back()), (Pairs{{"includeGuids", "1"}, {"includeChapters", "1"}}));
}

TEST_F(PlexItemsTest, GenresMergedSortedAndPaged)
{
    server.on("GET", "/library/sections").respond(container({{"Directory", Json::parse(R"([{"key": 1}, {"key": 2}])")}}));
    server.on("GET", "/library/sections/1/genre").respond(container({{"Directory", Json::parse(R"([
        {"key": 10, "title": "drama"}, {"key": 11, "title": "Action"}])")}}));
    server.on("GET", "/library/sections/2/genre").respond(container({{"Directory", Json::parse(R"([
        {"key": 12, "title": "Comedy"}, {"key": 10, "title": "Drama"}, {"key": 13}])")}}));
    GenresQuery query;
    query.includeItemTypes = QStringList{QStringLiteral("Movie")};
    query.limit = 2;
    query.startIndex = 1;
    const Json genres = runTask(items().getGenres(query));
    EXPECT_EQ(genres, Json::parse(R"({"Items": [{"Id": "genre-12", "Name": "Comedy", "Type": "Genre"},
        {"Id": "genre-10", "Name": "Drama", "Type": "Genre"}], "TotalRecordCount": 3, "StartIndex": 1})"));
    for (const auto& r : server.requestsTo("/library/sections/1/genre"))
        EXPECT_EQ(r.queryValue("type"), "1");

    server.clearRequests();
    query.parentId = QStringLiteral("77");
    EXPECT_EQ(runTask(items().getGenres(query))["TotalRecordCount"], 0);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(PlexItemsTest, QueryFiltersSurviveAFailedField)
{
    server.on("GET", "/library/sections/4/genre").respond(container({{"Directory", Json::parse(R"([{"title": "Drama"}])")}}));
    server.on("GET", "/library/sections/4/year").respond(container({{"Directory", Json::parse(R"([{"key": "1999"}, {"key": "x"}])")}}));
    server.on("GET", "/library/sections/4/label").respond(Response::status(500));
    server.on("GET", "/library/sections/4/audioLanguage").respond(container({{"Directory", Json::parse(R"([
        {"key": "de", "title": "Deutsch"}, {"key": "fr"}])")}}));
    const QueryFilterValues values = runTask(items().getQueryFilters(QStringList{QStringLiteral("Movie")}, QStringLiteral("section-4")));
    EXPECT_EQ(values.genres, QStringList{QStringLiteral("Drama")});
    EXPECT_EQ(values.years, std::vector<int>{1999});
    EXPECT_TRUE(values.tags.isEmpty());
    ASSERT_EQ(values.audioLanguages.size(), 2u);
    EXPECT_EQ(values.audioLanguages[1].name, QStringLiteral("fr"));
}

TEST_F(PlexItemsTest, IntrosUseThePlayQueueAndTheMachineIdentifier)
{
    server.on("POST", "/playQueues").respond(metadata(Json::parse(R"([
        {"ratingKey": "50", "type": "clip"}, {"ratingKey": "9", "type": "movie"}, {"ratingKey": "51", "type": "clip"}])")));
    const std::vector<Json> intros = runTask(items().getIntros(QStringLiteral("9")));
    ASSERT_EQ(intros.size(), 1u);
    EXPECT_EQ(intros[0]["Id"], "50");
    const auto post = server.requestsTo("/playQueues");
    ASSERT_EQ(post.size(), 1u);
    EXPECT_EQ(ownQuery(post[0]), (Pairs{{"type", "video"},
                                        {"uri", "server://machine-9/com.plexapp.plugins.library/library/metadata/9"},
                                        {"extrasPrefixCount", "2"}}));
    runTask(items().getIntros(QStringLiteral("9")));
    EXPECT_EQ(server.requestsTo("/identity").size(), 1u);
}

TEST_F(PlexItemsTest, PlaylistsAndCollections)
{
    server.on("GET", "/library/metadata/30").respond(metadata(Json::parse(R"([{"ratingKey": "30", "type": "album", "librarySectionID": 3}])")));
    server.on("POST", "/playlists").respond(metadata(Json::parse(R"([{"ratingKey": "700", "type": "playlist", "title": "Mix"}])")));
    server.on("POST", "/library/collections").respond(metadata(Json::parse(R"([{"ratingKey": "800", "type": "collection"}])")));
    server.on("GET", "/playlists/700/items").respond(metadata(Json::parse(R"([
        {"ratingKey": "1", "playlistItemID": 11}, {"ratingKey": "2", "playlistItemID": 12}, {"ratingKey": "3", "playlistItemID": 13}])")));

    EXPECT_EQ(runTask(items().createPlaylist(QStringList{QStringLiteral("30")}, QStringLiteral("Mix")))["Id"], "700");
    EXPECT_EQ(ownQuery(server.requestsTo("/playlists").back()),
              (Pairs{{"type", "audio"}, {"title", "Mix"}, {"smart", "0"},
                     {"uri", "server://machine-9/com.plexapp.plugins.library/library/metadata/30"}}));

    runTask(items().movePlaylistItem(QStringLiteral("700"), QStringLiteral("11"), 2));
    runTask(items().movePlaylistItem(QStringLiteral("700"), QStringLiteral("11"), 0));
    const auto moves = server.requestsTo("/playlists/700/items/11/move");
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(ownQuery(moves[0]), (Pairs{{"after", "13"}}));
    EXPECT_EQ(ownQuery(moves[1]), Pairs{});
    EXPECT_THROW(runTask(items().movePlaylistItem(QStringLiteral("700"), QStringLiteral("11"), 3)), std::out_of_range);

    server.clearRequests();
    const Json pending = runTask(items().createCollection(QStringLiteral("Best")));
    EXPECT_EQ(pending, Json::parse(R"({"Id": "new-collection:Best"})"));
    EXPECT_EQ(server.requestCount(), 0u);
    runTask(items().addToCollection(QStringLiteral("new-collection:Best"), QStringList{QStringLiteral("30")}));
    EXPECT_EQ(ownQuery(server.requestsTo("/library/collections").back()),
              (Pairs{{"type", "9"}, {"title", "Best"}, {"smart", "0"}, {"sectionId", "3"},
                     {"uri", "server://machine-9/com.plexapp.plugins.library/library/metadata/30"}}));
}

TEST_F(PlexItemsTest, SegmentsLyricsAndSubtitles)
{
    server.on("GET", "/library/metadata/5").respond(metadata(Json::parse(R"([{"ratingKey": "5", "Marker": [
        {"type": "intro", "startTimeOffset": 5000, "endTimeOffset": 60000},
        {"type": "credits", "startTimeOffset": 100000, "endTimeOffset": 120000},
        {"type": "bookmark", "startTimeOffset": 1, "endTimeOffset": 2}],
      "Media": [{"Part": [{"Stream": [{"streamType": 4, "key": "/library/streams/44"}]}]}]}])")));
    server.on("GET", "/library/streams/44").respond(container({{"Lyrics", Json::parse(R"([{"timed": true, "Line": [
        {"startOffset": 1500, "Span": [{"text": "Hel"}, {"text": "lo"}]}, {"Span": []}]}])")}}));
    const std::vector<Json> segments = runTask(items().getMediaSegments(QStringLiteral("5")));
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0], Json::parse(R"({"Id": "5-intro-5000", "ItemId": "5", "Type": "Intro", "StartTicks": 50000000,
                                           "EndTicks": 600000000})"));
    EXPECT_EQ(segments[1]["Type"], "Outro");
    EXPECT_EQ(runTask(items().getLyrics(QStringLiteral("5"))),
              Json::parse(R"({"Lyrics": [{"Start": 15000000, "Text": "Hello"}, {"Start": 0, "Text": ""}]})"));

    for (const auto& [given, sent] : std::vector<std::pair<QString, std::string>>{
             {QStringLiteral("deu"), "de"}, {QStringLiteral("ger"), "ger"}, {QStringLiteral("de"), "de"}}) {
        server.clearRequests();
        runTask(items().searchRemoteSubtitles(QStringLiteral("5"), given));
        EXPECT_EQ(server.lastRequest()->queryValue("language"), sent);
    }
    runTask(items().downloadRemoteSubtitle(QStringLiteral("5"), QStringLiteral("77")));
    EXPECT_EQ(server.lastRequest()->queryValue("key"), "/library/streams/77");
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

using namespace plextest;
using orvane::testing::runTask;

TEST_F(PlexItemsTest, IdsInPathsStayOneSegment)
{
    runTask(items().getItem(QStringLiteral("../../identity")));
    EXPECT_EQ(server.lastRequest()->path, "/library/metadata/..%2F..%2Fidentity");
}

TEST_F(PlexItemsTest, ExtrasThemeAndInstantMix)
{
    server.on("GET", "/library/metadata/9").respond(metadata(Json::parse(R"([{"ratingKey": "9", "type": "episode",
        "grandparentTheme": "/library/metadata/2/theme/1", "parentTheme": "/library/metadata/3/theme/1",
        "primaryExtraKey": "/library/metadata/60",
        "Extras": {"Metadata": [{"ratingKey": "61", "type": "clip", "subtype": "trailer"},
                                {"ratingKey": "62", "type": "clip", "subtype": "featurette"}]}}])")));
    server.on("GET", "/library/metadata/60").respond(metadata(Json::parse(R"([{"ratingKey": "60", "type": "clip", "subtype": "trailer"}])")));
    const std::vector<Json> extras = runTask(items().getSpecialFeatures(QStringLiteral("9")));
    ASSERT_EQ(extras.size(), 3u);
    EXPECT_EQ(extras[0]["Id"], "60");
    EXPECT_EQ(runTask(items().getLocalTrailers(QStringLiteral("9"))).size(), 2u);
    EXPECT_EQ(runTask(items().getThemeMedia(QStringLiteral("9"))),
              Json::parse(R"({"ThemeSongsResult": {"Items": [{"Id": "/library/metadata/2/theme/1", "Type": "Audio"}],
                              "TotalRecordCount": 1, "StartIndex": 0}})"));

    // A track without genres mixes by its album's genres; the nearest tracks come first when there are any.
    server.on("GET", "/library/metadata/20/nearest").respond(Response::status(404));
    server.on("GET", "/library/metadata/20").respond(metadata(Json::parse(R"([{"ratingKey": "20", "type": "track",
        "librarySectionID": 6, "parentRatingKey": "21"}])")));
    server.on("GET", "/library/metadata/21").respond(metadata(Json::parse(R"([{"ratingKey": "21", "type": "album",
        "Genre": [{"id": 301, "tag": "Jazz"}, {"id": 302, "tag": "Soul"}]}])")));
    server.clearRequests();
    runTask(client.instantMixApi().getInstantMix(QStringLiteral("20")));
    const auto mix = server.requestsTo("/library/sections/6/all");
    ASSERT_EQ(mix.size(), 1u);
    EXPECT_EQ(ownQuery(mix[0]), (Pairs{{"type", "10"}, {"sort", "random"}, {"album.genre", "301,302"},
                                       {"X-Plex-Container-Start", "0"}, {"X-Plex-Container-Size", "25"}}));
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

TEST_F(PlexItemsTest, LyricsKeyOnAnotherOriginGetsNoToken)
{
    FakeHttpServer elsewhere;
    elsewhere.onPrefix("GET", "/").respond(container({{"Lyrics", Json::array()}}));
    client.setAccessToken(QStringLiteral("CANARY-PLEX-TOKEN"));
    server.on("GET", "/library/metadata/6").respond(metadata(Json::parse(
        R"([{"ratingKey": "6", "Media": [{"Part": [{"Stream": [{"streamType": 4, "key": ")" + elsewhere.url("/lyrics/6")
        + R"("}]}]}]}])")));
    runTask(items().getLyrics(QStringLiteral("6")));
    ASSERT_EQ(elsewhere.requests().size(), 1u);
    const auto sent = elsewhere.requests()[0];
    EXPECT_FALSE(sent.header("X-Plex-Token"));
    EXPECT_EQ(sent.rawQuery.find("CANARY"), std::string::npos) << sent.rawQuery;
    // The server's own requests still carry it.
    EXPECT_EQ(server.requestsTo("/library/metadata/6").at(0).header("X-Plex-Token"), "CANARY-PLEX-TOKEN");
}

} // namespace
} // namespace orvane
