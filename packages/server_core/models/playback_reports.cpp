#include "server_core/models/playback_reports.h"
#include <nlohmann/json.hpp>

namespace orvane {
namespace {
template <typename T>
void put(Json& j, const char* key, const std::optional<T>& v)
{
    if (v)
        j[key] = *v;
}
void put(Json& j, const char* key, const std::optional<QString>& v)
{
    if (v)
        j[key] = v->toStdString();
}

// The keys every report starts with: the item, then its source and session when known.
Json reportHead(const QString& itemId, const std::optional<QString>& mediaSourceId,
                const std::optional<QString>& playSessionId)
{
    Json j = Json::object();
    j["ItemId"] = itemId.toStdString();
    put(j, "MediaSourceId", mediaSourceId);
    put(j, "PlaySessionId", playSessionId);
    return j;
}

void putStreams(Json& j, const std::optional<int>& audioStreamIndex, const std::optional<int>& subtitleStreamIndex)
{
    put(j, "AudioStreamIndex", audioStreamIndex);
    put(j, "SubtitleStreamIndex", subtitleStreamIndex);
}
} // namespace

QString playMethodText(PlayMethod method)
{
    switch (method) {
    case PlayMethod::directPlay: return QStringLiteral("DirectPlay");
    case PlayMethod::directStream: return QStringLiteral("DirectStream");
    case PlayMethod::transcode: return QStringLiteral("Transcode");
    }
    return {};
}

Json PlaybackStartReport::toJson() const
{
    Json j = reportHead(itemId, mediaSourceId, playSessionId);
    putStreams(j, audioStreamIndex, subtitleStreamIndex);
    j["PlayMethod"] = playMethodText(playMethod).toStdString();
    j["CanSeek"] = canSeek;
    put(j, "PositionTicks", positionTicks);
    return j;
}

Json PlaybackProgressReport::toJson() const
{
    Json j = reportHead(itemId, mediaSourceId, playSessionId);
    putStreams(j, audioStreamIndex, subtitleStreamIndex);
    j["PlayMethod"] = playMethodText(playMethod).toStdString();
    j["CanSeek"] = canSeek;
    j["PositionTicks"] = positionTicks;
    j["IsPaused"] = isPaused;
    j["IsMuted"] = isMuted;
    put(j, "VolumeLevel", volumeLevel);
    return j;
}

Json PlaybackStopReport::toJson() const
{
    Json j = reportHead(itemId, mediaSourceId, playSessionId);
    j["PositionTicks"] = positionTicks;
    put(j, "RunTimeTicks", runTimeTicks);
    return j;
}

} // namespace orvane
