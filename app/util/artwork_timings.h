#pragma once
// Measurement of artwork fetches while diagnostic logging is on: one summary line per
// 5-second window in the "artwork" category.
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include <functional>

#include <orvane_core/clock.h>

namespace orvane {

// One measured fetch; times are microseconds since the record started.
struct ArtworkTiming {
    explicit ArtworkTiming(Clock& clock = defaultClock()) : clock(&clock), started(clock.now()) {}
    Clock* clock;
    Clock::TimePoint started;
    int batch = 0;
    int queueDepth = 0;
    std::optional<std::int64_t> admittedUs;
    std::optional<std::int64_t> headersUs;
    std::optional<int> status;
    std::optional<std::int64_t> endUs;
    std::int64_t bytes = 0;
    std::optional<QString> errorKind; // as _failureKind gives it
    bool finished = false;

    void admitted(int batchNumber = 0, int depth = 0);
    void headers(int httpStatus);
    void chunk(std::int64_t length) { bytes += length; }
    void done();
    void failed(const QString& kind);
    std::optional<std::int64_t> queueWaitUs() const;
    std::optional<std::int64_t> headerWaitUs() const;
    std::optional<std::int64_t> transferUs() const;

private:
    std::int64_t elapsedUs() const;
};

enum class ArtworkLogLevel { debug, info, warning, error };

class ArtworkTimings {
public:
    // The diagnostic log's "artwork" category. Start-up wiring installs a sink that writes to
    // the server log while diagnostic logging is on and removes it when it is turned off;
    // nothing is measured without one.
    using LogSink = std::function<void(ArtworkLogLevel level, const QString& message, const std::optional<QString>& error)>;
    static void setLogSink(LogSink sink);
    static void clearLogSink();
    static bool isLogging();

    // None while diagnostic logging is off. The fetch is timed on `clock`; the 5-second window
    // runs on the default clock.
    static std::shared_ptr<ArtworkTiming> begin(const QString& url, Clock& clock = defaultClock());
    static void finish(const std::shared_ptr<ArtworkTiming>& timing);
    static void flushWindow();
    static void recordIndexHit();
    static void emitIndex(ArtworkLogLevel level, const QString& message, const std::optional<QString>& error = std::nullopt);
    static int inFlight();
    // The percentile rule of the summary line ("-" for an empty list).
    static QString percentile(const std::vector<std::int64_t>& sorted, int p);
    static void reset(); // for tests
};

} // namespace orvane
