// The media bar against a loopback fake Jellyfin server: which libraries feed it, the
// interleaving of their items, what never becomes a slide, the fallbacks after refusals and
// server errors, and the external list titles mixed in with TMDB images from the configured
// image address.
#include <gtest/gtest.h>

#include "app/data/repositories/media_bar_repository.h"
#include "app/data/tests/signed_in_client.h"
#include "app/data/utils/blocked_ratings.h"
#include "app/preference/user_preferences.h"

#include <clock/virtual_clock.h>
#include <jellyfin_library/jellyfin_library.h>

#include <nlohmann/json.hpp>

#include <QSet>
#include <QTemporaryDir>

namespace orvane {
namespace {

using namespace testing;

const char* kViews = R"({"Items":[
    {"Id":"p","Name":" Películas ","CollectionType":"movies"},
    {"Id":"s","Name":"Series","CollectionType":"tvshows"},
    {"Id":"m","Name":"Movies","CollectionType":"movies"},
    {"Id":"f","Name":"Folders","CollectionType":""}]})";

std::string items(const std::string& prefix, int n, const std::string& extra = "{}")
{
    Json list = Json::array();
    for (int i = 1; i <= n; ++i) {
        Json item = {{"Id", prefix + std::to_string(i)}, {"Name", prefix + std::to_string(i)}, {"Type", "Movie"},
                     {"BackdropImageTags", {"b" + std::to_string(i)}}, {"ImageTags", {{"Logo", "lg"}}}};
        item.update(Json::parse(extra));
        list.push_back(item);
    }
    return list.dump();
}

class MediaBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.setDefaultResponse(Response::json(R"({"Items":[],"TotalRecordCount":0})"));
        server.on("GET", "/UserViews").respond(Response::json(kViews));
        settings = {{"mediaBarMode", "orvane"},         {"mediaBarContentType", "both"},
                    {"mediaBarSourceType", "recentlyAdded"}, {"mediaBarItemCount", "5"}};
        client = signedInJellyfin(server);
        MediaBarSettings imageSettings;
        imageSettings.tmdbImageBaseUrl = QStringLiteral("http://127.0.0.1:9/img");
        repository = std::make_unique<MediaBarRepository>(
            client, [this](const QString& key) { return settings.value(key); }, clock, imageSettings);
        repository->seed(7);
    }
    void TearDown() override { setBlockedRatingsSource({}); }

    void set(const QString& key, const QString& value) { settings[key] = value; }
    MediaBarState load() { return runTask(repository->loadItems()); }
    int requestsFor(const std::string& path, const std::string& parent) const
    {
        int n = 0;
        for (const auto& r : server.requests())
            if (r.path == path && r.queryValue("ParentId") == parent)
                ++n;
        return n;
    }

    FakeHttpServer server;
    VirtualClock clock;
    QHash<QString, QString> settings;
    std::shared_ptr<JellyfinMediaServerClient> client;
    std::unique_ptr<MediaBarRepository> repository;
};

TEST_F(MediaBarTest, MovieAndSeriesLibrariesFeedTheBarAndTheirItemsAreInterleaved)
{
    // Whatever their names: " Películas ", "Series" and "Movies" all feed the bar; "Folders" not.
    server.on("GET", "/Users/u1/Items/Latest").handle([](const RecordedRequest& r) {
        const std::string parent = r.queryValue("ParentId").value_or("");
        if (parent == "p")
            return Response::json(items("A", 7));
        if (parent == "m")
            return Response::json(items("C", 7));
        return Response::json(items("B", 7, R"({"Type":"Series"})"));
    });
    const MediaBarState state = load();
    ASSERT_EQ(state.kind, MediaBarState::Kind::ready);
    ASSERT_EQ(state.slides.size(), 5u);
    // first items of the three libraries, then two of the second items
    QStringList firsts{state.slides[0].id, state.slides[1].id, state.slides[2].id};
    firsts.sort();
    EXPECT_EQ(firsts, (QStringList{"A1", "B1", "C1"}));
    for (std::size_t i = 3; i < 5; ++i)
        EXPECT_TRUE(QStringList({"A2", "B2", "C2"}).contains(state.slides[i].id)) << state.slides[i].id.toStdString();

    EXPECT_EQ(requestsFor("/Users/u1/Items/Latest", "m"), 1);
    EXPECT_EQ(requestsFor("/Users/u1/Items/Latest", "f"), 0);
    for (const auto& r : server.requests())
        if (r.path == "/Users/u1/Items/Latest") {
            EXPECT_EQ(r.queryValue("Limit"), "40");
            EXPECT_EQ(r.queryValue("IncludeItemTypes"), r.queryValue("ParentId") == "s" ? "Series" : "Movie");
            EXPECT_EQ(r.queryValue("EnableImageTypes"), "Backdrop,Logo,Banner");
        }
    const auto& slide = state.slides[0];
    ASSERT_TRUE(slide.backdropUrl);
    EXPECT_NE(slide.backdropUrl->indexOf(QStringLiteral("/Backdrop/0")), -1) << slide.backdropUrl->toStdString();
    EXPECT_TRUE(slide.logoUrl);
    EXPECT_FALSE(slide.bannerUrl);
    EXPECT_TRUE(slide.posterUrl);
}

