#pragma once

#include "platform/engine_clock.h"
#include "source/persistent_transfer.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace nimbra {

// What a network reader knows of its current held connection: its generation (bytes of an
// older one are stale), how it was asked for, what it delivered and how it ended. Not
// thread-safe: the reader guards it with its window lock.
struct HeldConnectionBooks {
    int64_t generation = 0;
    std::shared_ptr<PersistentTransfer> transfer; // the running connection, none once taken
    int64_t requestedOffset = 0;
    std::optional<int64_t> rangeEnd; // the last byte asked for, none when open-ended
    EngineClock::TimePoint startedAt{};
    EngineClock::TimePoint lastDeliveryAt{};
    bool firstDataSeen = false;

    // Its answer and its end.
    int status = 0;
    std::optional<int> urlFailureCode;
    uint64_t headerRevision = 0;
    double retryAfter = 0;
    bool ended = false;
    bool endedByBackpressure = false; // the reader ended it: the window was full
    bool endedAtRangeEnd = false;     // the window frontier reached rangeEnd
    // Its ranged request (from an offset past 0) was answered with the whole body: asking again
    // for the same range cannot succeed.
    bool rangeIgnored = false;
    int64_t postEndDeliveryBytes = 0; // delivered after a backpressure end
    bool postEndOvershootLogged = false;

    // The start line's rate limit.
    std::optional<double> startLogLastEmitAt;
    int startLogSuppressed = 0;

    // A new connection: its end flags and post-end counters start over.
    void startOver()
    {
        ended = false;
        endedByBackpressure = false;
        endedAtRangeEnd = false;
        rangeIgnored = false;
        postEndOvershootLogged = false;
        postEndDeliveryBytes = 0;
    }
};

} // namespace nimbra
