#pragma once

#include "platform/engine_clock.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace nimbra {

// The live DVR retention state a live session shares between its segment cache and its
// segment provider: how many seconds the playlist should list and how many bytes of
// segments may be kept, valid until a time on the engine clock. The recomputation from the
// DVR limits and the volume's free space belongs to the live DVR owner, which stores its
// result here.
class LiveDVRRetentionPolicy {
public:
    struct Snapshot {
        std::optional<double> windowSeconds;
        int64_t retentionBytes = 0;
        bool operator==(const Snapshot&) const = default;
    };

    explicit LiveDVRRetentionPolicy(std::shared_ptr<EngineClock> clock = EngineClock::shared())
        : _clock(clock ? std::move(clock) : EngineClock::shared())
    {
    }

    // None until a snapshot was stored; the stored one while it is valid; once its validity
    // has passed, one without window seconds and with 0 bytes.
    std::optional<Snapshot> snapshot() const
    {
        const auto now = _clock->now();
        std::lock_guard lock(_mutex);
        if (!_value)
            return std::nullopt;
        if (now <= _validUntil)
            return _value;
        return Snapshot{};
    }

    void store(Snapshot value, EngineClock::TimePoint validUntil)
    {
        std::lock_guard lock(_mutex);
        _value = value;
        _validUntil = validUntil;
    }

    bool hasValue() const
    {
        std::lock_guard lock(_mutex);
        return _value.has_value();
    }

private:
    std::shared_ptr<EngineClock> _clock;
    mutable std::mutex _mutex;
    std::optional<Snapshot> _value;
    EngineClock::TimePoint _validUntil{};
};

} // namespace nimbra