TEST_F(MediaBarTest, ItemsWithoutBackdropsCollectionsAndBlockedRatingsAreNoSlides)
{
    setBlockedRatingsSource([] { return QStringLiteral("R"); });
    server.on("GET", "/Users/u1/Items/Latest").handle([](const RecordedRequest& r) {
        if (r.queryValue("ParentId") != "p")
            return Response::json("[]");
        return Response::json(R"([
            {"Id":"bare","Type":"Movie"},
            {"Id":"box","Type":"BoxSet","BackdropImageTags":["x"]},
            {"Id":"rated","Type":"Movie","OfficialRating":"R","BackdropImageTags":["x"]},
            {"Id":"ok","Type":"Movie","OfficialRating":"PG","BackdropImageTags":["x"],"Genres":["A","B","C","D"],
             "RunTimeTicks":72000000000,"ProviderIds":{"Tmdb":"603"},"DateCreated":"2024-05-01T10:00:00.000Z"}])");
    });
    const MediaBarState state = load();
    ASSERT_EQ(state.kind, MediaBarState::Kind::ready);
    ASSERT_EQ(state.slides.size(), 1u);
    const auto& slide = state.slides[0];
    EXPECT_EQ(slide.id, QStringLiteral("ok"));
    EXPECT_EQ(slide.genres, (QStringList{"A", "B", "C"}));
    EXPECT_EQ(slide.runtime, std::chrono::microseconds(7200000000));
    EXPECT_EQ(slide.tmdbId, QStringLiteral("603"));
    EXPECT_TRUE(slide.dateCreated);
}

TEST_F(MediaBarTest, RefusedLibraryGivesNothingWhileAServerErrorFallsBackToTheLatestItems)
{
    set(QStringLiteral("mediaBarSourceType"), QStringLiteral("random"));
    server.on("GET", "/Users/u1/Items").handle([](const RecordedRequest& r) {
        return Response::status(r.queryValue("ParentId") == "p" ? 403 : 500);
    });
    server.on("GET", "/Users/u1/Items/Latest").respond(Response::json(items("S", 2)));
    const MediaBarState state = load();
    ASSERT_EQ(state.kind, MediaBarState::Kind::ready);
    ASSERT_EQ(state.slides.size(), 2u);
    EXPECT_EQ(state.slides[0].id, QStringLiteral("S1"));
    EXPECT_EQ(requestsFor("/Users/u1/Items/Latest", "p"), 0); // a refusal has no fallback
    EXPECT_EQ(requestsFor("/Users/u1/Items/Latest", "s"), 1);
    for (const auto& r : server.requests()) {
        if (r.path == "/Users/u1/Items/Latest") {
            EXPECT_EQ(r.queryValue("Limit"), "7"); // count + 2, at most 24
        }
    }
}

