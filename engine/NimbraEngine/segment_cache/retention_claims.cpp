#include "segment_cache/retention_claims.h"

#include <algorithm>
#include <utility>

namespace nimbra {

const std::shared_ptr<RetentionClaims>& RetentionClaims::shared()
{
    // Never destroyed: claims released during process exit still find their ledger.
    static const auto* ledger = new std::shared_ptr<RetentionClaims>(make());
    return *ledger;
}

std::unique_ptr<RetentionClaims::Claim> RetentionClaims::claim(std::optional<int64_t> availableBytes, const Grant& grant)
{
    std::lock_guard guard(_lock);
    int64_t heldBack = 0;
    for (const auto& [id, entry] : _entries) {
        const int64_t used = entry.used ? entry.used() : 0;
        heldBack += std::max<int64_t>(0, entry.bytes - used);
    }
    std::optional<int64_t> remaining;
    if (availableBytes)
        remaining = std::max<int64_t>(0, *availableBytes - heldBack);
    const int64_t granted = grant ? grant(remaining) : 0;
    const Uuid id = Uuid::random();
    _entries[id] = Entry{granted, nullptr};
    return std::make_unique<Claim>(granted, heldBack, id, shared_from_this());
}

void RetentionClaims::setUsage(const Uuid& id, Usage used)
{
    Usage released;
    std::lock_guard guard(_lock);
    if (auto it = _entries.find(id); it != _entries.end())
        released = std::exchange(it->second.used, std::move(used));
}

void RetentionClaims::remove(const Uuid& id)
{
    std::optional<Entry> released;
    std::lock_guard guard(_lock);
    if (auto it = _entries.find(id); it != _entries.end()) {
        released = std::move(it->second);
        _entries.erase(it);
    }
}

std::size_t RetentionClaims::claimCount()
{
    std::lock_guard guard(_lock);
    return _entries.size();
}

int64_t RetentionClaims::dvrRingGrant(std::optional<int64_t> remainingBytes)
{
    const int64_t quarter = remainingBytes ? *remainingBytes / 4 : dvrRingMaximumBytes;
    return std::min(std::max(quarter, dvrRingMinimumBytes), dvrRingMaximumBytes);
}

} // namespace nimbra
