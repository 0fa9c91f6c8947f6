#pragma once
// Next-up rules: the age cut-off of next-up items, and stamping each next-up episode with the
// recency of its series (or its own date added when that is later), so rows ordered by
// "LastPlayedDate" place it by when its series was last watched.
#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "app/data/models/aggregated_item.h"

namespace orvane {

class Clock;
class MediaServerClient;
class UserPreferences;
template <typename T>
class SharedRequest;

using SeriesLastPlayed = QHash<QString, QString>;

// Now minus "pref_next_up_max_days" days (365 without preferences); none below 1 day.
std::optional<QDateTime> nextUpDateCutoff(const UserPreferences* preferences, Clock& clock);

QCoro::Task<std::vector<Json>> fetchRecentlyPlayedEpisodeItems(std::shared_ptr<MediaServerClient> client,
                                                               int startIndex = 0);
// Series id to its most recent play; none on any failure.
QCoro::Task<std::optional<SeriesLastPlayed>> fetchSeriesLastPlayed(std::shared_ptr<MediaServerClient> client);
QCoro::Task<std::vector<AggregatedItem>> enrichNextUpItemsWithSeriesLastPlayed(
    std::vector<AggregatedItem> items, std::shared_ptr<MediaServerClient> client,
    std::shared_ptr<SharedRequest<std::optional<SeriesLastPlayed>>> seriesLastPlayed);

// ISO 8601 in UTC with milliseconds (and microseconds only when non-zero), ending in Z.
QString isoUtcText(const QDateTime& time);

} // namespace orvane
