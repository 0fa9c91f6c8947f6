#pragma once

#include "platform/url_error.h"
#include "platform/url_session.h"
#include "platform/url_types.h"

#include <cstdint>
#include <future>
#include <optional>
#include <vector>

namespace nimbra {

// One request on a session, waited for on the calling thread. The body is kept up to a bound:
// past it the transfer is cancelled and the result says so, so an origin that sends more than
// was asked for costs no more memory than the bound. Cancelling the session's tasks ends the
// wait.
struct DASHHttpFetch {
    std::vector<uint8_t> body;
    std::optional<UrlResponse> response;
    std::optional<UrlError> error;
    bool overBound = false;

    // Starts the request; the future is ready once the task has completed.
    static std::future<DASHHttpFetch> start(const std::shared_ptr<UrlSession>& session, UrlRequest request,
                                            int64_t bodyBound);
    static DASHHttpFetch run(const std::shared_ptr<UrlSession>& session, UrlRequest request, int64_t bodyBound)
    {
        return start(session, std::move(request), bodyBound).get();
    }
};

} // namespace nimbra
