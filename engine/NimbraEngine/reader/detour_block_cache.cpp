#include "reader/detour_block_cache.h"

#include <algorithm>
#include <cstring>

namespace nimbra {

DetourBlockCache::DetourBlockCache(std::function<double()> now) : _now(std::move(now)) {}

std::pair<int64_t, bool> DetourBlockCache::read(uint8_t* destination, int64_t count, int64_t offset)
{
    if (count <= 0 || offset < 0)
        return {0, false};
    Block data = block(offset);
    if (!data)
        return {0, false};
    const int64_t inBlock = offset % kBlockSize;
    if (inBlock >= static_cast<int64_t>(data->size()))
        return {0, false};
    const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(data->size()) - inBlock);
    std::memcpy(destination, data->data() + inBlock, static_cast<size_t>(n));
    return {n, true};
}

DetourBlockCache::Block DetourBlockCache::block(int64_t offset)
{
    const int64_t index = blockIndex(offset);
    std::lock_guard lock(_lock);
    auto found = _blocks.find(index);
    if (found == _blocks.end())
        return nullptr;
    _lru.erase(std::find(_lru.begin(), _lru.end(), index));
    _lru.push_back(index);
    _lastHit[index] = _now();
    return found->second;
}

void DetourBlockCache::insert(int64_t index, std::vector<uint8_t> data)
{
    auto shared = std::make_shared<const std::vector<uint8_t>>(std::move(data));
    std::lock_guard lock(_lock);
    if (_blocks.count(index)) {
        _blocks[index] = std::move(shared);
        _lastHit[index] = _now();
        return;
    }
    auto evicted = std::find(_evictedForCapacity.begin(), _evictedForCapacity.end(), index);
    if (evicted != _evictedForCapacity.end()) {
        const auto fromEnd = static_cast<int>(_evictedForCapacity.end() - evicted);
        _evictedForCapacity.erase(evicted);
        if (_currentCapacity + fromEnd <= kCeilingBlocks)
            ++_currentCapacity;
    }
    _lru.push_back(index);
    _blocks[index] = std::move(shared);
    _lastHit[index] = _now();
    while (static_cast<int>(_lru.size()) > _currentCapacity) {
        const int64_t victim = _lru.front();
        _lru.erase(_lru.begin());
        _blocks.erase(victim);
        _lastHit.erase(victim);
        _evictedForCapacity.push_back(victim);
        if (_evictedForCapacity.size() > static_cast<size_t>(kCeilingBlocks))
            _evictedForCapacity.erase(_evictedForCapacity.begin());
    }
}

int DetourBlockCache::releaseIdle(double seconds)
{
    std::lock_guard lock(_lock);
    const double cutoff = _now() - seconds;
    int released = 0;
    std::vector<int64_t> kept;
    for (int64_t index : _lru) {
        if (_lastHit[index] < cutoff) {
            _blocks.erase(index);
            _lastHit.erase(index);
            ++released;
        } else {
            kept.push_back(index);
        }
    }
    _lru = std::move(kept);
    _currentCapacity = std::max(kBaseBlocks, std::min(_currentCapacity, static_cast<int>(_blocks.size())));
    return released;
}

void DetourBlockCache::removeAll()
{
    std::lock_guard lock(_lock);
    _blocks.clear();
    _lru.clear();
    _lastHit.clear();
    _evictedForCapacity.clear();
    _currentCapacity = kBaseBlocks;
}

int DetourBlockCache::currentCapacity() const
{
    std::lock_guard lock(_lock);
    return _currentCapacity;
}

int DetourBlockCache::residentBlocks() const
{
    std::lock_guard lock(_lock);
    return static_cast<int>(_blocks.size());
}

std::vector<int64_t> DetourBlockCache::residentIndexes() const
{
    std::lock_guard lock(_lock);
    return _lru;
}

std::vector<int64_t> DetourBlockCache::evictedForCapacity() const
{
    std::lock_guard lock(_lock);
    return _evictedForCapacity;
}

} // namespace nimbra
