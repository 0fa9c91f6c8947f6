#pragma once
// The playback-information request body and the detail screens' playback-information fetch.
#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "orvane_net/json_fields.h"
#include <nlohmann/json.hpp>

namespace orvane {

enum class PlaybackErrorCode { noCompatibleStream, notAllowed, rateLimitExceeded, unknown };

// One media source of a playback-information answer.
struct PlaybackMediaSource {
    Json raw;
    std::vector<Json> mediaStreams() const { return jsonMaps(raw, "MediaStreams"); }
    // No media streams, neither direct play nor direct stream, and no live-stream id.
    bool isUnprobedPlaceholder() const;
};

struct PlaybackInfoResult {
    std::vector<PlaybackMediaSource> mediaSources;
    std::optional<QString> playSessionId;
    std::optional<PlaybackErrorCode> errorCode;
    static PlaybackInfoResult fromJson(const Json& answer);
};

struct PlaybackInfoRequest {
    QString itemId; // not in the body
    std::optional<QString> mediaSourceId;
    std::optional<std::int64_t> startTimeTicks;
    std::optional<std::int64_t> audioStreamIndex;
    std::optional<std::int64_t> subtitleStreamIndex;
    std::optional<std::int64_t> maxStreamingBitrate;
    std::optional<Json> deviceProfile;
    bool enableDirectPlay = true;
    bool enableDirectStream = true;
    bool enableTranscoding = true;
    bool autoOpenLiveStream = true;

    // The body in its fixed key order; absent optional fields leave no key.
    Json toJson() const;
};

// What fetchDetailPlaybackInfo needs of the active server client and the player.
struct DetailPlaybackInfoSource {
    // PlaybackApi.getPlaybackInfo: (item id, body, user id) -> answer map; failures raise.
    std::function<QCoro::Task<Json>(QString, Json, QString)> getPlaybackInfo;
    QString userId;
    // The current player backend's device profile; none without a backend.
    std::optional<Json> deviceProfile;
};

QCoro::Task<PlaybackInfoResult> fetchDetailPlaybackInfo(DetailPlaybackInfoSource source,
                                                        std::optional<std::int64_t> selectedAudioIndex,
                                                        bool hasMultipleSources, QString itemId,
                                                        std::optional<QString> mediaSourceId,
                                                        std::optional<std::int64_t> selectedSubtitleIndex);

} // namespace orvane
