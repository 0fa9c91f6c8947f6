// The pure pieces of the home rows: which builder and style each row kind gets, the geometry of
// classic and modern rows, the switches read from the preferences, what a card says in each
// style, and where selecting a card leads.
#include <gtest/gtest.h>

#include "app/data/tests/preference_fixture.h"
#include "app/ui/screens/home/home_row_cards.h"
#include "app/ui/screens/home/home_row_layout.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace orvane {
namespace {

AggregatedItem item(const char* id, Json raw, const char* server = "srv")
{
    raw["Id"] = id;
    return AggregatedItem(QString::fromLatin1(id), QString::fromLatin1(server), std::move(raw));
}

HomeRow row(const char* id, HomeRowType type, std::vector<AggregatedItem> items = {}, bool audio = false)
{
    HomeRow r = HomeRow::empty(QString::fromLatin1(id), QString::fromLatin1(id), type);
    r.items = std::move(items);
    r.isAudio = audio;
    return r;
}

TEST(HomeRowDispatch, EachRowKindGetsItsBuilderAndStyle)
{
    const auto movie = item("m1", {{"Type", "Movie"}});
    struct Case {
        const char* name;
        HomeRow row;
        HomeLayout layout;
        bool v2;
        bool modernCardsOnMyMedia;
        const char* builder;
        bool modern;
        bool glide;
        bool modernStatic;
        bool wide;
    };
    HomeRow loading = row("latest_lib", HomeRowType::latestMedia);
    loading.isLoading = true;
    const std::vector<Case> cases = {
        {"latest media, v2", row("latest_lib", HomeRowType::latestMedia, {movie}), HomeLayout::desktop, true, false,
         "media", true, true, false, false},
        {"latest media, v1", row("latest_lib", HomeRowType::latestMedia, {movie}), HomeLayout::desktop, false, false,
         "media", false, false, false, false},
        {"phone: modern without a glide", row("resume", HomeRowType::resume, {movie}), HomeLayout::phone, true,
         false, "media", true, false, false, false},
        {"audio row: modern without a glide", row("resumeAudio", HomeRowType::resumeAudio, {movie}, true),
         HomeLayout::desktop, true, false, "media", true, false, false, false},
        {"My Media stays static", row("libraryTiles", HomeRowType::libraryTiles, {movie}), HomeLayout::desktop, true,
         false, "media", true, false, true, false},
        {"My Media with modern cards", row("libraryTiles", HomeRowType::libraryTiles, {movie}), HomeLayout::tv, true,
         true, "media", true, true, false, false},
        {"library buttons", row("libraryTilesSmall", HomeRowType::libraryTilesSmall, {movie}), HomeLayout::desktop,
         true, false, "libraryButtons", true, false, true, false},
        {"live TV tags", row("liveTv", HomeRowType::liveTv), HomeLayout::desktop, true, false, "liveTv", true, false,
         false, false},
        {"on now: the showcase on every layout", row("onNow", HomeRowType::liveTvOnNow, {movie}), HomeLayout::desktop,
         false, false, "onNowShowcase", false, false, false, false},
        {"studios: wide artwork, never modern", row("studios", HomeRowType::studios, {movie}), HomeLayout::desktop,
         true, false, "media", false, false, false, true},
        {"Seerr trending: modern", row("seerr_trending", HomeRowType::pluginDynamic, {movie}), HomeLayout::desktop,
         true, false, "media", true, true, false, false},
        {"Seerr genres: a filter row, never modern", row("seerr_movie_genres", HomeRowType::pluginDynamic, {movie}),
         HomeLayout::desktop, true, false, "media", false, false, false, true},
        {"loading row", loading, HomeLayout::desktop, true, false, "loading", true, false, false, false},
    };
    for (const Case& c : cases) {
        HomeLayoutSettings settings;
        settings.layout = c.layout;
        settings.modernStyle = c.v2;
        settings.modernCardsOnMyMediaRow = c.modernCardsOnMyMedia;
        const HomeRowStyle style = HomeRowLayout(settings).styleFor(c.row);
        EXPECT_EQ(homeRowBuilderName(style.builder), QString::fromLatin1(c.builder)) << c.name;
        EXPECT_EQ(style.modern, c.modern) << c.name;
        EXPECT_EQ(style.glide, c.glide) << c.name;
        EXPECT_EQ(style.modernStatic, c.modernStatic) << c.name;
        EXPECT_EQ(style.wideArtwork, c.wide) << c.name;
    }

    // Genres draw in the theme's focus-border colour; continue-watching rows carry their mark.
    const HomeRowLayout layout;
    EXPECT_TRUE(layout.styleFor(row("genres", HomeRowType::genres, {movie})).genreAccent);
    EXPECT_FALSE(layout.styleFor(row("genres_lib", HomeRowType::genres, {movie})).genreAccent);
    EXPECT_TRUE(layout.styleFor(row("nextUp", HomeRowType::nextUp, {movie})).continueWatching);
}

TEST(HomeRowDispatch, MediaTypeBadgesFollowTheirSetting)
{
    const auto seerrMovie = item("1", {{"SeerrMediaType", "movie"}}, "seerr");
    const auto seerrShow = item("2", {{"SeerrMediaType", "TV"}}, "seerr");
    const HomeRow movies = row("seerr_trending", HomeRowType::pluginDynamic, {seerrMovie, seerrMovie});
    const HomeRow mixed = row("seerr_trending", HomeRowType::pluginDynamic, {seerrMovie, seerrShow});
    HomeLayoutSettings settings;
    for (const char* behavior : {"always", "mixedRowsOnly", "never"}) {
        settings.mediaTypeBadgeBehavior = QString::fromLatin1(behavior);
        const HomeRowLayout layout(settings);
        const bool always = QString::fromLatin1(behavior) == QLatin1String("always");
        EXPECT_EQ(layout.showsMediaTypeBadges(movies), always) << behavior;
        EXPECT_EQ(layout.showsMediaTypeBadges(mixed), QString::fromLatin1(behavior) != QLatin1String("never"))
            << behavior;
    }
}

TEST(HomeRowGeometry, ModernAndClassicRowsFromTheirFormulas)
{
    HomeLayoutSettings settings; // desktop, v2, poster size large (180/132), scale 1, width 1280
    const HomeRowLayout modern(settings);
    const auto movie = item("m1", {{"Type", "Movie"}});
    const HomeRow latest = row("latest_lib", HomeRowType::latestMedia, {movie});
    const HomeRowMetrics m = modern.metricsFor(latest);
    EXPECT_DOUBLE_EQ(m.baseHeight, 180);
    EXPECT_DOUBLE_EQ(m.collapsedWidth, 120);
    EXPECT_DOUBLE_EQ(m.expandedWidth, 320);
    EXPECT_DOUBLE_EQ(m.itemExtent, 120);
    EXPECT_DOUBLE_EQ(m.metadataBudget, 183);
    EXPECT_DOUBLE_EQ(m.contentHeight, 183 + 180);
    EXPECT_DOUBLE_EQ(m.headroom, 9);
    EXPECT_DOUBLE_EQ(m.spacing, 12 + 120 * 0.05 / 2);
    EXPECT_DOUBLE_EQ(m.stripHeight, 363 + 9 + 10);
    // With the default modern padding (360) a slot is 40 less than its header and body; My
    // Media adds 100 to that.
    const double header = 6 + 1 + 20;
    EXPECT_DOUBLE_EQ(m.slotHeight, header + m.stripHeight - 40);
    const HomeRow tiles = row("libraryTiles", HomeRowType::libraryTiles, {movie});
    const HomeRowMetrics t = modern.metricsFor(tiles);
    EXPECT_DOUBLE_EQ(t.metadataBudget, 38);
    EXPECT_DOUBLE_EQ(t.itemExtent, 320); // static: landscape cards
    EXPECT_DOUBLE_EQ(t.slotHeight, header + t.stripHeight + 60);

    // A narrow screen bounds the open width: 420 - 16 - 16 - 16 = 372 is room enough, 300 not.
    settings.screenWidth = 348;
    EXPECT_DOUBLE_EQ(HomeRowLayout(settings).metricsFor(latest).expandedWidth, 300);
    settings.screenWidth = 100;
    EXPECT_DOUBLE_EQ(HomeRowLayout(settings).metricsFor(latest).expandedWidth, 120);
    settings.screenWidth = 1280;

    // Classic: the tallest card gives the height; a row without items keeps a poster's slot.
    settings.modernStyle = false;
    const HomeRowLayout classic(settings);
    const HomeRow empty = row("latest_lib", HomeRowType::latestMedia);
    const HomeRowMetrics e = classic.metricsFor(empty);
    EXPECT_DOUBLE_EQ(e.imageHeight, 180);
    EXPECT_DOUBLE_EQ(e.contentHeight, 50 + 180 + 20);
    EXPECT_DOUBLE_EQ(e.itemExtent, 120);
    const HomeRow episodes = row("resume", HomeRowType::resume,
                                 {item("e1", {{"Type", "Episode"}}), item("a1", {{"Type", "MusicAlbum"}})});
    const HomeRowMetrics r = classic.metricsFor(episodes);
    EXPECT_DOUBLE_EQ(r.imageHeight, 180);
    EXPECT_DOUBLE_EQ(r.itemExtent, 120); // the first card, a 2:3 poster
    EXPECT_DOUBLE_EQ(r.slotHeight, 6 + 8 + 20 + r.stripHeight);

    // Seerr filter rows show 16:9 thumbs in either style; TV scales cards by 0.8.
    const HomeRow filter = row("seerr_studios", HomeRowType::pluginDynamic, {movie});
    EXPECT_EQ(modern.cardImageType(filter), HomeImageType::thumb);
    EXPECT_DOUBLE_EQ(HomeRowLayout::aspectRatioForRowItem(movie, filter, HomeImageType::poster), 16.0 / 9.0);
    settings.layout = HomeLayout::tv;
    settings.modernStyle = true;
    const HomeRowMetrics tv = HomeRowLayout(settings).metricsFor(latest);
    EXPECT_DOUBLE_EQ(tv.baseHeight, 144);
    EXPECT_NEAR(tv.headroom, 144 * 0.12, 1e-9);
}

TEST(HomeRowGeometry, ImageKindOfARowWithTheUniversalOverride)
{
    const auto movie = item("m1", {{"Type", "Movie"}});
    const auto album = item("a1", {{"Type", "MusicAlbum"}});
    HomeRow audio = row("resumeAudio", HomeRowType::resumeAudio, {album}, true);
    struct Case {
        const char* name;
        HomeRow row;
        std::optional<HomeImageType> universal;
        HomeImageType expected;
    };
    const std::vector<Case> cases = {
        {"audio rows keep posters", audio, HomeImageType::banner, HomeImageType::poster},
        {"Seerr filter rows keep thumbs", row("seerr_networks", HomeRowType::pluginDynamic, {movie}),
         HomeImageType::banner, HomeImageType::thumb},
        {"latest music keeps posters", row("latest_music", HomeRowType::latestMedia, {album}), HomeImageType::thumb,
         HomeImageType::poster},
        {"the override wins over the section's kind", row("resume", HomeRowType::resume, {movie}),
         HomeImageType::banner, HomeImageType::banner},
        {"a row without a section takes the override", row("rewatch", HomeRowType::pluginDynamic, {movie}),
         HomeImageType::thumb, HomeImageType::thumb},
        {"without the override: the section's kind", row("resume", HomeRowType::resume, {movie}), std::nullopt,
         HomeImageType::thumb},
        {"without the override or a section: posters", row("rewatch", HomeRowType::pluginDynamic, {movie}),
         std::nullopt, HomeImageType::poster},
    };
    for (const auto& c : cases) {
        HomeLayoutSettings settings;
        settings.modernStyle = false;
        settings.rowImageTypes[HomeRowType::resume] = HomeImageType::thumb;
        settings.universalImageType = c.universal;
        const HomeRowLayout layout(settings);
        EXPECT_EQ(layout.imageTypeForRow(c.row), c.expected) << c.name;
        EXPECT_EQ(layout.cardImageType(c.row), c.expected) << c.name; // classic rows show that kind
    }
    // A banner row's cards are 1000:185 and take the wide card height.
    HomeLayoutSettings settings;
    settings.modernStyle = false;
    settings.universalImageType = HomeImageType::banner;
    const HomeRowMetrics banner = HomeRowLayout(settings).metricsFor(row("resume", HomeRowType::resume, {movie}));
    EXPECT_DOUBLE_EQ(banner.imageHeight, 132);
    EXPECT_DOUBLE_EQ(banner.itemExtent, 132 * 1000.0 / 185.0);
}

TEST(HomeRowHeader, SubtitlesOfConfiguredSections)
{
    struct Case {
        const char* data; // null: no additional data
        const char* subtitle;
    };
    const std::vector<Case> cases = {
        {nullptr, "IMDb List from URL"},
        {"not json", "IMDb List from URL"},
        {"[1, 2]", "IMDb List from URL"},
        {R"({"source": "tmdb"})", "TMDB List"},
        {R"({"source": "mdblist", "type": "user_list"})", "MDBList"},
        {R"({"source": "letterboxd", "type": "user_diary"})", "Letterboxd Diary"},
        {R"({"source": "letterboxd", "type": "watchlist"})", "Letterboxd Watchlist"},
        {R"({"source": "imdb", "type": "films"})", "IMDb Complete Films"},
        {R"({"source": "imdb", "type": "awards_events"})", "IMDb Awards/Events"},
        {R"({"source": "tmdb", "type": "movie_collection"})", "TMDB Collection"},
        {R"({"source": "trakt", "type": "favourites"})", "TRAKT favourites"},
        {R"({"source": 7, "type": null})", "IMDb List from URL"},
    };
    for (const auto& c : cases) {
        const std::optional<QString> data = c.data ? std::optional(QString::fromUtf8(c.data)) : std::nullopt;
        EXPECT_EQ(homeCustomSectionSubtitle(data), QString::fromUtf8(c.subtitle)) << (c.data ? c.data : "none");
    }

    // The row of a configured section carries its subtitle and a header line taller by 18.
    HomeLayoutSettings settings;
    settings.sectionSubtitles[QStringLiteral("pluginDynamic:custom:custom:list:{}")] = QStringLiteral("IMDb List from URL");
    const HomeRowLayout layout(settings);
    const auto movie = item("m1", {{"Type", "Movie"}});
    const HomeRow custom = row("pluginDynamic:custom:custom:list:{}", HomeRowType::pluginDynamic, {movie});
    const HomeRow plain = row("rewatch", HomeRowType::pluginDynamic, {movie});
    EXPECT_EQ(layout.rowSubtitle(custom), QStringLiteral("IMDb List from URL"));
    EXPECT_EQ(layout.rowSubtitle(plain), QString());
    EXPECT_EQ(layout.rowSubtitle(row("seasonal", HomeRowType::pluginDynamic, {movie})),
              QStringLiteral("A row of seasonal picks on the home screen"));
    EXPECT_DOUBLE_EQ(layout.metricsFor(custom).headerHeight - layout.metricsFor(plain).headerHeight, 18);
    EXPECT_DOUBLE_EQ(layout.metricsFor(custom).slotHeight - layout.metricsFor(plain).slotHeight, 18);
}

TEST(HomeRowGeometry, FullScreenRowsFillTheScreenBelowTheTopBand)
{
    const auto movie = item("m1", {{"Type", "Movie"}});
    const HomeRow latest = row("latest_lib", HomeRowType::latestMedia, {movie});
    const HomeRow tiles = row("libraryTiles", HomeRowType::libraryTiles, {movie});
    struct Case {
        const char* name;
        HomeLayout layout;
        bool modern;
        bool infoOverlay;
        double band; // screen height less the slot's least height
        double topInset;
    };
    const std::vector<Case> cases = {
        {"desktop modern", HomeLayout::desktop, true, false, 88, 80},
        {"desktop classic", HomeLayout::desktop, false, false, 56, 48},
        {"desktop classic with the pinned information", HomeLayout::desktop, false, true, 80 + 8 + 198 + 8, 80 + 8 + 198},
        {"TV modern", HomeLayout::tv, true, false, 103, 95},
        {"TV classic", HomeLayout::tv, false, false, 56, 48},
    };
    for (const auto& c : cases) {
        HomeLayoutSettings settings;
        settings.layout = c.layout;
        settings.modernStyle = c.modern;
        settings.infoOverlay = c.infoOverlay;
        settings.screenHeight = 1000;
        const HomeRowMetrics normal = HomeRowLayout(settings).metricsFor(latest);
        settings.fullScreenRows = true;
        const HomeRowLayout layout(settings);
        const HomeRowMetrics full = layout.metricsFor(latest);
        EXPECT_DOUBLE_EQ(full.slotHeight, 1000 - c.band) << c.name;
        EXPECT_DOUBLE_EQ(layout.rowsTopInset(), c.topInset) << c.name;
        EXPECT_DOUBLE_EQ(layout.mediaBarRowPeek({latest}), 0) << c.name;
        // No padding between rows: classic cards lose theirs, modern slots their spacing.
        EXPECT_DOUBLE_EQ(layout.classicRowPadding(latest), 0) << c.name;
        if (!c.modern)
            EXPECT_DOUBLE_EQ(normal.contentHeight - full.contentHeight, 20) << c.name;
        // A slot taller than the screen keeps its own height: header and strip, no padding.
        settings.screenHeight = 200;
        const HomeRowMetrics tall = HomeRowLayout(settings).metricsFor(tiles);
        EXPECT_DOUBLE_EQ(tall.slotHeight, tall.stripHeight + (c.modern ? 6 + 1 : 6 + 8) + 20) << c.name;
    }
    // Never on the phone layout.
    HomeLayoutSettings phone;
    phone.layout = HomeLayout::phone;
    phone.screenHeight = 1000;
    const double before = HomeRowLayout(phone).metricsFor(latest).slotHeight;
    phone.fullScreenRows = true;
    EXPECT_DOUBLE_EQ(HomeRowLayout(phone).metricsFor(latest).slotHeight, before);
    EXPECT_FALSE(HomeRowLayout(phone).fullScreenRows());
}

TEST(HomeRowShift, RowsUnderThePinnedInformationAndInFullScreenRows)
{
    // Anchor 100, extent 400, viewport 800.
    struct Case {
        const char* name;
        bool classic, fullModern, focused, revealed;
        int distance;
        double clipTop, rowTop;
        HomeRowShift expected;
    };
    const double p = (120.0 - 100) / 40; // row top 100: progress 0.5
    const std::vector<Case> cases = {
        {"neither revealed nor full-screen modern", false, false, false, false, 3, 0, -50, {}},
        {"classic, cut off at the top", true, false, false, true, 2, 30, 70, {false, false, 1, 0, 30}},
        {"classic, below the anchor", true, false, false, true, 2, 0, 300, {}},
        {"the focused row", false, true, true, false, 0, 0, -50, {}},
        {"the row next to the focused one", false, true, false, false, 1, 0, 500, {false, true, 0, 0, 0}},
        {"far and above the view", false, true, false, false, 3, 0, -450, {true, true, 0, 0, 0}},
        {"far and below the view", false, true, false, false, 3, 0, 800, {true, true, 0, 0, 0}},
        {"far, its bottom under the band", false, true, false, false, 2, 0, -310, {false, true, 0, 0, 0}},
        {"far, leaving the band", false, true, false, false, 2, 0, 100,
         {false, false, std::clamp(1 - 1.4 * p, 0.0, 1.0), p * p * (400 + 100 + 10) * 1.5, 0}},
        {"far, below the band", false, true, false, false, 2, 0, 300, {}},
    };
    for (const auto& c : cases) {
        const HomeRowShift shift =
            homeRowShiftFor(c.classic, c.fullModern, c.focused, c.revealed, c.distance, c.clipTop, 100, 400, c.rowTop, 800);
        EXPECT_EQ(shift.offstage, c.expected.offstage) << c.name;
        EXPECT_EQ(shift.ignorePointer, c.expected.ignorePointer) << c.name;
        EXPECT_DOUBLE_EQ(shift.opacity, c.expected.opacity) << c.name;
        EXPECT_DOUBLE_EQ(shift.lift, c.expected.lift) << c.name;
        EXPECT_DOUBLE_EQ(shift.clipTop, c.expected.clipTop) << c.name;
    }
    EXPECT_DOUBLE_EQ(classicHomeRowOverlayClipTop(true, 100, 400, 20), 0);
    EXPECT_DOUBLE_EQ(classicHomeRowOverlayClipTop(false, 100, 400, 20), 80);
    EXPECT_DOUBLE_EQ(classicHomeRowOverlayClipTop(false, 100, 400, -600), 400);
    EXPECT_DOUBLE_EQ(classicHomeRowOverlayClipTop(false, 100, 400, 150), 0);
    EXPECT_DOUBLE_EQ(homeRowOverlayShift(100, 400, 120), 0);
}

// Each on/off preference of the home rows reaches its field, from its default and when turned
// the other way.
TEST(HomeLayoutSettingsFromPreferences, EachSwitchReachesItsField)
{
    struct Case {
        const Preference<bool>& preference;
        bool HomeLayoutSettings::*field;
    };
    const Case cases[] = {
        {UserPreferences::mediaBarRowPeek(), &HomeLayoutSettings::mediaBarRowPeek},
        {UserPreferences::cardFocusExpansion(), &HomeLayoutSettings::cardFocusExpansion},
        {UserPreferences::modernCardsOnMyMediaRow(), &HomeLayoutSettings::modernCardsOnMyMediaRow},
        {UserPreferences::hideHomeMediaDescription(), &HomeLayoutSettings::hideHomeMediaDescription},
        {UserPreferences::homeRowsEnableAdditionalRatings(), &HomeLayoutSettings::additionalRatings},
        {UserPreferences::homeRowInfoOverlay(), &HomeLayoutSettings::infoOverlay},
        {UserPreferences::seriesThumbnailsEnabled(), &HomeLayoutSettings::seriesThumbnails},
        {UserPreferences::delayCardExpansionOnRapidScroll(), &HomeLayoutSettings::delayCardExpansion},
    };
    testing::TestPreferences prefs;
    EXPECT_TRUE(homeLayoutSettings(*prefs.get(), HomeLayout::desktop).mediaBarRowPeek);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preference.key().toStdString());
        const bool initial = prefs->get(c.preference);
        EXPECT_EQ(homeLayoutSettings(*prefs.get(), HomeLayout::desktop).*c.field, initial);
        const bool flipped = !initial;
        testing::runTask(prefs->set(c.preference, flipped));
        EXPECT_EQ(homeLayoutSettings(*prefs.get(), HomeLayout::desktop).*c.field, flipped);
    }
}

