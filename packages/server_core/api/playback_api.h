#pragma once
#include <QCoroTask>
#include <QString>
#include <cstdint>
#include <optional>

#include "orvane_net/json_fields.h"

namespace orvane {

class PlaybackApi {
public:
    virtual ~PlaybackApi() = default;
    virtual QCoro::Task<Json> getPlaybackInfo(QString itemId, Json request, std::optional<QString> userId = {},
                                              std::optional<std::int64_t> startTimeTicks = {},
                                              bool waitForMediaProbe = false) = 0;
    virtual QString getStreamUrl(const QString& itemId, const QString& mediaSourceId,
                                 const std::optional<QString>& liveStreamId = {}) = 0;
    virtual QCoro::Task<void> reportPlaybackStart(Json report) = 0;
    virtual QCoro::Task<void> reportPlaybackProgress(Json report) = 0;
    virtual QCoro::Task<void> reportPlaybackStopped(Json report) = 0;
    virtual QCoro::Task<void> stopActiveEncodings(QString deviceId, std::optional<QString> playSessionId = {}) = 0;
    virtual QCoro::Task<void> closeLiveStream(QString liveStreamId) = 0;
};

} // namespace orvane
