#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace nimbra {

class UrlSession;
struct UrlError;

// Lets a player that cannot reach an origin itself (it lacks the engine's client certificate,
// trust decisions or credential headers) fetch it through the local HLS server. Each relayed
// resource is named by a sealed reference (AES-256-GCM with a key that lives only in this
// relay); only origins that were advertised, or appeared in a playlist this relay rewrote, are
// fetched. Relayed playlists are rewritten so that every URI points back at the relay.
class HLSOriginRelay : public std::enable_shared_from_this<HLSOriginRelay> {
public:
    // A complete answer that the server sends.
    struct Response {
        int status = 200;
        std::string body;
        std::string contentType;
        std::optional<std::string> contentRange;
    };
    // The relay already wrote the answer; ok when the whole body was delivered.
    struct Streamed {
        bool ok = false;
    };
    using Outcome = std::variant<Response, Streamed>;

    // A held upstream answer.
    struct Fetched {
        int status = 0;
        std::string body;
        std::optional<std::string> contentType;
        std::optional<std::string> contentRange;
    };
    struct Failed {};
    using Upstream = std::variant<Streamed, Fetched, Failed>;

    // The server's writers: (status, content type, content range, content length) and body bytes.
    using HeadWriter = std::function<bool(int, const std::string&, const std::optional<std::string>&, std::int64_t)>;
    using BodyWriter = std::function<bool(std::string_view)>;

    static constexpr std::int64_t kDefaultHeldBodyLimit = 67108864;
    static constexpr std::int64_t kDefaultPendingLimit = 33554432;

    static std::shared_ptr<HLSOriginRelay> create(std::int64_t heldBodyLimit = kDefaultHeldBodyLimit,
                                                  std::int64_t pendingLimit = kDefaultPendingLimit);
    ~HLSOriginRelay();

    // Admits the URL's origin; records it as a credential anchor and, when `headers` is not
    // empty, makes them the headers sent upstream. The origin key, or none.
    std::optional<std::string> advertise(const std::string& url, const std::map<std::string, std::string>& headers);
    std::optional<std::string> admit(const std::string& url);
    // "scheme://host[:port]" lower-cased, the port only when the URL names one; http(s) only.
    static std::optional<std::string> originKey(const std::string& url);

    std::optional<std::string> sealReference(const std::string& url) const;
    std::optional<std::string> openReference(const std::string& reference) const;
    // The target of a relay request's query: the opened "ref", with the other query items
    // appended to its own query.
    std::optional<std::string> relayTarget(const std::string& query) const;
    std::string rewritePlaylist(const std::string& text, const std::string& base, const std::string& host,
                                std::uint16_t port, const std::string& pathToken, bool absoluteOnly);

    // None when the query names no target (the server answers 404).
    std::optional<Outcome> handleRelayRequest(const std::string& query, const std::optional<std::string>& hostHeader,
                                              const std::optional<std::string>& range, std::uint16_t port,
                                              const std::string& pathToken, const HeadWriter& writeHead,
                                              const BodyWriter& writeBody);

    // Upstream fetch (hls_origin_relay_fetch.cpp).
    Upstream fetchUpstream(const std::string& target, const std::map<std::string, std::string>& headers,
                           const std::optional<std::string>& range, const HeadWriter& writeHead,
                           const BodyWriter& writeBody);
    void reportUpstreamFailure(const UrlError& error, const std::string& target);
    static bool isPlaylist(const std::string& url, const std::optional<std::string>& contentType);
    // Asks the origin with the system's own trust evaluation only (no trust evaluator, no client
    // certificate): `completion` gets true when the origin's TLS is refused, false otherwise.
    // Completes on a session thread within a few seconds.
    static void originRefusesSystemTrust(const std::string& url, const std::map<std::string, std::string>& headers,
                                         std::function<void(bool)> completion);

    // The last TLS failure code of an upstream fetch.
    std::optional<int> upstreamTrustRefusalCode() const;
    int cappedFetchCount() const;

    // The response head of a relay answer: cleaned type and range, "Accept-Ranges: bytes".
    static std::string responseHead(int status, const std::string& contentType,
                                    const std::optional<std::string>& contentRange, std::int64_t length);

private:
    HLSOriginRelay(std::int64_t heldBodyLimit, std::int64_t pendingLimit);
    std::string relayURL(const std::string& reference, const std::string& host, std::uint16_t port,
                         const std::string& pathToken) const;

    std::array<unsigned char, 32> _sealingKey{};
    std::array<unsigned char, 32> _nonceKey{};
    mutable std::mutex _stateLock;
    std::set<std::string> _allowedOrigins;
    std::map<std::string, std::string> _credentialHeaders;
    std::vector<std::string> _credentialAnchors;
    std::optional<int> _upstreamTrustRefusalCode;
    std::shared_ptr<UrlSession> _session;
    const std::int64_t _heldBodyLimit;
    const std::int64_t _pendingLimit;
    int _cappedFetchCount = 0;

    friend class UpstreamPump;
};

} // namespace nimbra
