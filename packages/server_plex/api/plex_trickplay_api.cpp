#include "server_plex/api/plex_trickplay_api.h"

#include <QUrl>

#include "server_plex/plex_item_mapper.h"
#include "server_plex/plex_json.h"
#include "server_plex/plex_media_server_client.h"

namespace orvane {

using namespace plexjson;

PlexTrickplayApi::PlexTrickplayApi(HttpClient& http, std::function<QString()> baseUrl,
                                   std::function<std::optional<QString>()> token)
    : http_(http)
    , baseUrl_(std::move(baseUrl))
    , token_(std::move(token))
{
}

QCoro::Task<std::optional<TrickplayThumbnailSet>> PlexTrickplayApi::getThumbnailSet(QString itemId,
                                                                                    std::optional<QString> mediaSourceId)
{
    QString ratingKey;
    int mediaIndex = 0;
    int partIndex = 0;
    if (const auto part = plexPartOf(itemId)) {
        ratingKey = part->ratingKey;
        mediaIndex = part->mediaIndex;
        partIndex = part->partIndex;
    } else {
        const PlexSourceRef source = plexSourceOf(mediaSourceId.value_or(itemId));
        ratingKey = source.ratingKey;
        mediaIndex = source.mediaIndex;
    }
    const Json c = co_await plexContainer(http_, QStringLiteral("/library/metadata/") + pathSegment(ratingKey));
    const auto entry = first(c, "Metadata");
    if (!entry)
        co_return std::nullopt;
    const std::vector<Json> media = maps(*entry, "Media", false);
    if (mediaIndex < 0 || mediaIndex >= int(media.size()))
        co_return std::nullopt;
    const std::vector<Json> parts = maps(media[mediaIndex], "Part", false);
    if (partIndex < 0 || partIndex >= int(parts.size()))
        co_return std::nullopt;
    const Json& part = parts[partIndex];
    const auto duration = jsonInt(part, "duration");
    const auto aspect = jsonNumber(media[mediaIndex], "aspectRatio");
    if (jsonText(part, "indexes") != QStringLiteral("sd") || !duration || !aspect)
        co_return std::nullopt;
    TrickplayThumbnailSet set;
    set.aspectRatio = *aspect;
    const QString partId = textForm(part, "id");
    for (std::int64_t offset = 0; offset < *duration; offset += 10000)
        set.frames.push_back(TrickplayFrame{offset * 10000, partId});
    co_return set;
}

QString PlexTrickplayApi::getFrameImageUrl(const QString&, const QString& imageTag, const std::optional<QString>&,
                                           std::int64_t positionTicks, int)
{
    QString url = baseUrl_() + QStringLiteral("/library/parts/") + pathSegment(imageTag) + QStringLiteral("/indexes/sd/")
        + QString::number(positionTicks / 10000);
    if (const auto token = token_())
        url += QStringLiteral("?X-Plex-Token=") + QString::fromLatin1(QUrl::toPercentEncoding(*token));
    return url;
}

} // namespace orvane
