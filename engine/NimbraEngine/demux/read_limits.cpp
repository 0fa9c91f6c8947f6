#include "demux/read_limits.h"

extern "C" {
#include <libavutil/error.h>
}

#include <algorithm>

namespace nimbra {

ReadLimits::ReadLimits(std::shared_ptr<EngineClock> clock) : _clock(clock ? std::move(clock) : EngineClock::shared()) {}

void ReadLimits::armReadDeadline(double seconds)
{
    _readDeadlineFired = false;
    _readDeadline = _clock->now()
                    + std::chrono::duration_cast<EngineClock::Duration>(std::chrono::duration<double>(seconds));
}

void ReadLimits::clearReadDeadline() { _readDeadline.reset(); }

bool ReadLimits::deadlinePassed() const { return _readDeadline && _clock->now() >= *_readDeadline; }

void ReadLimits::setReadByteBudget(int64_t count)
{
    _budget.remaining = std::max<int64_t>(count, 0);
    _budget.exhausted = false;
}

void ReadLimits::clearReadByteBudget() { _budget.remaining.reset(); }

int32_t ReadLimits::admit(int32_t size)
{
    if (deadlinePassed()) {
        _readDeadlineFired = true;
        return -1;
    }
    if (!_budget.remaining)
        return size;
    if (*_budget.remaining < 1) {
        _budget.exhausted = true;
        return -1;
    }
    return static_cast<int32_t>(std::min<int64_t>(*_budget.remaining, size));
}

void ReadLimits::consumed(int32_t result)
{
    if (result > 0 && _budget.remaining)
        _budget.remaining = std::max<int64_t>(*_budget.remaining - result, 0);
}

int ffmpegReadAnswer(int result, bool closed)
{
    if (result != -1)
        return result;
    return closed ? AVERROR_EXIT : AVERROR(EIO);
}

} // namespace nimbra
