#include "app/util/episode_rules.h"

#include <algorithm>

#include "orvane_net/server_date.h"
#include <nlohmann/json.hpp>

namespace orvane {
namespace {

std::optional<std::int64_t> seasonNumber(const Json& item)
{
    return jsonIntRule(item, "ParentIndexNumber");
}

std::optional<std::int64_t> episodeNumber(const Json& item)
{
    return jsonIntRule(item, "IndexNumber");
}

QString idOf(const Json& item)
{
    return jsonTextForm(item, "Id").value_or(QString());
}

bool isPreroll(const Json& item)
{
    return jsonFlag(item, "__orvaneIsPreroll");
}

QString lowerType(const Json& item)
{
    return jsonText(item, "Type").value_or(QString()).trimmed().toLower();
}

const Json& userData(const Json& item)
{
    static const Json none = Json::object();
    const Json* ud = jsonObject(item, "UserData");
    return ud ? *ud : none;
}

bool started(const Json& item)
{
    const Json& ud = userData(item);
    if (const auto pct = jsonNumber(ud, "PlayedPercentage"); pct && *pct > 0)
        return true;
    const auto ticks = jsonIntRule(ud, "PlaybackPositionTicks");
    return ticks && *ticks >= 10000; // one whole millisecond
}

} // namespace

bool isSpecialEpisode(const Json& item)
{
    return seasonNumber(item) == 0;
}

bool isSeasonFinale(const Json& episode, const std::vector<Json>& seasonEpisodes)
{
    if (seasonEpisodes.empty())
        return false;
    const QString id = idOf(episode);
    if (idOf(seasonEpisodes.back()) == id)
        return true;
    for (std::size_t i = 0; i < seasonEpisodes.size(); ++i) {
        if (idOf(seasonEpisodes[i]) != id)
            continue;
        for (std::size_t j = i + 1; j < seasonEpisodes.size(); ++j)
            if (!isSpecialEpisode(seasonEpisodes[j]))
                return false;
        return true;
    }
    if (isSpecialEpisode(episode))
        return false;
    const auto number = episodeNumber(episode);
    if (!number)
        return false;
    std::optional<std::int64_t> highest;
    for (const auto& e : seasonEpisodes)
        if (const auto n = episodeNumber(e))
            highest = highest ? std::max(*highest, *n) : *n;
    return highest && *number >= *highest;
}

std::vector<Json> orderSeasonEpisodes(const std::vector<Json>& items)
{
    std::vector<Json> copy = items;
    const bool anySpecial = std::any_of(copy.begin(), copy.end(), [](const Json& e) { return isSpecialEpisode(e); });
    const bool anyRegular = std::any_of(copy.begin(), copy.end(), [](const Json& e) { return !isSpecialEpisode(e); });
    if (anySpecial && anyRegular)
        return copy;
    std::stable_sort(copy.begin(), copy.end(), [](const Json& a, const Json& b) {
        const auto sa = seasonNumber(a).value_or(0), sb = seasonNumber(b).value_or(0);
        if (sa != sb)
            return sa < sb;
        const auto ea = episodeNumber(a).value_or(0), eb = episodeNumber(b).value_or(0);
        if (ea != eb)
            return ea < eb;
        return idOf(a) < idOf(b);
    });
    return copy;
}

bool isSeasonScopedEpisodeQueue(const std::vector<Json>& queue, const QString& seasonId,
                                std::optional<std::int64_t> seasonNo, const QString& seriesId)
{
    if (queue.empty())
        return false;
    bool seen = false;
    for (const auto& entry : queue) {
        if (isPreroll(entry))
            continue;
        seen = true;
        if (lowerType(entry) != QLatin1String("episode") || jsonTextForm(entry, "SeriesId").value_or(QString()) != seriesId)
            return false;
        const auto number = seasonNumber(entry);
        if (number == 0)
            continue;
        const QString entrySeason = jsonTextForm(entry, "SeasonId").value_or(QString());
        if (!entrySeason.isEmpty()) {
            if (entrySeason != seasonId)
                return false;
        } else if (!number || !seasonNo || *number != *seasonNo) {
            return false;
        }
    }
    return seen;
}

std::optional<QueueSeason> resolveQueueSeason(const std::vector<Json>& queue)
{
    for (const auto& entry : queue) {
        if (isPreroll(entry) || lowerType(entry) != QLatin1String("episode"))
            continue;
        const auto number = seasonNumber(entry);
        const QString seasonId = jsonTextForm(entry, "SeasonId").value_or(QString());
        if (!number || *number == 0 || seasonId.isEmpty())
            continue;
        return QueueSeason{seasonId, *number};
    }
    return std::nullopt;
}

std::optional<QString> seasonContextParam(const std::optional<QString>& context, const std::optional<QString>& seasonId)
{
    if (context && !context->isEmpty() && context != seasonId)
        return context;
    return std::nullopt;
}

bool isEligibleNextEpisodeCandidateRaw(const Json& item, const QDateTime& now)
{
    if (jsonText(item, "LocationType").value_or(QString()).toLower() == QLatin1String("virtual"))
        return false;
    for (const char* flag : {"IsVirtualItem", "IsMissing", "IsPlaceholder"})
        if (jsonFlag(item, flag))
            return false;
    if (item.contains("PremiereDate")) {
        if (const auto premiere = parseServerDate(item["PremiereDate"]); premiere && *premiere > now.addSecs(300))
            return false;
    }
    if (item.contains("MediaSources")) {
        const Json& sources = item["MediaSources"];
        if (!sources.is_array() || sources.empty())
            return false;
    }
    if (item.contains("RunTimeTicks") && !item["RunTimeTicks"].is_null()) {
        const auto ticks = readIntRule(item["RunTimeTicks"]);
        return ticks && *ticks >= 1;
    }
    const auto sources = jsonMaps(item, "MediaSources");
    bool anyReadable = false;
    for (const auto& source : sources) {
        if (const auto ticks = jsonIntRule(source, "RunTimeTicks")) {
            anyReadable = true;
            if (*ticks > 0)
                return true;
        }
    }
    return !anyReadable;
}

WatchState watchStateOf(const Json& item)
{
    const QString type = jsonText(item, "Type").value_or(QString());
    const bool played = jsonFlag(userData(item), "Played");
    const bool container = type == QLatin1String("Series") || type == QLatin1String("Season")
        || type == QLatin1String("BoxSet") || type == QLatin1String("MusicAlbum");
    WatchState state;
    if (!container) {
        const bool s = started(item);
        state.hasProgress = s;
        state.isPartiallyWatched = s;
        state.isFullyWatched = played;
        state.isFullyUnwatched = !played && !s;
        return state;
    }
    std::int64_t total = 0;
    if (type == QLatin1String("Series"))
        total = jsonIntRule(item, "RecursiveItemCount").value_or(0);
    else
        total = jsonIntRule(item, "ChildCount").value_or(jsonIntRule(item, "RecursiveItemCount").value_or(0));
    const std::int64_t unplayed = jsonIntRule(userData(item), "UnplayedItemCount").value_or(total);
    state.isFullyWatched = played || unplayed == 0;
    state.isFullyUnwatched = unplayed == total;
    state.isPartiallyWatched = !state.isFullyWatched && !state.isFullyUnwatched;
    state.hasProgress = type == QLatin1String("Series") ? state.isPartiallyWatched : started(item);
    return state;
}

bool showsWatchedIndicator(WatchedIndicatorBehavior behavior, bool played, const std::optional<QString>& type,
                           std::optional<std::int64_t> unplayedCount)
{
    const bool shown = played || unplayedCount.value_or(0) > 0;
    switch (behavior) {
    case WatchedIndicatorBehavior::always: return shown;
    case WatchedIndicatorBehavior::hideUnwatched: return played;
    case WatchedIndicatorBehavior::episodesOnly: return type == QStringLiteral("Episode") && shown;
    case WatchedIndicatorBehavior::never: return false;
    }
    return false;
}

bool isLiveTvCollectionType(const QString& collectionType)
{
    return collectionType.toLower() == QLatin1String("livetv");
}

} // namespace orvane
