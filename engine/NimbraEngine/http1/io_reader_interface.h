#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace nimbra {

// A byte source behind the demuxer's custom I/O. The demuxer calls these from its own
// threads and may block in read() until data, the end or a failure; cancelTransfers() may
// come from any thread while a read blocks and must make that read fail.
class IOReader {
public:
    static constexpr int32_t seekSet = 0;
    static constexpr int32_t seekCurrent = 1;
    static constexpr int32_t seekEnd = 2;
    static constexpr int32_t seekSize = 0x10000;

    virtual ~IOReader() = default;
    // Bytes copied, 0 at the end, negative on failure.
    virtual int32_t read(uint8_t* buffer, int32_t size) = 0;
    // The new position (or the size for seekSize); negative when refused.
    virtual int64_t seek(int64_t offset, int32_t whence) = 0;
    virtual void close() {}
    virtual void cancelTransfers() {}
    // A second reader over the same bytes with its own position; none by default.
    virtual std::shared_ptr<IOReader> makeIndependentReader() { return nullptr; }
    // Whether disc inspection should run on the source.
    virtual bool isDiscImageCandidate() const { return true; }

    // Where a seek from `position` in a source of `size` bytes lands (seekSet, seekCurrent,
    // seekEnd); none for any other whence, a negative target or one past 64 bits.
    static std::optional<int64_t> seekTarget(int64_t position, int64_t size, int64_t offset, int32_t whence)
    {
        int64_t target = 0;
        if (whence == seekSet)
            target = offset;
        else if (whence == seekCurrent ? __builtin_add_overflow(position, offset, &target)
                 : whence == seekEnd   ? __builtin_add_overflow(size, offset, &target)
                                       : true)
            return std::nullopt;
        if (target < 0)
            return std::nullopt;
        return target;
    }
};

// A reader that can say how many bytes it has transferred from its origin.
class SourceTransferCounting {
public:
    virtual ~SourceTransferCounting() = default;
    virtual int64_t bytesTransferred() const = 0;
};

} // namespace nimbra
