#include "source/byte_fifo.h"

#include <algorithm>
#include <cstring>

namespace nimbra {

bool ByteFIFO::write(std::vector<uint8_t> block)
{
    std::unique_lock lock(_mutex);
    if (block.empty())
        return !_finished && !_cancelled;
    ++_parked;
    _condition.wait(lock, [&] { return _pendingCount < _capacity || _finished || _cancelled; });
    --_parked;
    if (_finished || _cancelled)
        return false;
    _pendingCount += static_cast<int64_t>(block.size());
    _queue.push_back(std::move(block));
    _condition.notify_all();
    return true;
}

int32_t ByteFIFO::read(uint8_t* destination, int32_t count)
{
    if (count <= 0 || !destination)
        return -1;
    std::unique_lock lock(_mutex);
    ++_parked;
    _condition.wait(lock, [&] { return !_queue.empty() || _finished || _cancelled; });
    --_parked;
    if (_cancelled)
        return -1;
    if (_queue.empty())
        return 0;
    int32_t copied = 0;
    while (copied < count && !_queue.empty()) {
        auto& block = _queue.front();
        const std::size_t n = std::min<std::size_t>(block.size() - _headOffset, static_cast<std::size_t>(count - copied));
        std::memcpy(destination + copied, block.data() + _headOffset, n);
        _headOffset += n;
        _pendingCount -= static_cast<int64_t>(n);
        copied += static_cast<int32_t>(n);
        if (_headOffset == block.size()) {
            _queue.pop_front();
            _headOffset = 0;
        }
    }
    _condition.notify_all();
    return copied;
}

bool ByteFIFO::hasWaitingReader()
{
    std::lock_guard lock(_mutex);
    return _queue.empty() && _parked > 0 && !_finished && !_cancelled;
}

bool ByteFIFO::hasWaitingWriter()
{
    std::lock_guard lock(_mutex);
    // A reader never stays parked while bytes are pending, so a parked thread here is the writer.
    return _pendingCount >= _capacity && _parked > 0 && !_finished && !_cancelled;
}

void ByteFIFO::finish()
{
    std::lock_guard lock(_mutex);
    _finished = true;
    _condition.notify_all();
}

void ByteFIFO::cancel()
{
    std::lock_guard lock(_mutex);
    _cancelled = true;
    _condition.notify_all();
}

int64_t ByteFIFO::pendingCount()
{
    std::lock_guard lock(_mutex);
    return _pendingCount;
}

} // namespace nimbra