TEST(HomeCardText, TitleAndSubtitleByKindAndStyle)
{
    const HomeRow latest = row("latest_lib", HomeRowType::latestMedia);
    const HomeRow calendar = row("merged_calendar", HomeRowType::pluginDynamic);
    const auto episode = item("e", {{"Type", "Episode"}, {"SeriesName", "Harbour"}, {"Name", "Pilot"},
                                    {"ParentIndexNumber", 2}, {"IndexNumber", 5}, {"ProductionYear", 2020}});
    const auto bareEpisode = item("e2", {{"Type", "Episode"}, {"SeriesName", "Harbour"}, {"Name", "Pilot"}});
    const auto movie = item("m", {{"Type", "Movie"}, {"Name", "Dune"}, {"ProductionYear", 2021},
                                  {"Genres", {"Sci-Fi", "Drama", "War"}}, {"RunTimeTicks", 90LL * 60 * 10'000'000}});
    const auto rated = item("r", {{"Type", "Movie"}, {"Name", "Dune"}, {"ShowUserRatings", true}, {"UserRating", "9/10"}});
    struct Case {
        const char* name;
        AggregatedItem item;
        HomeRow row;
        bool modern;
        const char* title;
        const char* subtitle;
        const char* open;
    };
    const std::vector<Case> cases = {
        {"episode, classic", episode, latest, false, "Harbour", "S2:E5 - Pilot", "S2:E5 - Pilot"},
        {"episode, modern", episode, latest, true, "Harbour", "S2:E5", "S2:E5 - Pilot\n2020"},
        {"episode without numbers, classic", bareEpisode, latest, false, "Harbour", "Pilot", "Pilot"},
        {"episode without numbers, modern", bareEpisode, latest, true, "Harbour", "Pilot", "Pilot"},
        {"film, modern", movie, latest, true, "Dune", "2021", "2021 \u2022 Sci-Fi \u2022 Drama \u2022 1h 30m"},
        {"film in a calendar row", movie, calendar, true, "Dune", "2021", "2021"},
        {"user rating shown", rated, latest, true, "Dune", "9/10", "9/10"},
    };
    for (const Case& c : cases) {
        const HomeCardText text = homeCardText(c.item, c.row, c.modern);
        EXPECT_EQ(text.title, QString::fromUtf8(c.title)) << c.name;
        EXPECT_EQ(text.subtitle, QString::fromUtf8(c.subtitle)) << c.name;
        EXPECT_EQ(text.openSubtitle, QString::fromUtf8(c.open)) << c.name;
    }

    using namespace std::chrono;
    EXPECT_EQ(homeFormatRuntime(seconds(59)), QString());
    EXPECT_EQ(homeFormatRuntime(minutes(90)), QStringLiteral("1h 30m"));
    EXPECT_EQ(homeFormatRuntime(minutes(120)), QStringLiteral("2h"));
    EXPECT_EQ(homeFormatRuntime(minutes(45)), QStringLiteral("45m"));
    EXPECT_EQ(homeFormatRuntime(std::nullopt), QString());
    // An album: the first album artist when AlbumArtist is blank, no year, no genres.
    EXPECT_EQ(homeV2MetadataLine(item("a", {{"Type", "MusicAlbum"}, {"AlbumArtist", " "},
                                            {"AlbumArtists", {{{"Name", " Nina "}}}}})),
              QStringLiteral("Nina"));
    EXPECT_EQ(homeV2MetadataLine(item("a", {{"Type", "Audio"}, {"Artists", {"Ola"}}, {"ProductionYear", 1999}})),
              QStringLiteral("Ola (1999)"));
    EXPECT_EQ(homeRowSubtitle(row("tmdb_top", HomeRowType::pluginDynamic)), QStringLiteral("TMDB Lists"));
    EXPECT_EQ(homeRowSubtitle(calendar), QStringLiteral("Radarr and Sonarr Calendars"));
    EXPECT_EQ(homeRowSubtitle(latest), QString());
}

