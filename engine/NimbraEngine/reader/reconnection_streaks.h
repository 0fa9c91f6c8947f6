#pragma once

#include "platform/engine_clock.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace nimbra {

// The streaks that decide when the network reader stops reconnecting, and how long it waits
// before the next attempt:
// - unproductive reconnects: connections that ended less than 512 KiB after the previous one;
// - rate-limit refusals: seven in a row, or for a live source refusals over a time budget;
// - credential refusals (401/403): three in a row for one revision of the request headers.
// Not thread-safe: the reader's read path owns it.
class ReconnectionStreaks {
public:
    using TimePoint = EngineClock::TimePoint;

    enum class Kind { credentialRefusal, rateLimited, unproductive };
    struct Verdict {
        Kind kind = Kind::unproductive;
        bool exhausted = false;
        // The streak after counting this end.
        int streak = 0;
    };

    explicit ReconnectionStreaks(bool isLive, double liveRefusalRetryBudgetSeconds = 60);

    // Counts a connection that ended with `status` (0: a stall) in the streak its status
    // belongs to. `fetched` is the reader's byte total so far; `headerRevision` the revision
    // of its request headers, when a header store supplies them.
    Verdict countEnd(int status, int64_t fetched, TimePoint now, std::optional<uint64_t> headerRevision);

    bool unproductiveExhausted(int status, int64_t fetched);
    bool rateLimitExhausted(TimePoint now);
    bool credentialRefusalsExhausted(std::optional<uint64_t> headerRevision);

    // Bytes arrived from the source: the unproductive and rate-limit streaks end (and, when
    // `credentialsToo`, the credential streak).
    void noteProgress(bool credentialsToo);
    // A fresh connection at a new offset: the unproductive streak starts over from `fetched`.
    void restart(int64_t fetched);

    int unproductiveReconnects() const { return _unproductiveReconnects; }
    int rateLimitStreak() const { return _rateLimitStreak; }
    int credentialRefusalStreak() const { return _credentialRefusalStreak; }

    // Seconds to wait before attempt `streak`: 1, 2, 4, 8 s (at least `retryAfter`, at most
    // 15 s); with no streak the server's Retry-After up to 15 s; a rate-limited live source
    // waits its Retry-After up to 5 s, else 1 s.
    static double backoffDelay(int streak, bool rateLimited, double retryAfter, bool isLive);
    static std::string_view describe(Kind kind);

private:
    const bool _isLive;
    const double _liveRefusalRetryBudgetSeconds;
    int _unproductiveReconnects = 0;
    int64_t _bytesAtLastReconnect = 0;
    int _rateLimitStreak = 0;
    int _credentialRefusalStreak = 0;
    std::optional<uint64_t> _credentialStreakRevision;
    std::optional<TimePoint> _rateLimitStreakStartedAt;
};

} // namespace nimbra
