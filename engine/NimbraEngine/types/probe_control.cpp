#include "types/probe_control.h"

#include <chrono>
#include <cmath>
#include <string>

extern "C" {
#include <libavformat/avio.h>
}

namespace nimbra {

std::string_view toString(ProbeError::Code code)
{
    switch (code) {
    case ProbeError::Code::invalidLimits:
        return "invalidLimits";
    case ProbeError::Code::inputLimit:
        return "inputLimit";
    case ProbeError::Code::packetLimit:
        return "packetLimit";
    case ProbeError::Code::packetSizeLimit:
        return "packetSizeLimit";
    case ProbeError::Code::timedOut:
        return "timedOut";
    case ProbeError::Code::invalidReaderResult:
        return "invalidReaderResult";
    case ProbeError::Code::unsupportedURL:
        return "unsupportedURL";
    case ProbeError::Code::sourceBusy:
        return "sourceBusy";
    }
    return "unknown";
}

ProbeError::ProbeError(Code code)
    : std::runtime_error("probe error: " + std::string(toString(code)))
    , code_(code)
{
}

std::shared_ptr<ProbeControl> ProbeControl::create(std::optional<ProbeLimits> limits,
    std::shared_ptr<ProbeCancellation> cancellation, bool armsDeadlineTimer, std::shared_ptr<EngineClock> clock)
{
    if (limits) {
        const auto& l = *limits;
        if (l.maxPackets <= 0 || l.maxPacketBytes <= 0 || !std::isfinite(l.timeBudget) || l.timeBudget <= 0
            || (l.maxInputBytes && *l.maxInputBytes <= 0))
            throw ProbeError::invalidLimits();
    }
    if (!clock)
        clock = EngineClock::shared();
    std::shared_ptr<ProbeControl> control(new ProbeControl(limits, std::move(cancellation), std::move(clock)));
    std::weak_ptr<ProbeControl> weak = control;
    if (control->cancellation_) {
        control->cancelRegistration_ = control->cancellation_->token().onCancel([weak] {
            if (auto c = weak.lock())
                c->fail(std::make_exception_ptr(CancellationError()));
        });
    }
    if (limits && armsDeadlineTimer) {
        const auto delay
            = std::chrono::duration_cast<EngineClock::Duration>(std::chrono::duration<double>(limits->timeBudget));
        control->deadlineTimer_ = control->clock_->scheduleAfter(delay, [weak] {
            if (auto c = weak.lock())
                c->fail(std::make_exception_ptr(ProbeError::timedOut()));
        });
    }
    return control;
}

ProbeControl::ProbeControl(std::optional<ProbeLimits> limits, std::shared_ptr<ProbeCancellation> cancellation,
    std::shared_ptr<EngineClock> clock)
    : limits_(limits)
    , cancellation_(std::move(cancellation))
    , clock_(std::move(clock))
{
    if (limits_)
        deadline_ = clock_->nowSeconds() + limits_->timeBudget;
}

ProbeControl::~ProbeControl()
{
    deadlineTimer_.cancel();
    cancelRegistration_.reset();
}

std::optional<double> ProbeControl::timeLeft() const
{
    if (!deadline_)
        return std::nullopt;
    return std::max(0.0, *deadline_ - now());
}

int64_t ProbeControl::packets() const
{
    std::lock_guard l(lock_);
    return packets_;
}

int64_t ProbeControl::inputBytes() const
{
    std::lock_guard l(lock_);
    return inputBytes_;
}

std::exception_ptr ProbeControl::failure() const
{
    std::lock_guard l(lock_);
    return failure_;
}

bool ProbeControl::isCompleted() const
{
    std::lock_guard l(lock_);
    return completed_;
}

void ProbeControl::checkpoint()
{
    if (cancellation_ && cancellation_->cancelled())
        fail(std::make_exception_ptr(CancellationError()));
    if (deadline_ && now() >= *deadline_)
        fail(std::make_exception_ptr(ProbeError::timedOut()));
    std::exception_ptr f = failure();
    if (f)
        std::rethrow_exception(f);
}

void ProbeControl::check()
{
    checkpoint();
    if (limits_ && limits_->maxInputBytes && inputBytes() > *limits_->maxInputBytes) {
        fail(std::make_exception_ptr(ProbeError::inputLimit()));
        std::rethrow_exception(failure());
    }
}

void ProbeControl::countPacket(int64_t size)
{
    checkpoint();
    if (!limits_ || size <= limits_->maxPacketBytes) {
        std::lock_guard l(lock_);
        ++packets_;
        return;
    }
    fail(std::make_exception_ptr(ProbeError::packetSizeLimit()));
    std::rethrow_exception(failure());
}

void ProbeControl::recordRead(int32_t result, int32_t requested)
{
    if (result > requested) {
        fail(std::make_exception_ptr(ProbeError::invalidReaderResult()));
        std::rethrow_exception(failure());
    }
    if (result > 0) {
        std::lock_guard l(lock_);
        inputBytes_ += result;
    }
    checkpoint();
}

void ProbeControl::fail(std::exception_ptr error)
{
    {
        std::lock_guard l(lock_);
        if (completed_ || failure_ || !error)
            return;
        failure_ = std::move(error);
    }
    fireInterrupt();
}

void ProbeControl::fireInterrupt()
{
    std::lock_guard l(interruptLock_);
    if (interrupt_)
        interrupt_();
}

void ProbeControl::onInterrupt(std::function<void()> action)
{
    std::lock_guard l(interruptLock_);
    interrupt_ = std::move(action);
    if (failure() && interrupt_)
        interrupt_();
}

void ProbeControl::finish()
{
    deadlineTimer_.cancel();
    cancelRegistration_.reset();
    std::lock_guard l(lock_);
    completed_ = true;
}

int ProbeControl::interruptTrampoline(void* opaque)
{
    auto* control = static_cast<ProbeControl*>(opaque);
    try {
        control->checkpoint();
        return 0;
    } catch (...) {
        return 1;
    }
}

AVIOInterruptCB ProbeControl::interruptCallback()
{
    return AVIOInterruptCB{&ProbeControl::interruptTrampoline, this};
}

} // namespace nimbra
