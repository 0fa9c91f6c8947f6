#include "app/util/playback_info_request.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace orvane {

bool PlaybackMediaSource::isUnprobedPlaceholder() const
{
    if (!mediaStreams().empty())
        return false;
    if (jsonFlag(raw, "SupportsDirectPlay") || jsonFlag(raw, "SupportsDirectStream"))
        return false;
    const auto live = jsonTextForm(raw, "LiveStreamId");
    return !live || live->isEmpty();
}

PlaybackInfoResult PlaybackInfoResult::fromJson(const Json& answer)
{
    PlaybackInfoResult result;
    for (const auto& source : jsonMaps(answer, "MediaSources"))
        result.mediaSources.push_back({source});
    result.playSessionId = jsonText(answer, "PlaySessionId");
    if (const auto code = jsonText(answer, "ErrorCode")) {
        if (*code == QLatin1String("NoCompatibleStream"))
            result.errorCode = PlaybackErrorCode::noCompatibleStream;
        else if (*code == QLatin1String("NotAllowed"))
            result.errorCode = PlaybackErrorCode::notAllowed;
        else if (*code == QLatin1String("RateLimitExceeded"))
            result.errorCode = PlaybackErrorCode::rateLimitExceeded;
        else
            result.errorCode = PlaybackErrorCode::unknown;
    }
    return result;
}

Json PlaybackInfoRequest::toJson() const
{
    Json body = Json::object();
    if (mediaSourceId)
        body["MediaSourceId"] = mediaSourceId->toStdString();
    if (startTimeTicks)
        body["StartTimeTicks"] = *startTimeTicks;
    if (audioStreamIndex)
        body["AudioStreamIndex"] = *audioStreamIndex;
    if (subtitleStreamIndex)
        body["SubtitleStreamIndex"] = *subtitleStreamIndex;
    if (maxStreamingBitrate)
        body["MaxStreamingBitrate"] = *maxStreamingBitrate;
    if (deviceProfile)
        body["DeviceProfile"] = *deviceProfile;
    body["EnableDirectPlay"] = enableDirectPlay;
    body["EnableDirectStream"] = enableDirectStream;
    body["EnableTranscoding"] = enableTranscoding;
    body["AllowVideoStreamCopy"] = true;
    body["AllowAudioStreamCopy"] = true;
    body["AutoOpenLiveStream"] = autoOpenLiveStream;
    return body;
}

QCoro::Task<PlaybackInfoResult> fetchDetailPlaybackInfo(DetailPlaybackInfoSource source,
                                                        std::optional<std::int64_t> selectedAudioIndex,
                                                        bool hasMultipleSources, QString itemId,
                                                        std::optional<QString> mediaSourceId,
                                                        std::optional<std::int64_t> selectedSubtitleIndex)
{
    const Json profile = source.deviceProfile.value_or(Json::object());
    std::optional<std::int64_t> bitrate;
    if (const auto max = jsonNumber(profile, "MaxStreamingBitrate"); max && std::isfinite(*max))
        bitrate = static_cast<std::int64_t>(std::trunc(*max));

    auto fetch = [&](std::optional<QString> sourceId) -> QCoro::Task<PlaybackInfoResult> {
        PlaybackInfoRequest request;
        request.itemId = itemId;
        request.mediaSourceId = sourceId;
        request.audioStreamIndex = selectedAudioIndex;
        request.subtitleStreamIndex = selectedSubtitleIndex;
        request.maxStreamingBitrate = bitrate;
        request.deviceProfile = profile;
        request.autoOpenLiveStream = true;
        const Json answer = co_await source.getPlaybackInfo(itemId, request.toJson(), source.userId);
        co_return PlaybackInfoResult::fromJson(answer);
    };

    const PlaybackInfoResult first = co_await fetch(mediaSourceId);
    if (!mediaSourceId || hasMultipleSources)
        co_return first;
    for (const auto& s : first.mediaSources)
        if (!s.isUnprobedPlaceholder())
            co_return first;

    std::optional<PlaybackInfoResult> second;
    try {
        second = co_await fetch(std::nullopt);
    } catch (...) {
        co_return first;
    }
    PlaybackInfoResult kept;
    for (const auto& s : second->mediaSources)
        if (!s.mediaStreams().empty())
            kept.mediaSources.push_back(s);
    if (kept.mediaSources.empty())
        co_return first;
    kept.playSessionId = second->playSessionId;
    kept.errorCode = second->errorCode;
    co_return kept;
}

} // namespace orvane