TEST(HomeCardRoutes, SelectLeadsWhereTheRowAndKindSay)
{
    const auto episode = item("ep1", {{"Type", "Episode"}});
    const auto library = [](const char* type, const char* name) {
        return item("lib1", {{"Type", "CollectionFolder"}, {"CollectionType", type}, {"Name", name}});
    };
    struct Case {
        const char* name;
        HomeRow row;
        AggregatedItem item;
        bool plays;
        const char* route;
    };
    const std::vector<Case> cases = {
        {"next up, details", row("nextUp", HomeRowType::nextUp), episode, false, "/item/ep1?serverId=srv"},
        {"next up, play", row("nextUp", HomeRowType::nextUp), episode, true, "/item/ep1?serverId=srv&autoPlay=true"},
        {"latest: the page even when continue watching plays", row("latest_x", HomeRowType::latestMedia), episode,
         true, "/item/ep1?serverId=srv"},
        {"films library", row("libraryTiles", HomeRowType::libraryTiles), library("movies", "Films"), false,
         "/library/lib1?serverId=srv"},
        {"music library", row("libraryTiles", HomeRowType::libraryTiles), library("MUSIC", "Music"), false,
         "/music/lib1"},
        {"a mixed library named like games", row("libraryTilesSmall", HomeRowType::libraryTilesSmall),
         library("mixed", "Retro ROMs"), false, "/games/lib1?title=Retro%20ROMs"},
        {"live TV library", row("libraryTiles", HomeRowType::libraryTiles), library("livetv", "TV"), false,
         "/live-tv/guide"},
        {"genre", row("genres", HomeRowType::genres), item("g1", {{"Type", "Genre"}, {"Name", "Drama"}}), false,
         "/genre/Drama?genreId=g1"},
        {"studio", row("studios", HomeRowType::studios), item("s1", {{"Type", "Studio"}, {"Name", "A24"}}), false,
         "/studio/A24"},
        {"Seerr issues shortcut", row("seerr_shortcuts", HomeRowType::pluginDynamic),
         item("seerr_shortcut_issues", {{"SeerrShortcut", "issues"}}, "seerr"), false, "/seerr/requests?tab=issues"},
        {"Seerr filter without a media type", row("seerr_studios", HomeRowType::pluginDynamic),
         item("7", {{"FilterType", "studio"}, {"Name", "Ghibli"}}, "seerr"), false,
         "/seerr/browse?filterId=7&filterName=Ghibli&mediaType=movie&filterType=studio"},
        {"live-TV hub tile", row("liveTv", HomeRowType::liveTv), item(kLiveTvHubId, {{"Name", "Live TV"}}, ""), false,
         "/live-tv"},
        {"on-now programme", row("onNow", HomeRowType::liveTvOnNow),
         item("p1", {{"Type", "Program"}, {"ChannelId", "c9"}}), false, "/live-tv/channel?id=c9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(homeItemRoute(c.row, c.item, c.plays), QString::fromUtf8(c.route)) << c.name;
    EXPECT_EQ(homeIconForCollectionType(QStringLiteral("TvShows")), QStringLiteral("tv"));
    EXPECT_EQ(homeIconForCollectionType(QStringLiteral("mixed")), QStringLiteral("folder"));
}

} // namespace
} // namespace orvane
