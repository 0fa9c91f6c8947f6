#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "types/playback_error.h"

namespace nimbra {

struct ClockHoldRelease {
    enum class Case { ready, timedOut, cancelled };
    Case value = Case::cancelled;
    double waitedSeconds = 0; // ready, timedOut
    bool operator==(const ClockHoldRelease&) const = default;
};

struct ClockHoldEvent {
    enum class Case { released, began };
    Case value = Case::began;
    ClockHoldRelease release; // released
    bool operator==(const ClockHoldEvent&) const = default;
};

struct SystemCaptionRequest {
    std::optional<std::string> language;
    bool operator==(const SystemCaptionRequest&) const = default;
};

struct SoftwarePathEscalationEvent {
    PlaybackErrorInfo absorbedFailure;
    double positionSeconds = 0;
    bool duringStartup = false;
    bool operator==(const SoftwarePathEscalationEvent&) const = default;
};

// An optional double set and read under a lock.
class AtomicOptionalDouble {
public:
    void set(std::optional<double> v)
    {
        std::lock_guard lock(mutex_);
        value_ = v;
    }
    std::optional<double> get() const
    {
        std::lock_guard lock(mutex_);
        return value_;
    }

private:
    mutable std::mutex mutex_;
    std::optional<double> value_;
};

} // namespace nimbra
