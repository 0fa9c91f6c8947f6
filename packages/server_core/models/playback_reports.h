#pragma once
// The playback report records sent to the server's session endpoints.
#include <QString>
#include <cstdint>
#include <optional>

#include "orvane_net/json_fields.h"

namespace orvane {

enum class PlayMethod { directPlay, directStream, transcode };
QString playMethodText(PlayMethod method); // "DirectPlay", "DirectStream", "Transcode"

struct PlaybackStartReport {
    QString itemId;
    std::optional<QString> mediaSourceId;
    std::optional<QString> playSessionId;
    std::optional<int> audioStreamIndex;
    std::optional<int> subtitleStreamIndex;
    PlayMethod playMethod = PlayMethod::directPlay;
    bool canSeek = true;
    std::optional<std::int64_t> positionTicks;
    Json toJson() const;
};

struct PlaybackProgressReport {
    QString itemId;
    std::optional<QString> mediaSourceId;
    std::optional<QString> playSessionId;
    std::optional<int> audioStreamIndex;
    std::optional<int> subtitleStreamIndex;
    PlayMethod playMethod = PlayMethod::directPlay;
    bool canSeek = true;
    std::int64_t positionTicks = 0;
    bool isPaused = false;
    bool isMuted = false;
    std::optional<int> volumeLevel;
    Json toJson() const;
};

struct PlaybackStopReport {
    QString itemId;
    std::optional<QString> mediaSourceId;
    std::optional<QString> playSessionId;
    std::int64_t positionTicks = 0;
    std::optional<std::int64_t> runTimeTicks;
    Json toJson() const;
};

} // namespace orvane
