#pragma once

#include "platform/engine_clock.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace nimbra {

// How many more bytes FFmpeg's reads may return through a provider.
struct ReadByteBudget {
    std::optional<int64_t> remaining; // none: not limited
    bool exhausted = false;           // a read was refused because nothing remained
    bool operator==(const ReadByteBudget&) const = default;
};

// The read deadline and read byte budget every AVIOProvider keeps, and the guard each provider
// read passes first. No lock: armed and cleared under the demuxer's access lock, never during a
// read.
class ReadLimits {
public:
    explicit ReadLimits(std::shared_ptr<EngineClock> clock = nullptr);

    void armReadDeadline(double seconds);
    void clearReadDeadline();
    bool readDeadlineFired() const { return _readDeadlineFired; }
    void setReadByteBudget(int64_t count);
    void clearReadByteBudget();
    bool readByteBudgetExhausted() const { return _budget.exhausted; }
    const ReadByteBudget& budget() const { return _budget; }
    std::optional<EngineClock::TimePoint> deadline() const { return _readDeadline; }
    bool deadlinePassed() const;
    void noteDeadlineFired() { _readDeadlineFired = true; }

    // The guard, after the provider's own closed check: -1 for a passed deadline (setting the
    // fired flag) or a used-up budget (setting exhausted); otherwise the count to ask for.
    int32_t admit(int32_t size);
    // A positive result lowers the remaining budget.
    void consumed(int32_t result);

private:
    std::shared_ptr<EngineClock> _clock;
    std::optional<EngineClock::TimePoint> _readDeadline; // none: the distant future
    bool _readDeadlineFired = false;
    ReadByteBudget _budget;
};

// What FFmpeg's read callback answers for a provider's read result. Byte counts and FFmpeg's
// own codes pass; a provider's bare -1 (closed, deadline, byte budget, a source given up)
// becomes AVERROR_EXIT when the provider was closed and AVERROR(EIO) otherwise, so FFmpeg and
// the texts built from its codes never call it "Operation not permitted".
int ffmpegReadAnswer(int result, bool closed);

} // namespace nimbra
