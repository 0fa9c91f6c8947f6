#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "types/playback_enums.h"

namespace nimbra {

// Why a live recording could not start or had to stop. Thrown by the recording writer.
class RecordingFailure : public std::runtime_error {
public:
    enum class Case {
        unsupportedRoute,
        alreadyRecording,
        cannotCreateFile,
        diskFull,
        writeFailed,
        writeTooSlow,
        notLive,
        noStreamsToCopy
    };

    static RecordingFailure unsupportedRoute(VideoRoute route);
    static RecordingFailure alreadyRecording(std::string url);
    static RecordingFailure cannotCreateFile(std::string message);
    static RecordingFailure diskFull(int64_t bytesWritten);
    static RecordingFailure writeFailed(std::string message);
    static RecordingFailure writeTooSlow(int64_t bytesWritten, int64_t droppedBytes);
    static RecordingFailure notLive();
    static RecordingFailure noStreamsToCopy();

    Case kind() const { return kind_; }
    VideoRoute route() const { return route_; }
    const std::string& text() const { return text_; } // url or message
    int64_t bytesWritten() const { return bytesWritten_; }
    int64_t droppedBytes() const { return droppedBytes_; }

    bool operator==(const RecordingFailure& o) const
    {
        return kind_ == o.kind_ && route_ == o.route_ && text_ == o.text_ && bytesWritten_ == o.bytesWritten_
            && droppedBytes_ == o.droppedBytes_;
    }

private:
    RecordingFailure(Case kind, std::string description)
        : std::runtime_error(std::move(description))
        , kind_(kind)
    {
    }
    Case kind_;
    VideoRoute route_ = VideoRoute::none;
    std::string text_;
    int64_t bytesWritten_ = 0;
    int64_t droppedBytes_ = 0;
};

struct RecordingProgress {
    std::string url;
    std::chrono::system_clock::time_point startedAt;
    int64_t bytesWritten = 0;
    double durationSeconds = 0;
    bool operator==(const RecordingProgress&) const = default;
};

struct RecordingState {
    enum class Case { recording, ended, failed, idle };
    Case value = Case::idle;
    RecordingProgress progress;                                    // recording
    RecordingEndReason reason = RecordingEndReason::stoppedByHost; // ended
    std::optional<RecordingFailure> failure;                       // failed

    static RecordingState recording(RecordingProgress p) { return {Case::recording, std::move(p), {}, {}}; }
    static RecordingState ended(RecordingEndReason r) { return {Case::ended, {}, r, {}}; }
    static RecordingState failed(RecordingFailure f) { return {Case::failed, {}, {}, std::move(f)}; }
    static RecordingState idle() { return {}; }
    bool operator==(const RecordingState&) const = default;
};

} // namespace nimbra
