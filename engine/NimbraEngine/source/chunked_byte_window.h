#pragma once

#include <cstdint>
#include <vector>

namespace nimbra {

// Received bytes kept as the chunks the network delivered them in. Reads copy out of one or
// several chunks; dropping bytes at the front releases whole chunks. Window offsets count bytes
// since the window was last empty; the owner maps `head` to a source offset. No lock of its own.
struct ChunkedByteWindow {
    std::vector<std::vector<uint8_t>> chunks;
    std::vector<int64_t> ends; // window offset just past each chunk
    int64_t first = 0;         // first chunk still holding bytes at or after head
    int64_t head = 0;
    int64_t tail = 0;

    int64_t count() const { return tail - head; }

    void append(std::vector<uint8_t> bytes);
    // Copies `count` bytes starting `distance` past head without consuming them. A distance or
    // count outside the bytes held copies nothing and answers false.
    bool copy(uint8_t* destination, int64_t distance, int64_t count) const;
    void advance(int64_t count);
    void keep(int64_t count);
    int64_t chunkIndex(int64_t offset) const;

private:
    void reset();
};

} // namespace nimbra
