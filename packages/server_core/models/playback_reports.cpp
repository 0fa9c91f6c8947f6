#include "packages/server_core/models/playback_reports.h"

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
    Json j = Json::object();
    j["ItemId"] = itemId.toStdString();
    put(j, "MediaSourceId", mediaSourceId);
    put(j, "PlaySessionId", playSessionId);
    put(j, "AudioStreamIndex", audioStreamIndex);
    put(j, "SubtitleStreamIndex", subtitleStreamIndex);
    j["PlayMethod"] = playMethodText(playMethod).toStdString();
    put(j, "PositionTicks", positionTicks);
    return j;
}

Json PlaybackProgressReport::toJson() const
{
    Json j = Json::object();
    j["ItemId"] = itemId.toStdString();
    put(j, "MediaSourceId", mediaSourceId);
    put(j, "PlaySessionId", playSessionId);
    put(j, "AudioStreamIndex", audioStreamIndex);
    put(j, "SubtitleStreamIndex", subtitleStreamIndex);
    j["PositionTicks"] = positionTicks;
    j["IsPaused"] = isPaused;
    j["IsMuted"] = isMuted;
    put(j, "VolumeLevel", volumeLevel);
    return j;
}

Json PlaybackStopReport::toJson() const
{
    Json j = Json::object();
    j["ItemId"] = itemId.toStdString();
    put(j, "MediaSourceId", mediaSourceId);
    put(j, "PlaySessionId", playSessionId);
    j["PositionTicks"] = positionTicks;
    put(j, "RunTimeTicks", runTimeTicks);
    return j;
}

} // namespace orvane
