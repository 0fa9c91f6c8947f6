#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace nimbra {

// The request headers of one playback session (authorization, cookies, client headers), shared
// by reference with every reader and demuxer of the session. Each replacement raises the
// revision, so a refusal can name the headers the refused request carried.
class RequestHeaderStore {
public:
    using Headers = std::map<std::string, std::string>;

    struct CredentialRefusal {
        int status = 0;
        uint64_t revision = 0;
        std::chrono::system_clock::time_point at;
        bool operator==(const CredentialRefusal&) const = default;
    };

    explicit RequestHeaderStore(Headers headers = {});

    Headers headers() const;
    uint64_t revision() const;
    void replace(Headers headers);
    std::optional<CredentialRefusal> lastRefusal() const;
    void setRefusalHandler(std::function<void(int status)> handler);
    // Keeps the refusal unless a refusal of newer headers is kept; calls the handler (outside
    // the lock) at most once per header revision.
    void noteCredentialRefusal(int status, uint64_t revision, std::chrono::system_clock::time_point at);

private:
    mutable std::mutex _lock;
    Headers _value;
    uint64_t _revisionValue = 0;
    std::optional<CredentialRefusal> _refusal;
    std::optional<uint64_t> _announcedRevision;
    std::function<void(int)> _onRefusal;
};

} // namespace nimbra
