#pragma once

#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace nimbra {

// How far a subtitle channel's cues are resolved, as one log statement.
struct SubtitleResolutionStatement {
    struct Fence {
        uint64_t loadGeneration = 0;
        uint64_t seekGeneration = 0;
        bool operator==(const Fence&) const = default;
    };
    enum class Frontier { prefetch, eof, pump };
    struct Retention {
        double from = 0;
        std::optional<double> through;
        bool operator==(const Retention&) const = default;
    };
    enum class Reason { reconstruction, tick, eof, frontier, coverage };

    uint64_t loadGeneration = 0;
    uint64_t seekGeneration = 0;
    int streamIndex = -1;
    double coveredFrom = 0;
    std::optional<double> retainedFrom;
    std::optional<double> resolvedThrough;
    Frontier via = Frontier::pump;
    std::optional<double> decodedThrough;
    Reason reason = Reason::tick;

    // False for a non-finite time, a pump frontier or no resolved-through; otherwise whether
    // coveredFrom <= time <= resolvedThrough (a finite resolvedThrough).
    bool covers(double time) const;
    // The forward prefetch's last packet time when its run is current for these generations.
    static std::optional<double> lastFrontier(uint64_t loadGeneration, uint64_t seekGeneration);
    // "[NimbraEngine] #250 subtitle-resolution loadGen=... seekGen=... stream=... coveredFrom=...
    // retainedFrom=... resolvedThrough=... via=... decodedThrough=... reason=..." (times "%.2f",
    // absent ones "none").
    std::string render() const;
};

std::string_view toString(SubtitleResolutionStatement::Frontier value);
std::string_view toString(SubtitleResolutionStatement::Reason value);

// The process-wide state of the subtitle forward prefetch, behind one lock.
struct SubtitlePrefetchTelemetry {
    struct Snapshot {
        int64_t generation = 0;
        SubtitleResolutionStatement::Fence fence;
        bool running = false;
        bool parked = false;
        double lastPacketSeconds = std::numeric_limits<double>::quiet_NaN();
        int64_t harvested = 0;
        int64_t timeBaseFallbacks = 0;
        bool linkYield = false;
        double linkYieldSeconds = 0;
        int64_t linkValveGrants = 0;
        std::optional<std::string> exit; // how the last run ended
    };

    // Runs `body` with the snapshot while holding the lock; never call out from it.
    template <class F> static auto withLock(F&& body)
    {
        std::lock_guard l(lock());
        return body(state());
    }
    static Snapshot copy()
    {
        return withLock([](Snapshot& s) { return s; });
    }
    // "prefetch=off " when no prefetch has run; otherwise the run's state, each part ending with
    // a blank.
    static std::string describe(const Snapshot& snapshot, double sourceTime);

private:
    static std::mutex& lock();
    static Snapshot& state();
};

// What the subtitle drain delivered on one channel, as one log statement.
struct SubtitleDeliveryStatement {
    enum class Outcome { noDecoder, empty, undecodable, held, duplicate, trimOnly, published, harvestHole };

    // Admission of events per seek generation.
    struct EventBudget {
        int limit = 0;
        std::optional<uint64_t> generation;
        int spent = 0;
        bool admit(uint64_t seekGeneration);
    };

    uint64_t loadGeneration = 0;
    uint64_t seekGeneration = 0;
    int streamIndex = -1;
    double playhead = 0;
    int packetsDecoded = 0;
    int events = 0;
    int cues = 0;
    int admitted = 0;
    int published = 0;
    bool held = false;
    int recon = 0;
    std::optional<double> gapAt;
    std::optional<double> endsWith;
    int landingWithheld = 0;
    bool noDecoder = false;
    bool holeHoldActive = false;

    Outcome outcome() const;
    // "[NimbraEngine] #357 subtitle-delivery loadGen=... seekGen=... stream=... playhead=...
    // packets=... events=... cues=... admitted=... published=... held=... recon=... outcome=...
    // gapAt=... endsWith=... landingWithheld=...".
    std::string render() const;
};

std::string_view toString(SubtitleDeliveryStatement::Outcome value);

} // namespace nimbra
