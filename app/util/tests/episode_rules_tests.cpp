#include "app/util/episode_rules.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace orvane;

namespace {
Json ep(const char* id, std::optional<int> season, std::optional<int> number)
{
    Json e = {{"Id", id}, {"Type", "Episode"}, {"SeriesId", "A"}};
    if (season)
        e["ParentIndexNumber"] = *season;
    if (number)
        e["IndexNumber"] = *number;
    return e;
}
QStringList ids(const std::vector<Json>& items)
{
    QStringList out;
    for (const auto& i : items)
        out << QString::fromStdString(i["Id"].get<std::string>());
    return out;
}
} // namespace

TEST(EpisodeRules, FinalesAndOrder)
{
    const std::vector<Json> season = {ep("e1", 1, 1), ep("e2", 1, 2), ep("s1", 0, 1), ep("s2", 0, 2)};
    EXPECT_TRUE(isSeasonFinale(ep("e2", 1, 2), season));
    EXPECT_FALSE(isSeasonFinale(ep("e1", 1, 1), season));
    EXPECT_TRUE(isSeasonFinale(ep("x", 1, 5), {ep("e1", 1, 1), ep("e2", 1, 4)}));
    EXPECT_FALSE(isSeasonFinale(ep("x", 0, 9), {ep("e1", 1, 1)}));
    EXPECT_FALSE(isSeasonFinale(ep("x", 1, 9), {}));

    EXPECT_EQ(ids(orderSeasonEpisodes({ep("c", 1, 3), ep("a", 1, 1), ep("b", 1, 2)})), QStringList({"a", "b", "c"}));
    EXPECT_EQ(ids(orderSeasonEpisodes({ep("z", 1, 1), ep("y", 1, 1)})), QStringList({"y", "z"}));
    EXPECT_EQ(ids(orderSeasonEpisodes({ep("c", 1, 3), ep("s", 0, 1), ep("a", 1, 1)})), QStringList({"c", "s", "a"}));
}

TEST(EpisodeRules, SeasonScopedQueue)
{
    Json preroll = {{"Id", "p"}, {"Type", "Trailer"}, {"__orvaneIsPreroll", true}};
    Json e1 = ep("e1", 2, 1);
    e1["SeasonId"] = "S2";
    Json e2 = ep("e2", 2, 2); // no SeasonId: matched by number
    std::vector<Json> queue = {preroll, e1, e2};
    EXPECT_TRUE(isSeasonScopedEpisodeQueue(queue, "S2", 2, "A"));
    queue.push_back(ep("sp", 0, 1));
    EXPECT_TRUE(isSeasonScopedEpisodeQueue(queue, "S2", 2, "A"));
    Json other = ep("b1", 2, 3);
    other["SeriesId"] = "B";
    auto withOther = queue;
    withOther.push_back(other);
    EXPECT_FALSE(isSeasonScopedEpisodeQueue(withOther, "S2", 2, "A"));
    auto withFilm = queue;
    withFilm.push_back(Json{{"Id", "m"}, {"Type", "Movie"}});
    EXPECT_FALSE(isSeasonScopedEpisodeQueue(withFilm, "S2", 2, "A"));
    EXPECT_FALSE(isSeasonScopedEpisodeQueue({preroll}, "S2", 2, "A"));

    EXPECT_EQ(resolveQueueSeason(queue), (QueueSeason{"S2", 2}));
    EXPECT_EQ(resolveQueueSeason({preroll, e2}), std::nullopt);
    EXPECT_EQ(seasonContextParam(QString("S1"), QString("S1")), std::nullopt);
    EXPECT_EQ(seasonContextParam(QString("S1"), QString("S2")), QString("S1"));
}

