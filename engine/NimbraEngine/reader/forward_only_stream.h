#pragma once

#include "platform/engine_clock.h"
#include "platform/url_session.h"
#include "source/avio_reader_error.h"
#include "source/chunked_byte_window.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace nimbra {

// The bytes of a network reader's one unranged GET, for an origin that ignores Range: kept in
// arrival order with at most 1 MiB behind the furthest read, the transfer suspended above
// 64 MiB buffered and failed above 128 MiB (an origin that ignores flow control), and the
// transfer's end. Thread-safe: the transfer's callbacks, the reads and the reader's close meet
// under its lock.
class ForwardOnlyStream {
public:
    static constexpr int64_t kHighWater = 67108864;
    static constexpr int64_t kFlowControlLimit = 134217728;
    static constexpr int64_t kKeptBehind = 1048576;

    explicit ForwardOnlyStream(std::shared_ptr<EngineClock> clock);

    // --- the transfer ---
    void attach(std::shared_ptr<UrlSession> session, std::shared_ptr<UrlSessionTask> task);
    // The transfer is over: its session and task are let go.
    void detach();
    // Refuses a second start: true the first time only.
    bool claimStart();
    void setExpectedBytes(int64_t bytes);
    void refuse(int status);
    struct Arrival {
        bool taken = false;
        bool first = false; // the stream's first bytes
        int64_t bytes = 0;
        std::shared_ptr<UrlSessionTask> toCancel; // the buffer passed the flow-control limit
        std::shared_ptr<UrlSessionTask> toSuspend;
    };
    Arrival append(std::vector<uint8_t> bytes);
    // The transfer ended, with its URL error code when it failed; `failed` marks the stream failed.
    void end(std::optional<int> urlFailureCode, bool failed);

    // --- the reads ---
    struct Step {
        int64_t copied = 0;
        bool ended = false;    // nothing at the position and the stream has ended
        bool mustWait = false; // nothing at the position yet
        std::shared_ptr<UrlSessionTask> toResume;
    };
    // Copies at most `count` bytes at the source offset `position` (advancing it).
    Step take(uint8_t* destination, int64_t count, int64_t& position);
    // Waits until something changes or `seconds` pass on the clock; false when the time passed.
    bool waitForChange(double seconds);
    // Wakes every wait.
    void signal();
    // The first `count` bytes, while none has been read past.
    std::vector<uint8_t> peekHead(size_t count);
    // A seek to `target` is possible unless its bytes were already dropped.
    bool canSeekTo(int64_t target);

    struct Status {
        int refusedStatus = 0;
        bool ended = false;
        bool failed = false;
        std::optional<AVIOReaderError> cause;
        int64_t total = 0;
        int64_t expected = -1;
        bool endedEmpty = false;
        std::optional<int> urlFailureCode;
    };
    Status status();
    int64_t expectedBytes();

    // The reader closes: the transfer is resumed if suspended and handed back to be cancelled.
    std::shared_ptr<UrlSessionTask> abandon(bool& wasSuspended);
    // The reader closes for good: the bytes go too, and the session is handed back.
    std::shared_ptr<UrlSessionTask> discard(bool& wasSuspended, std::shared_ptr<UrlSession>& session);

private:
    std::shared_ptr<EngineClock> _clock;
    const bool _systemClock;
    // Shared with the clock's timers, which may fire after the stream is gone.
    struct Sync {
        std::mutex lock;
        std::condition_variable changed;
    };
    const std::shared_ptr<Sync> _sync = std::make_shared<Sync>();
    uint64_t _signals = 0;
    ChunkedByteWindow _buffer;
    int64_t _bytesRead = 0; // bytes dropped before the buffer's start
    int64_t _peakBytes = 0;
    bool _ended = false;
    int64_t _expectedBytes = -1;
    bool _failed = false;
    std::optional<AVIOReaderError> _failureCause;
    int _refusedStatus = 0;
    std::optional<int> _urlFailureCode;
    std::shared_ptr<UrlSession> _session;
    std::shared_ptr<UrlSessionTask> _task;
    bool _taskSuspended = false;
    bool _started = false;
};

} // namespace nimbra
