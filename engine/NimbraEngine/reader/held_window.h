#pragma once

#include "source/chunked_byte_window.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace nimbra {

// The read-ahead window of a network reader's held connection: the bytes the connection has
// delivered from start() on, which the reads consume. A new connection from inside the window
// keeps what lies before its offset; one from elsewhere starts an empty window there. Not
// thread-safe: the reader guards it with its window lock.
class HeldWindow {
public:
    int64_t start() const { return _start; }
    int64_t count() const { return _bytes.count(); }
    int64_t end() const { return _start + _bytes.count(); }
    bool contains(int64_t offset) const { return offset >= _start && offset < end(); }
    // Bytes ahead of `position` (all of them when it lies before the start).
    int64_t readAhead(int64_t position) const;

    // A connection is about to deliver from `offset`.
    void restartAt(int64_t offset);
    // Drops every byte, keeping the start.
    void clear() { _bytes = ChunkedByteWindow(); }
    void append(std::vector<uint8_t> bytes) { _bytes.append(std::move(bytes)); }
    // Copies `count` bytes at the source offset `offset`; false outside the window.
    bool copy(uint8_t* destination, int64_t offset, int64_t count) const;
    // At most `count` bytes from the start.
    std::vector<uint8_t> head(int64_t count) const;
    // Bytes that still fit before the inclusive `rangeEnd` (negative when past it).
    int64_t roomBefore(int64_t rangeEnd) const { return rangeEnd - end() + 1; }
    // Once `position` is more than `limit` bytes past the start, drops all but `keep` bytes
    // behind it.
    void trimBehind(int64_t position, int64_t limit, int64_t keep);

private:
    ChunkedByteWindow _bytes;
    int64_t _start = 0;
};

} // namespace nimbra