TEST_F(MediaBarTest, RandomPageStaysInsideTheLibrary)
{
    set(QStringLiteral("mediaBarSourceType"), QStringLiteral("random"));
    server.on("GET", "/Users/u1/Items").handle([](const RecordedRequest& r) {
        if (r.queryValue("Limit") == "1")
            return Response::json(r.queryValue("ParentId") == "p" ? R"({"Items":[],"TotalRecordCount":100})"
                                                                  : R"({"Items":[],"TotalRecordCount":25})");
        return Response::json(Json{{"Items", Json::parse(items(r.queryValue("ParentId").value_or("x"), 3))}}.dump());
    });
    const MediaBarState state = load();
    ASSERT_EQ(state.kind, MediaBarState::Kind::ready);
    for (const auto& r : server.requests()) {
        if (r.path != "/Users/u1/Items" || r.queryValue("Limit") == "1")
            continue;
        const int start = std::stoi(r.queryValue("StartIndex").value_or("0"));
        if (r.queryValue("ParentId") == "p") {
            EXPECT_EQ(r.queryValue("Limit"), "40");
            EXPECT_LE(start, 60);
        } else {
            EXPECT_EQ(r.queryValue("Limit"), "25");
            EXPECT_EQ(start, 0);
        }
        EXPECT_EQ(r.queryValue("Fields"), MediaBarRepository::kSlideFields.toStdString());
    }
}

TEST_F(MediaBarTest, ModeOffAndNoQualifyingLibraryDisableTheBar)
{
    set(QStringLiteral("mediaBarMode"), QStringLiteral("off"));
    EXPECT_EQ(load().kind, MediaBarState::Kind::disabled);
    EXPECT_TRUE(server.requests().empty());

    set(QStringLiteral("mediaBarMode"), QStringLiteral("orvane"));
    server.on("GET", "/UserViews").respond(Response::json(R"({"Items":[{"Id":"mu","Name":"Music","CollectionType":"music"}]})"));
    EXPECT_EQ(load().kind, MediaBarState::Kind::disabled);

    repository->setRegistrationCheck([](const MediaBarRepository*) { return false; });
    EXPECT_EQ(load().kind, MediaBarState::Kind::disabled);
}

TEST(MediaBarLibraries, AHomeWithEnglishLibraryNamesFillsTheBar)
{
    // The loopback library's "Movies", "Shows" and "Music", with this build's fixed settings.
    FakeHttpServer server;
    JellyfinLibrary library(server);
    VirtualClock clock;
    const QHash<QString, QString> settings{{"mediaBarMode", "orvane"}, {"mediaBarContentType", "both"},
                                           {"mediaBarSourceType", "recentlyAdded"}, {"mediaBarItemCount", "5"}};
    MediaBarRepository repository(signedInJellyfin(server), [&](const QString& key) { return settings.value(key); },
                                  clock);
    const MediaBarState state = runTask(repository.loadItems());
    ASSERT_EQ(state.kind, MediaBarState::Kind::ready) << state.error.toStdString();
    ASSERT_EQ(state.slides.size(), 5u);
    QSet<QString> types;
    for (const auto& slide : state.slides) {
        types.insert(slide.type);
        ASSERT_TRUE(slide.backdropUrl);
        EXPECT_NE(slide.backdropUrl->indexOf(QStringLiteral("/Items/") + slide.id + QStringLiteral("/Images/Backdrop/0")), -1)
            << slide.backdropUrl->toStdString();
    }
    EXPECT_EQ(types, (QSet<QString>{QStringLiteral("Movie"), QStringLiteral("Series")}));
    for (const auto& r : server.requests())
        EXPECT_NE(r.queryValue("ParentId"), std::optional<std::string>(JellyfinLibrary::kMusicId)) << r.target;
    EXPECT_TRUE(library.unknownPaths().empty());
}

TEST(MediaBarLibraries, WhichViewsCanFeedTheBar)
{
    const QStringList movies{QStringLiteral("movies")};
    EXPECT_TRUE(supportsMediaBarLibrary(Json::parse(R"({"Name":"Series"})"), movies));
    EXPECT_TRUE(supportsMediaBarLibrary(Json::parse(R"({"Name":"x","CollectionType":" Mixed "})"), movies));
    EXPECT_FALSE(supportsMediaBarLibrary(Json::parse(R"({"Name":"x","CollectionType":"music"})"), movies));
    EXPECT_FALSE(supportsMediaBarLibrary(Json::parse(R"({"Name":" Recordings","CollectionType":"movies"})"), movies));
    EXPECT_EQ(MediaBarRepository::splitCsv(QStringLiteral("a,,b ,")), (QStringList{"a", "b "}));
}

