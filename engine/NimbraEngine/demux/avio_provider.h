#pragma once

#include <cstdint>
#include <optional>

struct AVIOContext;

namespace nimbra {

// What a demuxer drives for custom I/O: an object that owns one FFmpeg custom I/O context and
// answers for it. Conformers: the network byte reader (for HTTP(S) addresses) and
// CustomIOReaderBridge (for every IOReader).
class AVIOProvider {
public:
    virtual ~AVIOProvider() = default;

    // The I/O context for the format context's pb; none before open() and after closeFully().
    virtual AVIOContext* context() const = 0;
    virtual int64_t cumulativeBytesFetched() const = 0;
    virtual bool isSeekable() const = 0;
    // Creates the I/O context and connects to the source; throws on failure.
    virtual void open() = 0;
    // Abort: every current and later read or seek fails promptly. Safe from any thread.
    virtual void close() = 0;
    virtual void armReadDeadline(double seconds) = 0;
    virtual void clearReadDeadline() = 0;
    virtual bool readDeadlineFired() const = 0;
    // Total size when known and greater than 0.
    virtual std::optional<int64_t> fileSize() = 0;
    virtual void setReadByteBudget(int64_t count) = 0;
    virtual void clearReadByteBudget() = 0;
    virtual bool readByteBudgetExhausted() const = 0;
    // Whether the provider stands in front of an IOReader whose position may be queried.
    virtual bool wrapsSourceReader() const = 0;
    virtual std::optional<int64_t> sourcePosition() = 0;
    // The final close, once: frees the I/O context and everything the provider holds.
    virtual void closeFully() = 0;
    virtual void endOpenPhase() {}
    virtual void beginIndexPass() {}
    virtual void endIndexPass() {}
    virtual void notePlaybackReposition() {}
};

} // namespace nimbra
