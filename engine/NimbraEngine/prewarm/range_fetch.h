#pragma once

#include "platform/cancellation.h"
#include "platform/url_session.h"
#include "source/origin_request_budget.h"
#include "source/range_fetch_request.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace nimbra {

// Why a prewarm fetch (and so a prewarm) was declined.
class PrewarmDecline : public std::runtime_error {
public:
    explicit PrewarmDecline(std::string reason_) : std::runtime_error(reason_), reason(std::move(reason_)) {}
    std::string reason;
};

namespace RangeFetch {

struct Result {
    std::vector<uint8_t> body;
    int64_t start = 0;
    int64_t end = 0;
    int64_t total = 0;
    std::optional<std::string> respondedURL;
    std::optional<std::string> contentType;
};

// The session every prewarm fetch runs on (one per process, made by makeSession()).
std::shared_ptr<UrlSession> session();
// A new fetch session: no cache, at most 2 connections per host, a 60 s resource time-out. The
// network reader keeps one of its own for its fetches.
std::shared_ptr<UrlSession> makeSession();

// One ranged GET that accepts only a 206 starting exactly at `requestedStart` and no longer
// than asked, and keeps exactly the bytes its Content-Range announces. Takes an origin ticket
// without waiting; cancelling `token` cancels the transfer. Throws PrewarmDecline only.
Result run(const std::string& url, const std::map<std::string, std::string>& extraHeaders, int64_t requestedStart,
           int64_t requestedLength, const std::string& label, const std::shared_ptr<UrlSession>& session,
           const CancellationToken& token = {}, OriginRequestBudget* budget = nullptr);

// The prewarm's tail fetch: (start, bytes) of an answer that starts where asked; otherwise
// logs that the head alone is warm and answers (0, none). Never throws.
std::pair<int64_t, std::optional<std::vector<uint8_t>>> fetchTail(const std::string& url,
                                                                  const std::map<std::string, std::string>& headers,
                                                                  const std::string& sourceURL, int64_t start,
                                                                  int64_t length, const CancellationToken& token = {},
                                                                  OriginRequestBudget* budget = nullptr);

// "bytes <start>-<end>/<total>" with start >= 0, end >= start and end < total.
std::optional<std::tuple<int64_t, int64_t, int64_t>> parseContentRange(const std::string& value);

} // namespace RangeFetch

// The task delegate of one prewarm fetch; hands exactly one outcome to the waiting fetch.
class RangeFetchDelegate : public UrlSessionTaskDelegate {
public:
    struct Outcome {
        std::optional<RangeFetch::Result> body;
        std::string rejected;
    };

    RangeFetchDelegate(std::map<std::string, std::string> extraHeaders, int64_t requestedStart, int64_t requestedLength,
                       OriginRequestBudget& budget);

    void willPerformHTTPRedirection(UrlSessionTask& task, const UrlResponse& response, UrlRequest proposed,
                                    RedirectCompletion completion) override;
    void didReceiveResponse(UrlSessionTask& task, const UrlResponse& response, ResponseCompletion completion) override;
    void didReceiveData(UrlSessionTask& task, std::vector<uint8_t> data) override;
    void didComplete(UrlSessionTask& task, const std::optional<UrlError>& error) override;

    Outcome makeOutcome(const std::optional<UrlError>& error) const;
    void deliver(Outcome outcome);
    // Installs the receiver; runs it at once with an outcome that already landed.
    void await(std::function<void(Outcome)> onOutcome);

    const std::map<std::string, std::string> extraHeaders;
    const int64_t requestedStart;
    const int64_t requestedLength;
    std::vector<uint8_t> buffer;
    std::optional<std::tuple<int64_t, int64_t, int64_t>> contentRange;
    std::optional<std::string> rejection;
    std::optional<std::string> respondedURL;
    std::optional<std::string> contentType;

private:
    OriginRequestBudget& _budget;
    std::mutex _handoff;
    std::function<void(Outcome)> _onOutcome;
    std::optional<Outcome> _landed;
};

} // namespace nimbra
