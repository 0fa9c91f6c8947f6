#include "reader/suffix_range_support.h"

#include "source/origin_key.h"

namespace nimbra {

SuffixRangeSupport& SuffixRangeSupport::shared()
{
    // Never destroyed: pool-thread callbacks may still use it while the process exits.
    static SuffixRangeSupport* instance = new SuffixRangeSupport;
    return *instance;
}

std::optional<std::string> SuffixRangeSupport::deniedReason(const std::string& url) const
{
    auto key = originKey(url);
    if (!key)
        return std::nullopt;
    std::lock_guard lock(_lock);
    auto found = _denied.find(*key);
    if (found == _denied.end())
        return std::nullopt;
    return found->second;
}

void SuffixRangeSupport::deny(const std::string& url, const std::string& reason)
{
    auto key = originKey(url);
    if (!key)
        return;
    std::lock_guard lock(_lock);
    _denied[*key] = reason;
}

bool SuffixRangeSupport::recordTransportFailure(const std::string& url, const std::string& reason)
{
    auto key = originKey(url);
    if (!key)
        return false;
    std::lock_guard lock(_lock);
    if (_denied.count(*key))
        return false;
    if (++_transportFailures[*key] >= 2) {
        _denied[*key] = reason;
        return true;
    }
    return false;
}

void SuffixRangeSupport::clearTransportFailures(const std::string& url)
{
    auto key = originKey(url);
    if (!key)
        return;
    std::lock_guard lock(_lock);
    _transportFailures.erase(*key);
}

void SuffixRangeSupport::resetForTesting()
{
    std::lock_guard lock(_lock);
    _denied.clear();
    _transportFailures.clear();
}

} // namespace nimbra
