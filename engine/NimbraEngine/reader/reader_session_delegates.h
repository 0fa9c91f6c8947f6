#pragma once

#include "diagnostics/source_network_diagnostics.h"
#include "platform/url_session.h"
#include "source/origin_request_budget.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nimbra {

class AVIOReader;

// What every task delegate of the network byte reader shares: the redirect rewrite (the first
// request's Range kept, credentials only inside the source's credential scope, the target
// folded into the source's request budget) and the network trace of its request.
class ReaderTaskDelegate : public UrlSessionTaskDelegate {
public:
    ReaderTaskDelegate(std::string role, std::optional<SourceNetworkDiagnostics::Context> context,
                       std::map<std::string, std::string> extraHeaders);

    void willPerformHTTPRedirection(UrlSessionTask& task, const UrlResponse& response, UrlRequest proposed,
                                    RedirectCompletion completion) override;
    void didFinishCollectingMetrics(UrlSessionTask& task, const UrlSessionTaskMetrics& metrics) override;

    // The request to follow a redirect with.
    static UrlRequest redirectedRequest(const UrlSessionTask& task, const UrlRequest& proposed,
                                        const std::map<std::string, std::string>& extraHeaders);

    const SourceNetworkDiagnostics::Trace sourceTrace;
    const std::map<std::string, std::string> extraHeaders;
};

// One hop of a request (a redirect or the final answer), timed from the fetch start.
struct HopTiming {
    std::string host;
    int64_t port = 0;
    std::optional<int64_t> status;
    double ttfbMs = 0;
    double totalMs = 0;

    // None when the transaction lacks a host, a time or a known scheme.
    static std::optional<HopTiming> from(const UrlSessionTransactionMetrics& metric);
    std::string summary() const;
};

// "[AVIOReader] slow first byte: ..." when the hops' times to first byte add up to more than a
// second; none otherwise.
std::optional<std::string> slowFirstByteLine(const std::vector<HopTiming>& hops, double taskSeconds);

// The held connection when it runs as a URL-session data task: judges the head through the
// reader, hands it the body, and returns its origin slot exactly once.
class PersistentReadDelegate : public ReaderTaskDelegate {
public:
    PersistentReadDelegate(std::weak_ptr<AVIOReader> reader, int64_t generation,
                           std::map<std::string, std::string> extraHeaders,
                           std::optional<OriginRequestBudget::Ticket> ticket, std::string originURL,
                           std::optional<SourceNetworkDiagnostics::Context> context);
    ~PersistentReadDelegate() override;

    void didReceiveResponse(UrlSessionTask& task, const UrlResponse& response, ResponseCompletion completion) override;
    void didReceiveData(UrlSessionTask& task, std::vector<uint8_t> data) override;
    void didFinishCollectingMetrics(UrlSessionTask& task, const UrlSessionTaskMetrics& metrics) override;
    void didComplete(UrlSessionTask& task, const std::optional<UrlError>& error) override;

    void releaseTicket();

    const std::weak_ptr<AVIOReader> reader;
    const int64_t generation;
    const std::string originURL;

private:
    std::mutex _ticketLock;
    std::optional<OriginRequestBudget::Ticket> _ticket;
};

// One bounded fetch whose body is collected in memory (chunks, detours, HEAD and 1-byte probes).
class ChunkFetchDelegate : public ReaderTaskDelegate {
public:
    ChunkFetchDelegate(std::map<std::string, std::string> extraHeaders, std::optional<int64_t> bodyLimit,
                       std::optional<SourceNetworkDiagnostics::Context> context);

    void didReceiveResponse(UrlSessionTask& task, const UrlResponse& response, ResponseCompletion completion) override;
    void didReceiveData(UrlSessionTask& task, std::vector<uint8_t> data) override;
    void didComplete(UrlSessionTask& task, const std::optional<UrlError>& error) override;

    const std::optional<int64_t> bodyLimit;
    std::vector<uint8_t> body;
    std::optional<UrlResponse> response;
    std::optional<UrlError> error;
    bool truncated = false;
    std::function<void(const std::optional<UrlResponse>&)> onCompletion;
    std::function<void(const std::string&)> onResolved;
    std::function<void(int64_t)> onBodyReserve;
};

// The forward-only streaming transfer.
class StreamingDelegate : public ReaderTaskDelegate {
public:
    StreamingDelegate(std::map<std::string, std::string> extraHeaders,
                      std::optional<SourceNetworkDiagnostics::Context> context);

    void didReceiveResponse(UrlSessionTask& task, const UrlResponse& response, ResponseCompletion completion) override;
    void didReceiveData(UrlSessionTask& task, std::vector<uint8_t> data) override;
    void didComplete(UrlSessionTask& task, const std::optional<UrlError>& error) override;

    std::function<void(std::vector<uint8_t>)> onData;
    std::function<void(const std::optional<UrlError>&)> onComplete;
    std::function<void(const UrlResponse&)> onResponse;
    std::function<void(int status, const std::string& url)> onRefused;
};

// A size probe: only the response head is wanted, the body is never taken.
class ProbeDelegate : public ReaderTaskDelegate {
public:
    ProbeDelegate(std::map<std::string, std::string> extraHeaders,
                  std::optional<SourceNetworkDiagnostics::Context> context);

    void didReceiveResponse(UrlSessionTask& task, const UrlResponse& response, ResponseCompletion completion) override;
    void didComplete(UrlSessionTask& task, const std::optional<UrlError>& error) override;

    std::optional<int64_t> totalSize;
    int statusCode = 0;
    std::optional<UrlResponse> response;
    std::optional<UrlError> error;
    std::function<void(const std::optional<UrlResponse>&)> onCompletion;
    std::function<void(const std::string&)> onResolved;
};

// The suffix-range fetch of a source's last bytes.
class TailPrefetchDelegate : public ReaderTaskDelegate {
public:
    enum class Verdict { declinedByOrigin, transportFailure, unrelated };
    struct Outcome {
        bool isSpan = false;
        int64_t start = 0;
        std::vector<uint8_t> data;
        std::string reason;
        Verdict verdict = Verdict::unrelated;
    };

    TailPrefetchDelegate(int64_t expectedLength, std::map<std::string, std::string> extraHeaders,
                         std::optional<SourceNetworkDiagnostics::Context> context);

    void didReceiveResponse(UrlSessionTask& task, const UrlResponse& response, ResponseCompletion completion) override;
    void didReceiveData(UrlSessionTask& task, std::vector<uint8_t> data) override;
    void didComplete(UrlSessionTask& task, const std::optional<UrlError>& error) override;

    Outcome outcome(const std::optional<UrlError>& error) const;
    // The start of the span a 206's Content-Range describes, or none.
    static std::optional<int64_t> tailSpanStart(const std::optional<std::string>& contentRange, int64_t expectedLength);

    const int64_t expectedLength;
    std::vector<uint8_t> buffer;
    std::optional<int64_t> spanStart;
    std::optional<std::pair<std::string, Verdict>> rejection;
    std::function<void(Outcome)> onOutcome;
};

} // namespace nimbra
