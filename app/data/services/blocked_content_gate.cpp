#include "app/data/services/blocked_content_gate.h"

#include "app/data/utils/blocked_ratings.h"
#include "app/data/utils/task_helpers.h"
#include "app/preference/user_preferences.h"
#include "server_core/api/media_server_client.h"

#include <nlohmann/json.hpp>

namespace orvane {
namespace {

constexpr std::chrono::seconds kLookupLimit{3};

QStringList parseIds(const QString& text)
{
    QStringList out;
    if (text.trimmed().isEmpty())
        return out;
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QString id = part.trimmed();
        if (!id.isEmpty() && !out.contains(id))
            out.push_back(id);
    }
    return out;
}

std::optional<QString> trimmedRating(const Json& map)
{
    auto text = jsonTextForm(map, "OfficialRating");
    if (!text)
        return std::nullopt;
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

RememberedSeriesStore RememberedSeriesStore::fromPreferences(UserPreferences& preferences)
{
    return RememberedSeriesStore{
        [&preferences] { return preferences.get(UserPreferences::blockedSeriesIds()); },
        [&preferences](QString value) { return preferences.set(UserPreferences::blockedSeriesIds(), std::move(value)); }};
}

BlockedContentGate::BlockedContentGate(std::shared_ptr<MediaServerClient> client, RememberedSeriesStore remembered,
                                       Clock* clock, OfflineRatingLookup offlineRating)
    : client_(std::move(client)), remembered_(std::move(remembered)), clock_(clock),
      offlineRating_(std::move(offlineRating))
{
}

BlockedContentGate::~BlockedContentGate() = default;

QStringList BlockedContentGate::rememberedBlockedSeries() const
{
    return remembered_.read ? parseIds(remembered_.read()) : QStringList();
}

std::optional<QString> BlockedContentGate::offlineSeriesRating(const QString& seriesId) const
{
    if (!offlineRating_)
        return std::nullopt;
    auto rating = offlineRating_(seriesId);
    if (!rating || rating->trimmed().isEmpty())
        return std::nullopt;
    return rating->trimmed();
}

void BlockedContentGate::observe(const AggregatedItem& item)
{
    if (item.type() != QLatin1String("Series") || item.id().isEmpty())
        return;
    seriesRatings_.insert(item.id(), ownRating(item));
}

QCoro::Task<bool> BlockedContentGate::isBlocked(AggregatedItem item)
{
    if (const auto rating = ownRating(item))
        co_return isRatingBlocked(rating);
    const QString seriesId = item.seriesId().value_or(QString());
    if (seriesId.isEmpty())
        co_return false;
    const Resolved resolved = co_await resolveSeriesRating(seriesId);
    if (!resolved.ok)
        co_return rememberedBlockedSeries().contains(seriesId);
    const bool blocked = resolved.rating && isRatingBlocked(resolved.rating);
    co_await rememberSeries(seriesId, blocked);
    co_return blocked;
}

bool BlockedContentGate::isBlockedNow(const AggregatedItem& item)
{
    if (const auto rating = ownRating(item))
        return isRatingBlocked(rating);
    const QString seriesId = item.seriesId().value_or(QString());
    if (seriesId.isEmpty())
        return false;
    if (rememberedBlockedSeries().contains(seriesId))
        return true;
    std::optional<QString> rating;
    if (auto it = seriesRatings_.constFind(seriesId); it != seriesRatings_.constEnd())
        rating = *it;
    else
        rating = offlineSeriesRating(seriesId);
    return rating && isRatingBlocked(rating);
}

QCoro::Task<BlockedContentGate::Resolved> BlockedContentGate::resolveSeriesRating(QString seriesId)
{
    if (auto it = seriesRatings_.constFind(seriesId); it != seriesRatings_.constEnd())
        co_return Resolved{*it, true};
    if (auto offline = offlineSeriesRating(seriesId)) {
        seriesRatings_.insert(seriesId, offline);
        co_return Resolved{offline, true};
    }
    auto lookup = lookups_.value(seriesId);
    if (!lookup) {
        auto fetch = [](std::shared_ptr<MediaServerClient> client, QString id,
                        Clock* clock) -> QCoro::Task<std::optional<QString>> {
            Json series = co_await withTimeLimit(client->itemsApi().getItem(id), clock ? *clock : defaultClock(),
                                                 kLookupLimit);
            co_return trimmedRating(series);
        };
        lookup = std::make_shared<SharedRequest<std::optional<QString>>>(fetch(client_, seriesId, clock_));
        lookups_.insert(seriesId, lookup);
    }
    try {
        auto rating = co_await lookup->wait();
        if (lookups_.value(seriesId) == lookup)
            lookups_.remove(seriesId);
        seriesRatings_.insert(seriesId, rating);
        co_return Resolved{rating, true};
    } catch (...) {
        if (lookups_.value(seriesId) == lookup)
            lookups_.remove(seriesId);
        co_return Resolved{std::nullopt, false};
    }
}

QCoro::Task<void> BlockedContentGate::rememberSeries(const QString& seriesId, bool blocked)
{
    if (!remembered_.read || !remembered_.write)
        co_return;
    QStringList ids = parseIds(remembered_.read());
    if (ids.contains(seriesId) == blocked)
        co_return;
    if (blocked)
        ids.push_back(seriesId);
    else
        ids.removeAll(seriesId);
    co_await remembered_.write(ids.join(QLatin1Char(',')));
}

} // namespace orvane
