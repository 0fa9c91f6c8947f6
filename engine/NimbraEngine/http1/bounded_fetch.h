#pragma once

#include "types/source_network_context.h"
#include "platform/cancellation.h"
#include "platform/url_session.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace nimbra::BoundedFetch {

// A body was larger than the caller allowed.
class Exceeded : public std::runtime_error {
public:
    explicit Exceeded(int64_t limit_)
        : std::runtime_error("body over the " + std::to_string(limit_) + " byte limit"), limit(limit_)
    {
    }
    int64_t limit;
};

// 20,000,000 bytes per second of duration, clamped to 32 MiB ... 256 MiB; 32 MiB when the
// duration is not finite and positive.
int64_t byteLimit(double durationSeconds);

struct Result {
    std::vector<uint8_t> body;
    std::optional<UrlResponse> response;
};

// One data task of `session` for `request` whose body is held in memory, traced under `role`
// (with `context`, else the one attached to the request). Redirects are followed with the
// first request's Range and the credential scope of its URL. A response that is not 2xx is
// refused without downloading its body (an empty body comes back with it). A body over
// `limit` (exactly `limit` bytes pass), declared or received, throws Exceeded and nothing of
// it is kept; transport failures are thrown as UrlError (badServerResponse when no response
// came), a cancelled `token` as CancellationError.
Result data(const UrlRequest& request, const std::shared_ptr<UrlSession>& session, int64_t limit,
            const std::string& role, const std::optional<SourceNetworkDiagnostics::Context>& context,
            const CancellationToken& token);

// The playlist fetch: data() under the role "HLSPlaylist".
Result run(const UrlRequest& request, const std::shared_ptr<UrlSession>& session, int64_t limit,
           const std::optional<SourceNetworkDiagnostics::Context>& context, const CancellationToken& token);

} // namespace nimbra::BoundedFetch
