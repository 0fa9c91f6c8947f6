#pragma once

#include "demux/avio_provider.h"
#include "demux/io_reader_capabilities.h"
#include "demux/read_limits.h"

#include <atomic>
#include <memory>

namespace nimbra {

// An AVIOProvider over any IOReader: it allocates the custom I/O context, forwards FFmpeg's
// reads and seeks to the reader, enforces the read deadline and byte budget, settles
// seekability at open, and frees the context at the final close. It never closes the reader:
// the reader's owner does.
class CustomIOReaderBridge : public AVIOProvider {
public:
    static constexpr int kBufferSize = 262144;

    CustomIOReaderBridge(std::shared_ptr<IOReader> reader, bool preservesSourcePosition,
                         std::shared_ptr<EngineClock> clock = nullptr);
    ~CustomIOReaderBridge() override;

    const std::shared_ptr<IOReader>& reader() const { return _reader; }

    AVIOContext* context() const override { return _context; }
    int64_t cumulativeBytesFetched() const override;
    bool isSeekable() const override { return _isSeekable; }
    void open() override;
    void close() override;
    void armReadDeadline(double seconds) override { _limits.armReadDeadline(seconds); }
    void clearReadDeadline() override { _limits.clearReadDeadline(); }
    bool readDeadlineFired() const override { return _limits.readDeadlineFired(); }
    std::optional<int64_t> fileSize() override;
    void setReadByteBudget(int64_t count) override { _limits.setReadByteBudget(count); }
    void clearReadByteBudget() override { _limits.clearReadByteBudget(); }
    bool readByteBudgetExhausted() const override { return _limits.readByteBudgetExhausted(); }
    bool wrapsSourceReader() const override { return true; }
    std::optional<int64_t> sourcePosition() override;
    void closeFully() override;

    // The callbacks' bodies (public for tests that drive the bridge without FFmpeg).
    int read(uint8_t* destination, int size);
    int64_t seek(int64_t offset, int whence);

private:
    static int readCallback(void* opaque, uint8_t* destination, int size);
    static int64_t seekCallback(void* opaque, int64_t offset, int whence);

    const std::shared_ptr<IOReader> _reader;
    const bool _preservesSourcePosition;
    uint8_t* _buffer = nullptr;
    AVIOContext* _context = nullptr;
    std::atomic<bool> _isClosed{false};
    bool _isFullyClosed = false;
    bool _isSeekable = true;
    ReadLimits _limits;
};

} // namespace nimbra
