#include "server_core/client/media_browser_playback_api.h"

#include <stdexcept>

#include "orvane_net/server_url.h"
#include "server_core/client/media_browser_items_api.h"
#include <nlohmann/json.hpp>

namespace orvane {
namespace {

const Json* pick(const Json& map, const char* pascal, const char* camel)
{
    if (map.contains(pascal) && !map[pascal].is_null())
        return &map[pascal];
    if (map.contains(camel) && !map[camel].is_null())
        return &map[camel];
    return nullptr;
}

} // namespace

MediaBrowserPlaybackApi::MediaBrowserPlaybackApi(MediaBrowserFlavour flavour, HttpClient& http, std::function<QString()> baseUrl)
    : flavour_(flavour)
    , http_(http)
    , baseUrl_(std::move(baseUrl))
{
}

QCoro::Task<HttpResponse> MediaBrowserPlaybackApi::postInfo(const QString& path, const QueryPairs& query,
                                                            const Json& body, bool longWait)
{
    HttpRequestOptions o;
    o.method = "POST";
    o.path = path;
    o.query = query;
    o.setJsonBody(body);
    if (longWait && !flavour_.isEmby())
        o.receiveTimeout = std::chrono::seconds(180);
    co_return co_await http_.fetch(std::move(o));
}

QCoro::Task<Json> MediaBrowserPlaybackApi::getPlaybackInfo(QString itemId, Json request, std::optional<QString> userId,
                                                           std::optional<std::int64_t> startTimeTicks,
                                                           bool waitForMediaProbe)
{
    Json body = Json::object();
    if (userId)
        body["UserId"] = userId->toStdString();
    if (request.is_object())
        for (const auto& [key, value] : request.items())
            body[key] = value;

    QueryPairs query;
    if (userId)
        query.append({QStringLiteral("userId"), *userId});
    if (startTimeTicks)
        query.append({QStringLiteral("startTimeTicks"), QString::number(*startTimeTicks)});
    const std::pair<const char*, const char*> keys[] = {{"AudioStreamIndex", "audioStreamIndex"},
                                                        {"SubtitleStreamIndex", "subtitleStreamIndex"},
                                                        {"MediaSourceId", "mediaSourceId"},
                                                        {"MaxStreamingBitrate", "maxStreamingBitrate"}};
    const Json source = request.is_object() ? request : Json::object();
    for (const auto& [pascal, camel] : keys)
        if (const Json* v = pick(source, pascal, camel))
            query.append({QString::fromLatin1(camel), jsonValueText(*v)});

    const QString path = QStringLiteral("/Items/") + pathSegment(itemId) + QStringLiteral("/PlaybackInfo");
    std::optional<HttpResponse> answer;
    int stage = 1;
    std::optional<HttpClientException> last;
    try {
        answer = co_await postInfo(path, query, body, waitForMediaProbe);
    } catch (const HttpClientException& e) {
        const auto s = e.status();
        if (!s || (*s != 400 && *s != 422 && *s != 500))
            throw;
        stage = 2;
    }
    if (!answer && stage == 2) {
        Json withoutProfile = body;
        withoutProfile.erase("DeviceProfile");
        try {
            answer = co_await postInfo(path, query, withoutProfile, waitForMediaProbe);
        } catch (const HttpClientException&) {
            stage = 3;
        }
    }
    if (!answer && stage == 3) {
        Json minimal = Json::object();
        if (userId)
            minimal["UserId"] = userId->toStdString();
        minimal["AutoOpenLiveStream"] = true;
        try {
            answer = co_await postInfo(path, query, minimal, waitForMediaProbe);
        } catch (const HttpClientException& e) {
            last = e;
        }
    }
    if (!answer) {
        const auto& response = last->response();
        const QString status = response ? QString::number(response->status) : QStringLiteral("null");
        const QString text = response ? QString::fromUtf8(response->rawBody) : QStringLiteral("null");
        throw std::runtime_error(QStringLiteral("PlaybackInfo failed for item %1: HTTP %2 %3")
                                     .arg(itemId, status, text)
                                     .toStdString());
    }
    co_return requireJsonObject(answer->data, "PlaybackInfo");
}

QString MediaBrowserPlaybackApi::getStreamUrl(const QString& itemId, const QString& mediaSourceId,
                                              const std::optional<QString>& liveStreamId)
{
    QueryPairs params{{QStringLiteral("MediaSourceId"), mediaSourceId}};
    if (liveStreamId)
        params.append({QStringLiteral("LiveStreamId"), *liveStreamId});
    params.append({QStringLiteral("Static"), QStringLiteral("true")});
    QStringList parts;
    for (const auto& [k, v] : params)
        parts << queryEncode(k) + QLatin1Char('=') + queryEncode(v);
    return baseUrl_() + QStringLiteral("/Videos/") + pathSegment(itemId) + QStringLiteral("/stream?")
        + parts.join(QLatin1Char('&'));
}

QCoro::Task<void> MediaBrowserPlaybackApi::reportPlaybackStart(Json report)
{
    co_await http_.post(QStringLiteral("/Sessions/Playing"), {}, report);
}

QCoro::Task<void> MediaBrowserPlaybackApi::reportPlaybackProgress(Json report)
{
    co_await http_.post(QStringLiteral("/Sessions/Playing/Progress"), {}, report);
}

QCoro::Task<void> MediaBrowserPlaybackApi::reportPlaybackStopped(Json report)
{
    co_await http_.post(QStringLiteral("/Sessions/Playing/Stopped"), {}, report);
}

QCoro::Task<void> MediaBrowserPlaybackApi::stopActiveEncodings(QString deviceId, std::optional<QString> playSessionId)
{
    const bool hasSession = playSessionId && !playSessionId->isEmpty();
    // Jellyfin refuses the request unless it names both the device and the play session.
    if (!flavour_.isEmby() && (!hasSession || deviceId.isEmpty()))
        throw std::invalid_argument("Stopping active encodings needs both a device id and a play session id");
    QueryPairs q{{QStringLiteral("deviceId"), deviceId}};
    if (hasSession)
        q.append({QStringLiteral("playSessionId"), *playSessionId});
    co_await http_.del(QStringLiteral("/Videos/ActiveEncodings"), q);
}

QCoro::Task<void> MediaBrowserPlaybackApi::closeLiveStream(QString liveStreamId)
{
    const QueryPairs query{{QStringLiteral("LiveStreamId"), liveStreamId}};
    co_await http_.post(QStringLiteral("/LiveStreams/Close"), query);
}

} // namespace orvane
