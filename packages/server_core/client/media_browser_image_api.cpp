#include "server_core/client/media_browser_image_api.h"

#include <QUrl>
#include <cmath>

#include "server_core/network/configure_server_client.h"
#include <nlohmann/json.hpp>

namespace orvane {
namespace {
QString seg(const QString& v) { return pathSegment(v); }
QString n(std::int64_t v) { return QString::number(v); }
} // namespace

QString uriComponentEncode(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!~*'()"));
}

QString buildImageAddress(const QString& base, const QString& path, QueryPairs query, const std::optional<QString>& token)
{
    if (token && !token->isEmpty())
        query.append({QStringLiteral("api_key"), *token});
    QString out = base + path;
    if (query.isEmpty())
        return out;
    QStringList parts;
    for (const auto& [k, v] : query)
        parts << uriComponentEncode(k) + QLatin1Char('=') + uriComponentEncode(v);
    return out + QLatin1Char('?') + parts.join(QLatin1Char('&'));
}

QString imageCacheKey(const QString& url)
{
    const QString safe = logSafeUrl(QUrl(url, QUrl::TolerantMode));
    // Drop the masked parameters altogether so a key does not change with the token.
    QUrl parsed(safe, QUrl::TolerantMode);
    if (!parsed.hasQuery())
        return safe;
    QStringList kept;
    for (const QString& part : parsed.query(QUrl::FullyEncoded).split(QLatin1Char('&')))
        if (!part.endsWith(QLatin1String("=REDACTED")))
            kept << part;
    if (kept.isEmpty())
        parsed.setQuery(QString());
    else
        parsed.setQuery(kept.join(QLatin1Char('&')), QUrl::StrictMode);
    return parsed.toString(QUrl::FullyEncoded);
}

std::optional<TrickplayThumbnailSet> TrickplayThumbnailSet::fromJson(const Json& json)
{
    if (!json.is_object() || !json.contains("AspectRatio") || !json["AspectRatio"].is_number())
        return std::nullopt;
    const double ratio = json["AspectRatio"].get<double>();
    if (!std::isfinite(ratio) || ratio <= 0)
        return std::nullopt;
    if (!json.contains("Thumbnails") || !json["Thumbnails"].is_array())
        return std::nullopt;
    TrickplayThumbnailSet set;
    set.aspectRatio = ratio;
    for (const auto& t : json["Thumbnails"]) {
        if (!t.is_object() || !t.contains("PositionTicks") || !t["PositionTicks"].is_number())
            continue;
        const auto pos = static_cast<std::int64_t>(t["PositionTicks"].get<double>());
        const QString tag = jsonText(t, "ImageTag").value_or(QString()).trimmed();
        if (pos < 0 || tag.isEmpty())
            continue;
        set.frames.push_back({pos, tag});
    }
    if (set.frames.empty())
        return std::nullopt;
    return set;
}

MediaBrowserImageApi::MediaBrowserImageApi(std::function<QString()> baseUrl, TokenProvider token)
    : baseUrl_(std::move(baseUrl))
    , token_(std::move(token))
{
}

QString MediaBrowserImageApi::build(const QString& path, QueryPairs query) const
{
    return buildImageAddress(baseUrl_(), path, std::move(query), token_ ? token_() : std::nullopt);
}

QString MediaBrowserImageApi::getPrimaryImageUrl(const QString& itemId, std::optional<int> maxWidth,
                                                 std::optional<int> maxHeight, const std::optional<QString>& tag)
{
    QueryPairs q;
    if (maxWidth)
        q.append({QStringLiteral("maxWidth"), n(*maxWidth)});
    if (maxHeight)
        q.append({QStringLiteral("maxHeight"), n(*maxHeight)});
    q.append({QStringLiteral("quality"), QStringLiteral("90")});
    if (tag)
        q.append({QStringLiteral("tag"), *tag});
    return build(QStringLiteral("/Items/") + seg(itemId) + QStringLiteral("/Images/Primary"), q);
}

QString MediaBrowserImageApi::getBackdropImageUrl(const QString& itemId, int maxWidth, int index,
                                                  const std::optional<QString>& tag)
{
    QueryPairs q{{QStringLiteral("maxWidth"), n(maxWidth)}, {QStringLiteral("quality"), QStringLiteral("90")}};
    if (tag)
        q.append({QStringLiteral("tag"), *tag});
    return build(QStringLiteral("/Items/") + seg(itemId) + QStringLiteral("/Images/Backdrop/") + n(index), q);
}

QString MediaBrowserImageApi::getThumbImageUrl(const QString& itemId, int maxWidth, const std::optional<QString>& tag)
{
    QueryPairs q{{QStringLiteral("maxWidth"), n(maxWidth)}, {QStringLiteral("quality"), QStringLiteral("90")}};
    if (tag)
        q.append({QStringLiteral("tag"), *tag});
    return build(QStringLiteral("/Items/") + seg(itemId) + QStringLiteral("/Images/Thumb"), q);
}

QString MediaBrowserImageApi::getBannerImageUrl(const QString& itemId, int maxWidth, const std::optional<QString>& tag)
{
    QueryPairs q{{QStringLiteral("maxWidth"), n(maxWidth)}};
    if (tag)
        q.append({QStringLiteral("tag"), *tag});
    return build(QStringLiteral("/Items/") + seg(itemId) + QStringLiteral("/Images/Banner"), q);
}

QString MediaBrowserImageApi::getLogoImageUrl(const QString& itemId, int maxWidth, const std::optional<QString>& tag)
{
    QueryPairs q{{QStringLiteral("maxWidth"), n(maxWidth)}};
    if (tag)
        q.append({QStringLiteral("tag"), *tag});
    return build(QStringLiteral("/Items/") + seg(itemId) + QStringLiteral("/Images/Logo"), q);
}

QString MediaBrowserImageApi::getChapterImageUrl(const QString& itemId, int chapterIndex, int maxWidth,
                                                 const std::optional<QString>& tag)
{
    QueryPairs q{{QStringLiteral("maxWidth"), n(maxWidth)}};
    if (tag)
        q.append({QStringLiteral("tag"), *tag});
    return build(QStringLiteral("/Items/") + seg(itemId) + QStringLiteral("/Images/Chapter/") + n(chapterIndex), q);
}

QString MediaBrowserImageApi::getUserImageUrl(const QString& userId)
{
    return build(QStringLiteral("/Users/") + seg(userId) + QStringLiteral("/Images/Primary"), {});
}

QString MediaBrowserImageApi::getTrickplayTileImageUrl(const QString& itemId, int tileIndex,
                                                       const std::optional<QString>& mediaSourceId, int tileWidth)
{
    QueryPairs q;
    if (mediaSourceId)
        q.append({QStringLiteral("mediaSourceId"), *mediaSourceId});
    return build(QStringLiteral("/Videos/") + seg(itemId) + QStringLiteral("/Trickplay/") + n(tileWidth)
                     + QLatin1Char('/') + n(tileIndex) + QStringLiteral(".jpg"),
                 q);
}

EmbyTrickplayApi::EmbyTrickplayApi(HttpClient& http, std::function<QString()> baseUrl, TokenProvider token)
    : http_(http)
    , baseUrl_(std::move(baseUrl))
    , token_(std::move(token))
{
}

QCoro::Task<std::optional<TrickplayThumbnailSet>> EmbyTrickplayApi::getThumbnailSet(QString itemId,
                                                                                     std::optional<QString> mediaSourceId)
{
    QueryPairs q{{QStringLiteral("Width"), QStringLiteral("320")}};
    if (mediaSourceId && !mediaSourceId->isEmpty())
        q.append({QStringLiteral("MediaSourceId"), *mediaSourceId});
    std::optional<HttpResponse> r;
    try {
        r = co_await http_.get(QStringLiteral("/Items/") + seg(itemId) + QStringLiteral("/ThumbnailSet"), q);
    } catch (const HttpClientException& e) {
        if (e.status() != 404)
            throw;
    }
    if (!r || r->data.is_null())
        co_return std::nullopt;
    co_return TrickplayThumbnailSet::fromJson(r->data);
}

QString EmbyTrickplayApi::getFrameImageUrl(const QString& itemId, const QString& imageTag,
                                           const std::optional<QString>& mediaSourceId, std::int64_t positionTicks,
                                           int maxWidth)
{
    QueryPairs q{{QStringLiteral("maxWidth"), n(maxWidth)},
                 {QStringLiteral("tag"), imageTag},
                 {QStringLiteral("PositionTicks"), n(positionTicks)}};
    if (mediaSourceId && !mediaSourceId->isEmpty())
        q.append({QStringLiteral("MediaSourceId"), *mediaSourceId});
    q.append({QStringLiteral("quality"), QStringLiteral("90")});
    return buildImageAddress(baseUrl_(), QStringLiteral("/Items/") + seg(itemId) + QStringLiteral("/Images/Thumbnail"),
                             q, token_ ? token_() : std::nullopt);
}

} // namespace orvane
