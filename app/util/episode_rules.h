#pragma once
// Rules over items in the media server's item shape (raw maps; an item's id is its "Id"):
// specials and finales, season order, season-scoped queues, next-episode eligibility,
// watch state, the watched indicator and the libraries shown in navigation.
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "app/preference_constants/preference_constants.h"
#include "orvane_net/json_fields.h"

namespace orvane {

bool isSpecialEpisode(const Json& item);
bool isSeasonFinale(const Json& episode, const std::vector<Json>& seasonEpisodes);
std::vector<Json> orderSeasonEpisodes(const std::vector<Json>& items);
bool isSeasonScopedEpisodeQueue(const std::vector<Json>& queue, const QString& seasonId,
                                std::optional<std::int64_t> seasonNumber, const QString& seriesId);

struct QueueSeason {
    QString seasonId;
    std::int64_t seasonNumber = 0;
    bool operator==(const QueueSeason&) const = default;
};
std::optional<QueueSeason> resolveQueueSeason(const std::vector<Json>& queue);

std::optional<QString> seasonContextParam(const std::optional<QString>& context, const std::optional<QString>& seasonId);

bool isEligibleNextEpisodeCandidateRaw(const Json& item, const QDateTime& now = QDateTime::currentDateTime());

struct WatchState {
    bool hasProgress = false;
    bool isFullyUnwatched = false;
    bool isFullyWatched = false;
    bool isPartiallyWatched = false;
    bool operator==(const WatchState&) const = default;
};
WatchState watchStateOf(const Json& item);

bool showsWatchedIndicator(WatchedIndicatorBehavior behavior, bool played, const std::optional<QString>& type,
                           std::optional<std::int64_t> unplayedCount);

bool isLiveTvCollectionType(const QString& collectionType);

// Drops the live-TV libraries when the navigation shows its own live-TV entry or kids mode is on.
template <typename Library>
std::vector<Library> librariesForNav(const std::vector<Library>& libraries, bool liveTvButtonShown, bool kidsMode,
                                     const std::function<QString(const Library&)>& collectionTypeOf)
{
    if (!liveTvButtonShown && !kidsMode)
        return libraries;
    std::vector<Library> out;
    for (const auto& library : libraries)
        if (!isLiveTvCollectionType(collectionTypeOf(library)))
            out.push_back(library);
    return out;
}

} // namespace orvane
