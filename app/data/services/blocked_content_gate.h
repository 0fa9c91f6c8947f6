#pragma once
// BlockedContentGate: whether one item about to be opened or played is blocked by the user's
// parental block list, looking up the rating of the item's series when the item has none of
// its own. Series found blocked are remembered ("blocked_series_ids") so the verdict holds when
// the series cannot be looked up.
#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "app/data/models/aggregated_item.h"

namespace orvane {

class Clock;
class MediaServerClient;
class UserPreferences;
template <typename T>
class SharedRequest;

// The remembered blocked series: a comma list of ids kept in the preferences.
struct RememberedSeriesStore {
    std::function<QString()> read;
    std::function<QCoro::Task<void>(QString)> write;

    static RememberedSeriesStore fromPreferences(UserPreferences& preferences);
};

class BlockedContentGate {
public:
    using OfflineRatingLookup = std::function<std::optional<QString>(const QString& seriesId)>;

    BlockedContentGate(std::shared_ptr<MediaServerClient> client, RememberedSeriesStore remembered,
                       Clock* clock = nullptr, OfflineRatingLookup offlineRating = {});
    ~BlockedContentGate();

    // May ask the server (3 s at most) for the series' rating.
    QCoro::Task<bool> isBlocked(AggregatedItem item);
    // From what is known locally; never waits.
    bool isBlockedNow(const AggregatedItem& item);
    // Remembers the rating of a series item the detail screens show.
    void observe(const AggregatedItem& item);

    // The remembered blocked series ids, in stored order.
    QStringList rememberedBlockedSeries() const;

private:
    struct Resolved {
        std::optional<QString> rating;
        bool ok = false;
    };
    QCoro::Task<Resolved> resolveSeriesRating(QString seriesId);
    QCoro::Task<void> rememberSeries(const QString& seriesId, bool blocked);
    std::optional<QString> offlineSeriesRating(const QString& seriesId) const;

    std::shared_ptr<MediaServerClient> client_;
    RememberedSeriesStore remembered_;
    Clock* clock_;
    OfflineRatingLookup offlineRating_;
    QHash<QString, std::optional<QString>> seriesRatings_;
    QHash<QString, std::shared_ptr<SharedRequest<std::optional<QString>>>> lookups_;
};

} // namespace orvane
