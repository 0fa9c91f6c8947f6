#include "types/playback_state.h"

namespace nimbra {

std::string_view toString(PlaybackState::Case value)
{
    switch (value) {
    case PlaybackState::Case::error:
        return "error";
    case PlaybackState::Case::idle:
        return "idle";
    case PlaybackState::Case::loading:
        return "loading";
    case PlaybackState::Case::playing:
        return "playing";
    case PlaybackState::Case::paused:
        return "paused";
    case PlaybackState::Case::seeking:
        return "seeking";
    case PlaybackState::Case::ended:
        return "ended";
    }
    return "unknown";
}

std::string PlaybackState::description() const
{
    if (value == Case::error)
        return "error(\"" + message + "\")";
    return std::string(toString(value));
}

std::string_view toString(PlaybackPhase::Case value)
{
    switch (value) {
    case PlaybackPhase::Case::stalled:
        return "stalled";
    case PlaybackPhase::Case::error:
        return "error";
    case PlaybackPhase::Case::idle:
        return "idle";
    case PlaybackPhase::Case::loading:
        return "loading";
    case PlaybackPhase::Case::playing:
        return "playing";
    case PlaybackPhase::Case::paused:
        return "paused";
    case PlaybackPhase::Case::seeking:
        return "seeking";
    case PlaybackPhase::Case::rebuffering:
        return "rebuffering";
    case PlaybackPhase::Case::ended:
        return "ended";
    }
    return "unknown";
}

std::string PlaybackPhase::description() const
{
    switch (value) {
    case Case::stalled:
        return std::string("stalled(reconnecting: ") + (reconnecting ? "true" : "false") + ")";
    case Case::error:
        return "error(\"" + message + "\")";
    default:
        return std::string(toString(value));
    }
}

} // namespace nimbra
