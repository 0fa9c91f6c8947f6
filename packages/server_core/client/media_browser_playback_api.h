#pragma once
// Playback information, stream addresses and playback reports over the Jellyfin and Emby API.
#include <functional>

#include "server_core/api/playback_api.h"
#include "server_core/network/http_client.h"
#include "server_core/client/media_browser_flavour.h"

namespace orvane {

class MediaBrowserPlaybackApi : public PlaybackApi {
public:
    // `baseUrl` is read on every call, so a changed server address is used at once.
    MediaBrowserPlaybackApi(MediaBrowserFlavour flavour, HttpClient& http, std::function<QString()> baseUrl);

    QCoro::Task<Json> getPlaybackInfo(QString itemId, Json request, std::optional<QString> userId = {},
                                      std::optional<std::int64_t> startTimeTicks = {},
                                      bool waitForMediaProbe = false) override;
    QString getStreamUrl(const QString& itemId, const QString& mediaSourceId,
                         const std::optional<QString>& liveStreamId = {}) override;
    QCoro::Task<void> reportPlaybackStart(Json report) override;
    QCoro::Task<void> reportPlaybackProgress(Json report) override;
    QCoro::Task<void> reportPlaybackStopped(Json report) override;
    QCoro::Task<void> stopActiveEncodings(QString deviceId, std::optional<QString> playSessionId = {}) override;
    QCoro::Task<void> closeLiveStream(QString liveStreamId) override;

private:
    QCoro::Task<HttpResponse> postInfo(const QString& path, const QueryPairs& query, const Json& body, bool longWait);

    MediaBrowserFlavour flavour_;
    HttpClient& http_;
    std::function<QString()> baseUrl_;
};

} // namespace orvane
