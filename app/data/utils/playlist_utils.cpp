#include "app/data/utils/playlist_utils.h"

#include "app/data/models/item_fields.h"
#include "app/data/utils/task_helpers.h"
#include "server_core/api/media_server_client.h"

#include <nlohmann/json.hpp>

#include <QSet>

namespace orvane {

using namespace itemfields;

QString resolveItemMediaType(const Json& rawItem)
{
    const QString type = strictText(rawItem, "Type").value_or(QString());
    if (type == QLatin1String("MusicVideo"))
        return type;
    if (type == QLatin1String("Movie") || type == QLatin1String("Episode") || type == QLatin1String("Video") ||
        type == QLatin1String("Trailer") || type == QLatin1String("Clip"))
        return QStringLiteral("Video");
    if (type == QLatin1String("AudioBook") || type == QLatin1String("Audio") || type == QLatin1String("Book") ||
        type == QLatin1String("Photo"))
        return type;
    const QString mediaType = strictText(rawItem, "MediaType").value_or(QString());
    if (mediaType == QLatin1String("Video") || mediaType == QLatin1String("Audio") ||
        mediaType == QLatin1String("Book") || mediaType == QLatin1String("Photo"))
        return mediaType;
    return QStringLiteral("Unknown");
}

bool isPlaylistNonEmpty(const AggregatedItem& item, bool assumeNonEmptyWhenUnknown)
{
    auto count = item.childCount();
    if (!count)
        count = item.recursiveItemCount();
    if (!count)
        return assumeNonEmptyWhenUnknown;
    return *count > 0;
}

QCoro::Task<QString> resolvePlaylistCategory(std::shared_ptr<MediaServerClient> client, AggregatedItem item,
                                             bool assumeNonEmptyWhenUnknown)
{
    if (item.type() != QLatin1String("Playlist"))
        co_return resolveItemMediaType(item.rawData());
    if (!isPlaylistNonEmpty(item, assumeNonEmptyWhenUnknown))
        co_return QStringLiteral("Mixed");
    const QString mediaType = strictText(item.rawData(), "MediaType").value_or(QString());
    const QString declared = (mediaType == QLatin1String("Video") || mediaType == QLatin1String("Audio") ||
                              mediaType == QLatin1String("Book") || mediaType == QLatin1String("Photo"))
                                 ? mediaType
                                 : QStringLiteral("Unknown");
    if (declared == QLatin1String("Book") || declared == QLatin1String("Photo"))
        co_return declared;
    const QString fallback = declared == QLatin1String("Unknown") ? QStringLiteral("Mixed") : declared;
    try {
        const Json answer = co_await client->itemsApi().getPlaylistItems(item.id(), std::nullopt, 200);
        const Json* entries = jsonField(answer, "Items");
        if (entries && !entries->is_array())
            co_return fallback;
        if (!entries || entries->empty())
            co_return QStringLiteral("Mixed");
        QSet<QString> kinds;
        for (const Json& entry : *entries)
            if (entry.is_object())
                kinds.insert(resolveItemMediaType(entry));
        if (kinds.contains(QStringLiteral("MusicVideo"))) {
            bool onlyMusic = true;
            for (const QString& kind : kinds)
                onlyMusic = onlyMusic && (kind == QLatin1String("MusicVideo") || kind == QLatin1String("Audio"));
            if (onlyMusic)
                co_return QStringLiteral("MusicVideo");
        }
        if (kinds.size() == 1 && *kinds.begin() != QLatin1String("Unknown"))
            co_return QString(*kinds.begin());
        co_return QStringLiteral("Mixed");
    } catch (...) {
    }
    co_return fallback;
}

QCoro::Task<bool> playlistHasBrowsableItems(std::shared_ptr<MediaServerClient> client, AggregatedItem item,
                                            bool assumeNonEmptyWhenUnknown)
{
    if (item.type() != QLatin1String("Playlist") || !isPlaylistNonEmpty(item, assumeNonEmptyWhenUnknown))
        co_return false;
    const QString category = co_await resolvePlaylistCategory(client, item, assumeNonEmptyWhenUnknown);
    co_return category != QLatin1String("Audio") && category != QLatin1String("AudioBook");
}

QCoro::Task<bool> playlistContainsOnlyMediaType(std::shared_ptr<MediaServerClient> client, AggregatedItem item,
                                                QString mediaType, bool assumeNonEmptyWhenUnknown)
{
    co_return co_await resolvePlaylistCategory(client, item, assumeNonEmptyWhenUnknown) == mediaType;
}

QCoro::Task<std::vector<AggregatedItem>> filterBrowsablePlaylists(std::shared_ptr<MediaServerClient> client,
                                                                  std::vector<AggregatedItem> items,
                                                                  std::optional<QString> mediaType,
                                                                  bool assumeNonEmptyWhenUnknown)
{
    // Every playlist is examined at once; results keep the input order.
    std::vector<std::shared_ptr<SharedRequest<bool>>> checks;
    for (const auto& item : items) {
        if (item.type() != QLatin1String("Playlist")) {
            checks.push_back(nullptr);
            continue;
        }
        checks.push_back(std::make_shared<SharedRequest<bool>>(
            mediaType ? playlistContainsOnlyMediaType(client, item, *mediaType, assumeNonEmptyWhenUnknown)
                      : playlistHasBrowsableItems(client, item, assumeNonEmptyWhenUnknown)));
    }
    std::vector<AggregatedItem> kept;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!checks[i] || co_await checks[i]->wait())
            kept.push_back(std::move(items[i]));
    co_return kept;
}

} // namespace orvane
