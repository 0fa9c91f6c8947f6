#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace nimbra {

// The process-wide memory of origins that refuse or mishandle suffix ranges ("bytes=-N"), so
// that no reader asks them for a tail again. Keyed by origin key; URLs without a host are
// ignored.
class SuffixRangeSupport {
public:
    static SuffixRangeSupport& shared();

    std::optional<std::string> deniedReason(const std::string& url) const;
    void deny(const std::string& url, const std::string& reason);
    // True when this failure (the second of an origin) denies it now.
    bool recordTransportFailure(const std::string& url, const std::string& reason);
    void clearTransportFailures(const std::string& url);
    void resetForTesting();

private:
    mutable std::mutex _lock;
    std::map<std::string, std::string> _denied;
    std::map<std::string, int> _transportFailures;
};

} // namespace nimbra
