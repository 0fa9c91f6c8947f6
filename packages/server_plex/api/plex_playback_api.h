#pragma once
// PlexPlaybackApi: playback information from the universal transcoder's decisions, DVR tuning,
// and start, progress and stop reports through the timeline and scrobble endpoints.
#include <QString>
#include <functional>
#include <map>

#include "server_core/api/playback_api.h"
#include "server_core/network/http_client.h"

namespace orvane {

// The query text of an ordered map: keys and values encoded as URI components (a space as
// "%20"), pairs joined with "&".
QString plexQueryText(const QueryPairs& query);
// A new play-session identifier: 32 lowercase hexadecimal digits from a secure random source.
QString plexNewSession();

class PlexPlaybackApi : public PlaybackApi {
public:
    PlexPlaybackApi(HttpClient& http, QueryPairs identity, std::function<QString()> freeGuideBase);

    QCoro::Task<Json> getPlaybackInfo(QString itemId, Json request, std::optional<QString> userId = {},
                                      std::optional<std::int64_t> startTimeTicks = {},
                                      bool waitForMediaProbe = false) override;
    // Throws UnsupportedOperationError: the address comes with the playback information.
    QString getStreamUrl(const QString& itemId, const QString& mediaSourceId,
                         const std::optional<QString>& liveStreamId = {}) override;
    QCoro::Task<void> reportPlaybackStart(Json report) override;
    QCoro::Task<void> reportPlaybackProgress(Json report) override;
    QCoro::Task<void> reportPlaybackStopped(Json report) override;
    QCoro::Task<void> stopActiveEncodings(QString deviceId, std::optional<QString> playSessionId = {}) override;
    // Plex live streams end with their transcoder session: nothing to close.
    QCoro::Task<void> closeLiveStream(QString liveStreamId) override;

    struct LiveSession {
        QString key;
        Json ratingKey;
    };
    struct PartSession {
        QString key;
        std::int64_t offset = 0;
        std::int64_t total = 0;
    };
    const std::map<QString, LiveSession>& liveSessions() const { return live_; }
    const std::map<QString, PartSession>& partSessions() const { return parts_; }

private:
    struct Decision {
        bool directPlay = false;
        std::optional<QString> reasons;
    };
    QCoro::Task<Decision> decide(QString base, QueryPairs query, QString itemId);
    QCoro::Task<Json> livePlaybackInfo(QString itemId, QString source, QString channel, Json request);
    QCoro::Task<void> timeline(Json report, QString state);
    QCoro::Task<void> get(QString path, QueryPairs query);

    HttpClient& http_;
    QueryPairs identity_;
    std::function<QString()> freeGuideBase_;
    std::map<QString, LiveSession> live_;
    std::map<QString, PartSession> parts_;
};

} // namespace orvane
