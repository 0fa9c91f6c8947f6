#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nimbra {

// One step in the life of a seek, for the seek log and the host.
struct SeekEvent {
    enum class Origin { programmatic, nativeScrub, deferred };
    enum class Rejection { noActiveSession, liveWithoutDVR, sourceNotSeekable };

    struct Outcome {
        enum class Case { landed, rejected, began, stalled, superseded };
        Case value = Case::began;
        double renderedTime = 0;                       // landed only
        Rejection reason = Rejection::noActiveSession; // rejected only

        static Outcome landed(double renderedTime) { return {Case::landed, renderedTime, {}}; }
        static Outcome rejected(Rejection r) { return {Case::rejected, 0, r}; }
        static Outcome began() { return {Case::began, 0, {}}; }
        static Outcome stalled() { return {Case::stalled, 0, {}}; }
        static Outcome superseded() { return {Case::superseded, 0, {}}; }

        // "began", "stalled", "superseded", "landed rendered=12.35" or "rejected(liveWithoutDVR)".
        std::string description() const;
        bool operator==(const Outcome& o) const;
    };

    uint64_t id = 0;
    Origin origin = Origin::programmatic;
    Outcome outcome;
    double target = 0;

    // "seek#<id> <origin> <outcome> target=<seconds, two decimals>".
    std::string description() const;
    bool operator==(const SeekEvent&) const = default;
};

std::string_view toString(SeekEvent::Origin value);
std::string_view toString(SeekEvent::Rejection value);

} // namespace nimbra
