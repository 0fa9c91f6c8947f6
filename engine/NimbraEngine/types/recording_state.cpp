#include "types/recording_state.h"

namespace nimbra {

RecordingFailure RecordingFailure::unsupportedRoute(VideoRoute route)
{
    RecordingFailure f(Case::unsupportedRoute, "recording is not supported on route " + std::string(toString(route)));
    f.route_ = route;
    return f;
}

RecordingFailure RecordingFailure::alreadyRecording(std::string url)
{
    RecordingFailure f(Case::alreadyRecording, "already recording to " + url);
    f.text_ = std::move(url);
    return f;
}

RecordingFailure RecordingFailure::cannotCreateFile(std::string message)
{
    RecordingFailure f(Case::cannotCreateFile, "cannot create the recording file: " + message);
    f.text_ = std::move(message);
    return f;
}

RecordingFailure RecordingFailure::diskFull(int64_t bytesWritten)
{
    RecordingFailure f(Case::diskFull, "disk full after " + std::to_string(bytesWritten) + " bytes");
    f.bytesWritten_ = bytesWritten;
    return f;
}

RecordingFailure RecordingFailure::writeFailed(std::string message)
{
    RecordingFailure f(Case::writeFailed, "recording write failed: " + message);
    f.text_ = std::move(message);
    return f;
}

RecordingFailure RecordingFailure::writeTooSlow(int64_t bytesWritten, int64_t droppedBytes)
{
    RecordingFailure f(Case::writeTooSlow,
        "recording writes too slow: written=" + std::to_string(bytesWritten)
            + " dropped=" + std::to_string(droppedBytes));
    f.bytesWritten_ = bytesWritten;
    f.droppedBytes_ = droppedBytes;
    return f;
}

RecordingFailure RecordingFailure::notLive()
{
    return RecordingFailure(Case::notLive, "the source is not live");
}

RecordingFailure RecordingFailure::noStreamsToCopy()
{
    return RecordingFailure(Case::noStreamsToCopy, "no streams to record");
}

} // namespace nimbra
