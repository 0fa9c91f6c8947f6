#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/published.h"
#include "platform/serial_queue.h"
#include "types/session_cache_status.h"

namespace nimbra {

// What the live telemetry sampler reads at each tick.
struct LiveTelemetry {
    std::optional<double> rssMb;
    std::optional<int64_t> demuxerBytesFetched;
    std::optional<double> demuxerBitsPerSecond; // growth of demuxerBytesFetched since the previous tick
    std::optional<int64_t> readerWindowAheadBytes;
    std::optional<int64_t> cachedBytes;
    std::optional<int64_t> serverBytesSentLifetime;
    std::optional<int64_t> serverRequestCount;
    std::optional<int64_t> audioBridgeLiveBytes;
    std::optional<double> avSyncGapMs;
    std::optional<double> forwardBufferSeconds;
    bool operator==(const LiveTelemetry&) const = default;
};

// Scheduling classes, as log lines name them.
enum class QoSClass { unspecified, background, utility, standard, userInitiated, userInteractive };

// The engine's diagnostics object: created with the engine and kept for its life.
class EngineDiagnostics {
public:
    Published<std::optional<LiveTelemetry>> liveTelemetry{std::nullopt};
    Published<SessionCacheStatus> sessionCacheStatus{SessionCacheStatus::empty()};

    // The teardown: both back to their empty values.
    void reset()
    {
        liveTelemetry.set(std::nullopt);
        sessionCacheStatus.set(SessionCacheStatus::empty());
    }

    // "background", "utility", "default", "userInitiated", "userInteractive"; "unspecified" for
    // any other value.
    static std::string qosLabel(QoSClass qos);
    // Four characters, most significant byte first; bytes outside 0x20-0x7E print as ".".
    static std::string fourCC(uint32_t code);
};

// Samples the engine's readers periodically on a serial queue (its clock drives the period)
// and publishes the result as the diagnostics' live telemetry.
class LiveTelemetrySampler : public std::enable_shared_from_this<LiveTelemetrySampler> {
public:
    struct Readers {
        std::function<std::optional<double>()> residentMegabytes;
        std::function<std::optional<int64_t>()> demuxerBytesFetched;
        std::function<std::vector<int64_t>()> sourceReaderWindow; // empty: no window
        std::function<std::optional<int64_t>()> cachedSourceBytes;
        std::function<std::optional<int64_t>()> loopbackServerBytesSent;
        std::function<std::optional<int64_t>()> loopbackServerRequestCount;
        std::function<std::optional<int64_t>()> loopbackAudioBridgeLiveBytes;
        std::function<std::optional<double>()> loopbackAVSyncGapMs;
        std::function<std::optional<double>()> forwardBufferSeconds;
        std::function<void()> refreshSessionCacheStatus;
        // Told at each tick whether the forward buffer was healthy (present and at least
        // kHealthyForwardBufferSeconds): the frame extractor counts consecutive healthy ticks.
        std::function<void(bool healthy)> forwardBufferTick;
    };

    static constexpr double kHealthyForwardBufferSeconds = 3.0;

    static std::shared_ptr<LiveTelemetrySampler> create(std::shared_ptr<EngineDiagnostics> diagnostics, Readers readers,
        std::shared_ptr<SerialQueue> queue, EngineClock::Duration interval = std::chrono::seconds(1));
    ~LiveTelemetrySampler();

    void start();
    void stop();
    bool isRunning() const;
    // One tick now: reads, publishes and returns the telemetry.
    LiveTelemetry sampleOnce();

private:
    LiveTelemetrySampler(std::shared_ptr<EngineDiagnostics> diagnostics, Readers readers,
        std::shared_ptr<SerialQueue> queue, EngineClock::Duration interval);
    void scheduleNext();

    std::shared_ptr<EngineDiagnostics> diagnostics_;
    Readers readers_;
    std::shared_ptr<SerialQueue> queue_;
    EngineClock::Duration interval_;
    mutable std::mutex lock_;
    TimerHandle timer_;
    bool running_ = false;
    std::optional<int64_t> previousBytes_;
    double previousAt_ = 0;
};

// What the loaded FFmpeg libraries are.
struct FFmpegRuntimeCheck {
    // "libavcodec 59.37.100", with a note when the loaded major version differs from the one
    // the engine was built against.
    static std::string libavcodecSummary();
};

// Played media per track (video and audio), each track's entries kept ordered by time.
class PlayedMediaLedger {
public:
    struct Entry {
        int64_t bytes = 0;
        double seconds = 0;
        bool operator==(const Entry&) const = default;
    };

    void record(bool isAudio, int64_t bytes, double seconds);
    std::vector<Entry> track(bool isAudio) const;
    int64_t count() const;

private:
    mutable std::mutex lock_;
    std::vector<Entry> tracks_[2];
    int64_t count_ = 0;
};

} // namespace nimbra
