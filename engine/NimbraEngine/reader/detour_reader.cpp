#include "reader/detour_reader.h"

#include <algorithm>
#include <cstring>

namespace nimbra {

DetourReader::DetourReader(std::shared_ptr<EngineClock> clock, BlockFetch fetch, Log verboseLog)
    : _clock(std::move(clock))
    , _fetch(std::move(fetch))
    , _verboseLog(std::move(verboseLog))
    , _cache([clock = _clock] { return clock->nowSeconds(); })
{
}

DetourReader::Outcome DetourReader::read(uint8_t* destination, int64_t count, int64_t offset, int64_t fileSize,
                                         bool deadlineArmed, bool keepBlocks)
{
    if (count <= 0 || fileSize <= 0 || offset >= fileSize)
        return {};
    auto [n, hit] = _cache.read(destination, count, offset);
    if (hit)
        return {Kind::hit, n, 0};
    if (deadlineArmed)
        return {};
    const int64_t blockStart = offset - offset % DetourBlockCache::kBlockSize;
    const int64_t length = std::min<int64_t>(fileSize - blockStart, DetourBlockCache::kBlockSize);
    std::vector<uint8_t> data;
    auto fetched = _fetch(blockStart, length, data);
    if (fetched.kind != Kind::fetched)
        return fetched;
    const int64_t inBlock = offset - blockStart;
    if (inBlock >= static_cast<int64_t>(data.size()))
        return {};
    const int64_t copied = std::min<int64_t>(static_cast<int64_t>(data.size()) - inBlock, count);
    std::memcpy(destination, data.data() + inBlock, static_cast<size_t>(copied));
    if (static_cast<int64_t>(data.size()) == length && keepBlocks)
        _cache.insert(DetourBlockCache::blockIndex(blockStart), std::move(data));
    return {Kind::fetched, copied, 0};
}

std::pair<int64_t, bool> DetourReader::readCached(uint8_t* destination, int64_t count, int64_t offset)
{
    return _cache.read(destination, count, offset);
}

void DetourReader::noteRun(int64_t offset, int64_t count)
{
    if (offset == _runNextExpected)
        _runBytes += count;
    else
        _runBytes = count;
    _runNextExpected = offset + count;
}

bool DetourReader::continuesRunOf(int64_t offset, int64_t bytes) const
{
    return offset == _runNextExpected && _runBytes >= bytes;
}

void DetourReader::endRun()
{
    _runNextExpected = -1;
    _runBytes = 0;
}

void DetourReader::releaseIdle(bool force)
{
    const auto current = _clock->now();
    if (!force && _lastIdleSweep != EngineClock::TimePoint::min() && current - _lastIdleSweep < std::chrono::seconds(1))
        return;
    _lastIdleSweep = current;
    const int released = _cache.releaseIdle(kBlockIdleSeconds);
    if (released > 0 && _verboseLog)
        _verboseLog("released " + std::to_string(released) + " idle detour block(s) ("
                    + std::to_string(_cache.residentBlocks()) + " resident)");
}

} // namespace nimbra
