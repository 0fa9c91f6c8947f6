#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "platform/cancellation.h"
#include "platform/engine_clock.h"

struct AVIOInterruptCB;

namespace nimbra {

// The failures of a limited probe, in this order.
class ProbeError : public std::runtime_error {
public:
    enum class Code {
        invalidLimits,
        inputLimit,
        packetLimit,
        packetSizeLimit,
        timedOut,
        invalidReaderResult,
        unsupportedURL,
        sourceBusy
    };

    explicit ProbeError(Code code);
    Code code() const { return code_; }

    static ProbeError invalidLimits() { return ProbeError(Code::invalidLimits); }
    static ProbeError inputLimit() { return ProbeError(Code::inputLimit); }
    static ProbeError packetLimit() { return ProbeError(Code::packetLimit); }
    static ProbeError packetSizeLimit() { return ProbeError(Code::packetSizeLimit); }
    static ProbeError timedOut() { return ProbeError(Code::timedOut); }
    static ProbeError invalidReaderResult() { return ProbeError(Code::invalidReaderResult); }
    static ProbeError unsupportedURL() { return ProbeError(Code::unsupportedURL); }
    static ProbeError sourceBusy() { return ProbeError(Code::sourceBusy); }

private:
    Code code_;
};

std::string_view toString(ProbeError::Code code);

// The limits of one probe. Every limit must be positive (and the budget finite).
struct ProbeLimits {
    std::optional<int64_t> maxInputBytes;
    int maxPackets = 0;
    int maxPacketBytes = 0;
    double timeBudget = 0; // seconds
    bool operator==(const ProbeLimits&) const = default;
};

// Shared between a caller and its probes: cancelling it makes every attached ProbeControl
// fail its next check with a CancellationError and fires their interruption.
class ProbeCancellation {
public:
    void cancel() { source_.cancel(); }
    bool cancelled() const { return source_.isCancelled(); }
    CancellationToken token() const { return source_.token(); }

private:
    CancellationSource source_;
};

// The limits, cancellation and deadline of one probe or bounded open of a source.
class ProbeControl : public std::enable_shared_from_this<ProbeControl> {
public:
    // Throws ProbeError::invalidLimits when the limits cannot be applied. With limits and
    // `armsDeadlineTimer`, a timer on `clock` records timedOut (and interrupts the probe) when
    // the time budget has passed.
    static std::shared_ptr<ProbeControl> create(std::optional<ProbeLimits> limits,
        std::shared_ptr<ProbeCancellation> cancellation = nullptr, bool armsDeadlineTimer = true,
        std::shared_ptr<EngineClock> clock = EngineClock::shared());
    ~ProbeControl();
    ProbeControl(const ProbeControl&) = delete;
    ProbeControl& operator=(const ProbeControl&) = delete;

    const std::optional<ProbeLimits>& limits() const { return limits_; }
    double now() const { return clock_->nowSeconds(); }
    std::optional<double> deadline() const { return deadline_; }
    // Seconds left before the deadline (never below 0); none without a deadline.
    std::optional<double> timeLeft() const;
    int64_t packets() const;
    int64_t inputBytes() const;
    std::exception_ptr failure() const;
    bool isCompleted() const;

    // Records a cancellation when cancelled and timedOut when the deadline has passed, then
    // throws the first failure recorded so far; returns otherwise.
    void checkpoint();
    // The final check of a probe: checkpoint, then the byte limit.
    void check();
    // checkpoint; then counts a packet of `size` bytes, or records and throws packetSizeLimit
    // when it is larger than maxPacketBytes.
    void countPacket(int64_t size);
    // A read of `result` bytes for `requested`: a result above the request records and throws
    // invalidReaderResult; a positive one is added to inputBytes; then checkpoint.
    void recordRead(int32_t result, int32_t requested);
    // Records `error` as the probe's failure unless one is recorded or the probe completed,
    // and fires the interruption. Never throws.
    void fail(std::exception_ptr error);
    // Installs the interruption action; runs it at once when a failure is already recorded.
    void onInterrupt(std::function<void()> action);
    // Stops the deadline timer, detaches from the cancellation, marks the probe completed.
    void finish();

    // An FFmpeg interrupt callback that stops blocking calls once checkpoint() fails. The
    // control must outlive the FFmpeg context using it.
    AVIOInterruptCB interruptCallback();

private:
    ProbeControl(std::optional<ProbeLimits> limits, std::shared_ptr<ProbeCancellation> cancellation,
        std::shared_ptr<EngineClock> clock);
    void fireInterrupt();
    static int interruptTrampoline(void* opaque);

    const std::optional<ProbeLimits> limits_;
    std::shared_ptr<ProbeCancellation> cancellation_;
    std::shared_ptr<EngineClock> clock_;
    std::optional<double> deadline_;

    mutable std::mutex lock_;
    int64_t packets_ = 0;
    int64_t inputBytes_ = 0;
    std::exception_ptr failure_;
    bool completed_ = false;

    std::recursive_mutex interruptLock_;
    std::function<void()> interrupt_;

    TimerHandle deadlineTimer_;
    CancellationRegistration cancelRegistration_;
};

} // namespace nimbra