TEST(EpisodeRules, NextEpisodeEligibility)
{
    const QDateTime now = QDateTime::fromString("2024-03-01T12:00:00Z", Qt::ISODate);
    auto premiere = [&](int seconds) {
        return Json{{"PremiereDate", now.addSecs(seconds).toUTC().toString("yyyy-MM-ddTHH:mm:ss.zzz0000Z").toStdString()}};
    };
    EXPECT_TRUE(isEligibleNextEpisodeCandidateRaw(premiere(240), now));
    EXPECT_FALSE(isEligibleNextEpisodeCandidateRaw(premiere(360), now));
    EXPECT_TRUE(isEligibleNextEpisodeCandidateRaw(Json{{"PremiereDate", "0001-01-01T00:00:00.0000000Z"}}, now));
    EXPECT_TRUE(isEligibleNextEpisodeCandidateRaw(Json{{"Name", "x"}}, now));
    EXPECT_FALSE(isEligibleNextEpisodeCandidateRaw(Json{{"MediaSources", Json::array()}}, now));
    EXPECT_FALSE(isEligibleNextEpisodeCandidateRaw(Json{{"RunTimeTicks", 0}}, now));
    EXPECT_FALSE(isEligibleNextEpisodeCandidateRaw(Json{{"MediaSources", {{{"RunTimeTicks", 0}}}}}, now));
    EXPECT_TRUE(isEligibleNextEpisodeCandidateRaw(Json{{"MediaSources", {{{"Id", "x"}}}}}, now));
    EXPECT_FALSE(isEligibleNextEpisodeCandidateRaw(Json{{"LocationType", "Virtual"}}, now));
    EXPECT_FALSE(isEligibleNextEpisodeCandidateRaw(Json{{"IsMissing", true}}, now));
}

TEST(EpisodeRules, WatchStateAndIndicator)
{
    auto series = [](int unplayed) {
        return Json{{"Type", "Series"}, {"RecursiveItemCount", 10}, {"UserData", {{"UnplayedItemCount", unplayed}}}};
    };
    EXPECT_EQ(watchStateOf(series(10)), (WatchState{false, true, false, false}));
    EXPECT_EQ(watchStateOf(series(4)), (WatchState{true, false, false, true}));
    EXPECT_TRUE(watchStateOf(series(0)).isFullyWatched);
    const Json season = {{"Type", "Season"}, {"ChildCount", 10}, {"UserData", {{"UnplayedItemCount", 4}}}};
    EXPECT_TRUE(watchStateOf(season).isPartiallyWatched);
    EXPECT_FALSE(watchStateOf(season).hasProgress);

    const Json halfMs = {{"Type", "Movie"}, {"UserData", {{"PlayedPercentage", 0}, {"PlaybackPositionTicks", 5000}}}};
    EXPECT_FALSE(watchStateOf(halfMs).hasProgress);
    EXPECT_TRUE(watchStateOf(halfMs).isFullyUnwatched);
    const Json oneMs = {{"Type", "Movie"}, {"UserData", {{"PlaybackPositionTicks", 10000}}}};
    EXPECT_TRUE(watchStateOf(oneMs).hasProgress);

    EXPECT_FALSE(showsWatchedIndicator(WatchedIndicatorBehavior::episodesOnly, true, QString("Movie"), {}));
    EXPECT_TRUE(showsWatchedIndicator(WatchedIndicatorBehavior::episodesOnly, true, QString("Episode"), {}));
    EXPECT_TRUE(showsWatchedIndicator(WatchedIndicatorBehavior::always, false, QString("Series"), 3));
    EXPECT_FALSE(showsWatchedIndicator(WatchedIndicatorBehavior::hideUnwatched, false, QString("Series"), 3));
    EXPECT_FALSE(showsWatchedIndicator(WatchedIndicatorBehavior::never, true, QString("Movie"), {}));

    const std::vector<QString> libs = {"movies", "LiveTV", "tvshows"};
    const std::function<QString(const QString&)> type = [](const QString& s) { return s; };
    EXPECT_EQ(librariesForNav(libs, false, false, type).size(), 3u);
    EXPECT_EQ(librariesForNav(libs, false, true, type), (std::vector<QString>{"movies", "tvshows"}));
}
