#include "source/chunked_byte_window.h"

#include <algorithm>
#include <cstring>

namespace nimbra {

void ChunkedByteWindow::reset()
{
    chunks.clear();
    ends.clear();
    first = 0;
    head = 0;
    tail = 0;
}

void ChunkedByteWindow::append(std::vector<uint8_t> bytes)
{
    if (bytes.empty())
        return;
    tail += static_cast<int64_t>(bytes.size());
    chunks.push_back(std::move(bytes));
    ends.push_back(tail);
}

int64_t ChunkedByteWindow::chunkIndex(int64_t offset) const
{
    int64_t low = first;
    int64_t high = static_cast<int64_t>(ends.size()) - 1;
    while (low < high) {
        const int64_t middle = low + (high - low) / 2;
        if (offset < ends[static_cast<std::size_t>(middle)])
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

bool ChunkedByteWindow::copy(uint8_t* destination, int64_t distance, int64_t count) const
{
    // The window never reads outside its chunks, whatever the caller asks.
    if (distance < 0 || count < 0 || distance > tail - head || count > tail - head - distance)
        return false;
    if (count == 0)
        return true;
    int64_t x = head + distance;
    int64_t i = chunkIndex(x);
    int64_t copied = 0;
    while (copied < count && i < static_cast<int64_t>(chunks.size())) {
        const auto& chunk = chunks[static_cast<std::size_t>(i)];
        const int64_t chunkStart = ends[static_cast<std::size_t>(i)] - static_cast<int64_t>(chunk.size());
        const int64_t from = x - chunkStart;
        const int64_t n = std::min(count - copied, static_cast<int64_t>(chunk.size()) - from);
        std::memcpy(destination + copied, chunk.data() + from, static_cast<std::size_t>(n));
        copied += n;
        x += n;
        ++i;
    }
    return copied == count;
}

void ChunkedByteWindow::advance(int64_t count)
{
    head += std::clamp<int64_t>(count, 0, tail - head);
    while (first < static_cast<int64_t>(chunks.size()) && ends[static_cast<std::size_t>(first)] <= head) {
        std::vector<uint8_t>().swap(chunks[static_cast<std::size_t>(first)]);
        ++first;
    }
    if (first == static_cast<int64_t>(chunks.size())) {
        reset();
        return;
    }
    if (first >= 64 && first * 2 >= static_cast<int64_t>(chunks.size())) {
        chunks.erase(chunks.begin(), chunks.begin() + first);
        ends.erase(ends.begin(), ends.begin() + first);
        first = 0;
    }
}

void ChunkedByteWindow::keep(int64_t count)
{
    const int64_t n = std::clamp<int64_t>(count, 0, tail - head);
    const int64_t x = head + n;
    if (x >= tail)
        return;
    if (n == 0) {
        reset();
        return;
    }
    const int64_t i = chunkIndex(x - 1);
    auto& chunk = chunks[static_cast<std::size_t>(i)];
    const int64_t chunkStart = ends[static_cast<std::size_t>(i)] - static_cast<int64_t>(chunk.size());
    chunk.resize(static_cast<std::size_t>(x - chunkStart));
    ends[static_cast<std::size_t>(i)] = x;
    chunks.erase(chunks.begin() + i + 1, chunks.end());
    ends.erase(ends.begin() + i + 1, ends.end());
    tail = x;
}

} // namespace nimbra
