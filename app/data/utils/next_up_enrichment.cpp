#include "app/data/utils/next_up_enrichment.h"

#include "app/data/models/item_fields.h"
#include "app/data/utils/task_helpers.h"
#include "app/preference/user_preferences.h"
#include "orvane_net/server_date.h"
#include "server_core/api/media_server_client.h"

#include <orvane_core/clock.h>

#include <nlohmann/json.hpp>

#include <QSet>

namespace orvane {

std::optional<QDateTime> nextUpDateCutoff(const UserPreferences* preferences, Clock& clock)
{
    const std::int64_t days = preferences ? preferences->get(UserPreferences::nextUpMaxDays()) : 365;
    if (days < 1)
        return std::nullopt;
    return clock.wallNow().toLocalTime().addSecs(-days * 24 * 60 * 60);
}

QCoro::Task<std::vector<Json>> fetchRecentlyPlayedEpisodeItems(std::shared_ptr<MediaServerClient> client, int startIndex)
{
    ItemsQuery q;
    q.includeItemTypes = QStringList{QStringLiteral("Episode")};
    q.filters = QStringList{QStringLiteral("IsPlayed")};
    q.recursive = true;
    q.sortBy = QStringLiteral("DatePlayed");
    q.sortOrder = QStringLiteral("Descending");
    if (startIndex >= 1)
        q.startIndex = startIndex;
    q.limit = 100;
    q.fields = QStringLiteral("UserData,SeriesId");
    const Json answer = co_await client->itemsApi().getItems(q);
    std::vector<Json> out;
    if (const Json* items = jsonField(answer, "Items")) {
        if (!items->is_array())
            throw ResponseTypeError("Items is not a list");
        out.assign(items->begin(), items->end());
    }
    co_return out;
}

QCoro::Task<std::optional<SeriesLastPlayed>> fetchSeriesLastPlayed(std::shared_ptr<MediaServerClient> client)
{
    try {
        const auto entries = co_await fetchRecentlyPlayedEpisodeItems(client);
        SeriesLastPlayed out;
        for (const Json& entry : entries) {
            if (!entry.is_object())
                continue;
            const auto seriesId = jsonTextForm(entry, "SeriesId");
            const Json* data = jsonField(entry, "UserData");
            const auto date = data && data->is_object() ? itemfields::strictText(*data, "LastPlayedDate") : std::nullopt;
            if (seriesId && date && !date->isEmpty() && !out.contains(*seriesId))
                out.insert(*seriesId, *date);
        }
        co_return out;
    } catch (...) {
        co_return std::nullopt;
    }
}

QString isoUtcText(const QDateTime& time)
{
    const QDateTime utc = time.toUTC();
    return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("Z");
}

QCoro::Task<std::vector<AggregatedItem>> enrichNextUpItemsWithSeriesLastPlayed(
    std::vector<AggregatedItem> items, std::shared_ptr<MediaServerClient> client,
    std::shared_ptr<SharedRequest<std::optional<SeriesLastPlayed>>> seriesLastPlayed)
{
    QStringList seriesIds;
    for (const auto& item : items) {
        const QString id = item.seriesId().value_or(QString());
        if (!id.isEmpty() && !seriesIds.contains(id))
            seriesIds.push_back(id);
    }
    if (seriesIds.isEmpty())
        co_return items;
    try {
        auto known = co_await seriesLastPlayed->wait();
        if (!known)
            co_return items;
        QStringList missing;
        for (const QString& id : seriesIds)
            if (!known->contains(id))
                missing.push_back(id);
        if (!missing.isEmpty()) {
            ItemsQuery q;
            q.ids = missing;
            q.fields = QStringLiteral("UserData");
            q.limit = static_cast<int>(missing.size());
            const Json answer = co_await client->itemsApi().getItems(q);
            for (const Json& entry : jsonMaps(answer, "Items")) {
                const auto id = jsonTextForm(entry, "Id");
                const Json* data = jsonField(entry, "UserData");
                const auto date =
                    data && data->is_object() ? itemfields::strictText(*data, "LastPlayedDate") : std::nullopt;
                if (id && date && !date->isEmpty())
                    known->insert(*id, *date);
            }
        }
        std::vector<AggregatedItem> out;
        out.reserve(items.size());
        for (const auto& item : items) {
            std::optional<QDateTime> seriesDate;
            if (const auto id = item.seriesId(); id && known->contains(*id))
                seriesDate = parseServerDateText(known->value(*id));
            std::optional<QDateTime> created;
            if (const auto text = itemfields::strictText(item.rawData(), "DateCreated"))
                created = parseServerDateText(*text);
            std::optional<QDateTime> stamp = seriesDate;
            if (created && (!stamp || *created > *stamp))
                stamp = created;
            if (!stamp) {
                out.push_back(item);
                continue;
            }
            Json change = Json::object();
            change["LastPlayedDate"] = isoUtcText(*stamp).toStdString();
            out.push_back(item.withUserData(change));
        }
        co_return out;
    } catch (...) {
        co_return items;
    }
}

} // namespace orvane