TEST(MediaBarExternalLists, CatalogueKeysAndReplacements)
{
    auto lists = mediaBarExternalLists({}, false);
    EXPECT_EQ(lists.size(), 6u);
    lists = mediaBarExternalLists({}, true);
    ASSERT_EQ(lists.size(), 19u);
    const auto popular = lists.at(serializedName(HomeSectionType::tmdbPopularMovies));
    EXPECT_EQ(Json::parse(popular.pluginAdditionalData->toStdString()), Json::parse(R"({"source":"tmdb_chart","type":"movie/popular"})"));
    const QString key = serializedName(HomeSectionType::imdbTop250Movies);
    auto custom = HomeSectionConfig::pluginDynamic(HomeSectionPluginSource::custom, QStringLiteral("seerr"), key,
                                                   QStringLiteral("{\"source\":\"mine\"}"), QStringLiteral("Mine"));
    lists = mediaBarExternalLists({custom}, false);
    EXPECT_EQ(lists.at(key).pluginDisplayText, QStringLiteral("Mine"));
}

TEST_F(MediaBarTest, ExternalTitlesAreMixedInOnceWithImagesFromTheConfiguredAddress)
{
    set(QStringLiteral("mediaBarExternalLists"), serializedName(HomeSectionType::imdbTop250Movies) +
                                                                     QStringLiteral(",") +
                                                                     serializedName(HomeSectionType::tmdbPopularMovies));
    auto title = [](const char* tmdb, const char* backdrop) {
        ExternalListItem item;
        item.tmdbId = QString::fromLatin1(tmdb);
        item.imdbId = QStringLiteral("tt") + item.tmdbId;
        item.title = QStringLiteral("T") + item.tmdbId;
        item.type = QStringLiteral("Movie");
        item.backdropPath = QString::fromLatin1(backdrop);
        item.posterPath = QStringLiteral("/poster.jpg");
        return item;
    };
    MediaBarExternalSource source;
    source.pluginAvailable = [] { return true; };
    source.tmdbAvailable = [] { return false; }; // the TMDB chart key has no entry then
    source.tmdbDetailsSupported = [] { return true; };
    std::vector<QString> asked;
    source.loadList = [&](HomeSectionConfig entry) -> QCoro::Task<std::vector<ExternalListItem>> {
        asked.push_back(*entry.pluginSection);
        co_return std::vector<ExternalListItem>{title("1", "/b1.jpg"), title("1", "/b1.jpg"), title("2", ""),
                                                title("3", "https://cdn.example/b3.jpg")};
    };
    source.titleDetails = [](QString, QString tmdb, QString kind) -> QCoro::Task<std::optional<Json>> {
        EXPECT_EQ(kind, QStringLiteral("movie"));
        if (tmdb == QLatin1String("3"))
            co_return Json{{"overview", "Three"}, {"genres", {"Drama"}}, {"logoPath", "/l3.png"}, {"trailerUrl", "t"}};
        co_return std::nullopt;
    };
    repository->setExternalSource(source);
    const MediaBarState state = load();
    ASSERT_EQ(state.kind, MediaBarState::Kind::ready);
    ASSERT_EQ(asked.size(), 1u);
    // the repeated title is offered once; the one without any backdrop is dropped
    ASSERT_EQ(state.slides.size(), 2u);
    for (const auto& slide : state.slides) {
        EXPECT_TRUE(slide.isExternal());
        if (slide.id == QLatin1String("1")) {
            EXPECT_EQ(slide.backdropUrl, QStringLiteral("http://127.0.0.1:9/img/t/p/w1280/b1.jpg"));
            EXPECT_EQ(slide.posterUrl, QStringLiteral("http://127.0.0.1:9/img/t/p/w500/poster.jpg"));
        } else {
            EXPECT_EQ(slide.id, QStringLiteral("3"));
            EXPECT_EQ(slide.backdropUrl, QStringLiteral("https://cdn.example/b3.jpg"));
            EXPECT_EQ(slide.logoUrl, QStringLiteral("http://127.0.0.1:9/img/t/p/w500/l3.png"));
            EXPECT_EQ(slide.overview, QStringLiteral("Three"));
            ASSERT_EQ(slide.remoteTrailers.size(), 1u);
        }
    }
    EXPECT_EQ(server.requests().size(), 0u); // only external lists configured: no library is asked
}

} // namespace
} // namespace orvane
