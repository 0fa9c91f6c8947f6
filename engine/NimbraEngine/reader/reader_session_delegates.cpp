#include "reader/reader_session_delegates.h"

#include "diagnostics/engine_log.h"
#include "reader/avio_reader.h"
#include "source/range_fetch_request.h"
#include "source/range_requests.h"
#include "source/reader_transport_log.h"

#include <algorithm>
#include <cmath>

namespace nimbra {

namespace {

std::string trimmed(const std::string& text)
{
    auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::vector<std::string> splitDroppingEmpty(const std::string& text, char separator, size_t maximum)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = pieces.size() + 1 == maximum ? std::string::npos : text.find(separator, start);
        std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!piece.empty())
            pieces.push_back(piece);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return pieces;
}

} // namespace

ReaderTaskDelegate::ReaderTaskDelegate(std::string role, std::optional<SourceNetworkDiagnostics::Context> context,
                                       std::map<std::string, std::string> extraHeaders_)
    : sourceTrace(SourceNetworkDiagnostics::Role{std::move(role)}, std::move(context))
    , extraHeaders(std::move(extraHeaders_))
{
}

UrlRequest ReaderTaskDelegate::redirectedRequest(const UrlSessionTask& task, const UrlRequest& proposed,
                                                 const std::map<std::string, std::string>& extraHeaders)
{
    const std::string start = task.originalRequest().url;
    if (!start.empty() && !proposed.url.empty())
        OriginRequestBudget::shared().foldTarget(start, proposed.url);
    std::optional<std::string> anchor;
    if (!start.empty())
        anchor = start;
    return RangeFetch::makeRequest(proposed, anchor, task.originalRequest().headers.value("Range"), extraHeaders);
}

void ReaderTaskDelegate::willPerformHTTPRedirection(UrlSessionTask& task, const UrlResponse& response,
                                                    UrlRequest proposed, RedirectCompletion completion)
{
    SourceNetworkDiagnostics::recordRedirect(task, response, proposed, sourceTrace);
    completion(redirectedRequest(task, proposed, extraHeaders));
}

void ReaderTaskDelegate::didFinishCollectingMetrics(UrlSessionTask& task, const UrlSessionTaskMetrics& metrics)
{
    SourceNetworkDiagnostics::recordMetrics(task, metrics, sourceTrace);
}

// --- hop timings ---

namespace {
int64_t roundedMs(double ms) { return static_cast<int64_t>(std::llround(ms)); }
} // namespace

std::optional<HopTiming> HopTiming::from(const UrlSessionTransactionMetrics& metric)
{
    auto parts = UrlParts::parse(metric.requestUrl);
    if (!parts || parts->host.empty() || !metric.responseStart || !metric.responseEnd)
        return std::nullopt;
    HopTiming hop;
    hop.host = parts->host;
    if (parts->port >= 0)
        hop.port = parts->port;
    else if (parts->scheme == "https")
        hop.port = 443;
    else if (parts->scheme == "http")
        hop.port = 80;
    else
        return std::nullopt;
    if (metric.statusCode)
        hop.status = *metric.statusCode;
    hop.ttfbMs = std::chrono::duration<double, std::milli>(*metric.responseStart - metric.fetchStart).count();
    hop.totalMs = std::chrono::duration<double, std::milli>(*metric.responseEnd - metric.fetchStart).count();
    return hop;
}

std::string HopTiming::summary() const
{
    std::string text = host + ":" + std::to_string(port);
    if (status)
        text += " status=" + std::to_string(*status);
    text += " ttfb=" + std::to_string(roundedMs(ttfbMs)) + "ms total=" + std::to_string(roundedMs(totalMs)) + "ms";
    return text;
}

std::optional<std::string> slowFirstByteLine(const std::vector<HopTiming>& hops, double taskSeconds)
{
    if (hops.empty())
        return std::nullopt;
    double sum = 0;
    for (const auto& hop : hops)
        sum += hop.ttfbMs;
    if (sum <= 1000)
        return std::nullopt;
    std::string line = "[AVIOReader] slow first byte: task=" + std::to_string(roundedMs(taskSeconds * 1000)) + "ms over "
        + std::to_string(hops.size()) + " hops: ";
    for (size_t i = 0; i < hops.size(); ++i)
        line += (i ? " -> " : "") + hops[i].summary();
    return line;
}

// --- PersistentReadDelegate ---

PersistentReadDelegate::PersistentReadDelegate(std::weak_ptr<AVIOReader> reader_, int64_t generation_,
                                               std::map<std::string, std::string> extraHeaders_,
                                               std::optional<OriginRequestBudget::Ticket> ticket,
                                               std::string originURL_,
                                               std::optional<SourceNetworkDiagnostics::Context> context)
    : ReaderTaskDelegate("PersistentRead", std::move(context), std::move(extraHeaders_))
    , reader(std::move(reader_))
    , generation(generation_)
    , originURL(std::move(originURL_))
    , _ticket(std::move(ticket))
{
}

PersistentReadDelegate::~PersistentReadDelegate() { releaseTicket(); }

void PersistentReadDelegate::releaseTicket()
{
    std::optional<OriginRequestBudget::Ticket> ticket;
    {
        std::lock_guard lock(_ticketLock);
        ticket = std::move(_ticket);
        _ticket.reset();
    }
    if (!ticket)
        return;
    if (auto owner = reader.lock())
        owner->_budget.release(ticket);
    else
        OriginRequestBudget::shared().release(ticket);
}

void PersistentReadDelegate::didReceiveResponse(UrlSessionTask& task, const UrlResponse& response,
                                                ResponseCompletion completion)
{
    SourceNetworkDiagnostics::recordResponseHead(task, response, sourceTrace);
    auto owner = reader.lock();
    if (!owner) {
        completion(ResponseDisposition::cancel);
        return;
    }
    std::string url = task.currentRequest().url;
    if (url.empty())
        url = response.url;
    completion(owner->acceptHeldResponse(response, url, generation) ? ResponseDisposition::allow
                                                                    : ResponseDisposition::cancel);
}

void PersistentReadDelegate::didReceiveData(UrlSessionTask&, std::vector<uint8_t> data)
{
    if (auto owner = reader.lock())
        owner->deliverHeldBytes(std::move(data), generation);
}

void PersistentReadDelegate::didFinishCollectingMetrics(UrlSessionTask& task, const UrlSessionTaskMetrics& metrics)
{
    SourceNetworkDiagnostics::recordMetrics(task, metrics, sourceTrace);
    ReaderTransportLog::record(metrics, originURL);
    std::vector<HopTiming> hops;
    for (const auto& transaction : metrics.transactionMetrics)
        if (auto hop = HopTiming::from(transaction))
            hops.push_back(*hop);
    if (auto line = slowFirstByteLine(hops, std::chrono::duration<double>(metrics.taskDuration).count()))
        EngineLog::log(*line, EngineLog::Category::engine);
}

void PersistentReadDelegate::didComplete(UrlSessionTask& task, const std::optional<UrlError>& error)
{
    SourceNetworkDiagnostics::recordCompletion(task, error, "complete", sourceTrace);
    releaseTicket();
    if (auto owner = reader.lock())
        owner->heldConnectionEnded(error, generation);
}

// --- ChunkFetchDelegate ---

ChunkFetchDelegate::ChunkFetchDelegate(std::map<std::string, std::string> extraHeaders_,
                                       std::optional<int64_t> bodyLimit_,
                                       std::optional<SourceNetworkDiagnostics::Context> context)
    : ReaderTaskDelegate("ChunkFetch", std::move(context), std::move(extraHeaders_))
    , bodyLimit(bodyLimit_)
{
}

void ChunkFetchDelegate::didReceiveResponse(UrlSessionTask& task, const UrlResponse& response_,
                                            ResponseCompletion completion)
{
    SourceNetworkDiagnostics::recordResponseHead(task, response_, sourceTrace);
    response = response_;
    const int64_t expected = response_.expectedContentLength();
    int64_t reserve = 0;
    if (expected >= 1) {
        if (!bodyLimit)
            reserve = std::min<int64_t>(expected, 8388608);
        else if (*bodyLimit < 1)
            reserve = 0;
        else
            reserve = std::min(*bodyLimit, expected);
    }
    if (onBodyReserve)
        onBodyReserve(reserve);
    if (reserve > 0)
        body.reserve(static_cast<size_t>(reserve));
    if ((response_.statusCode == 200 || response_.statusCode == 206) && onResolved) {
        const std::string current = task.currentRequest().url;
        if (!current.empty())
            onResolved(current);
    }
    completion(ResponseDisposition::allow);
}

void ChunkFetchDelegate::didReceiveData(UrlSessionTask& task, std::vector<uint8_t> data)
{
    if (data.empty())
        return;
    const int64_t room = bodyLimit ? *bodyLimit - static_cast<int64_t>(body.size()) : INT64_MAX;
    if (room >= static_cast<int64_t>(data.size())) {
        // The first piece becomes the body unless a larger reservation is waiting for it.
        if (body.empty() && body.capacity() <= data.capacity())
            body = std::move(data);
        else
            body.insert(body.end(), data.begin(), data.end());
        return;
    }
    if (room > 0)
        body.insert(body.end(), data.begin(), data.begin() + room);
    truncated = true;
    task.cancel();
}

void ChunkFetchDelegate::didComplete(UrlSessionTask& task, const std::optional<UrlError>& error_)
{
    SourceNetworkDiagnostics::recordCompletion(task, error_, "complete", sourceTrace);
    error = error_;
    if (onCompletion)
        onCompletion(response);
}

// --- StreamingDelegate ---

StreamingDelegate::StreamingDelegate(std::map<std::string, std::string> extraHeaders_,
                                     std::optional<SourceNetworkDiagnostics::Context> context)
    : ReaderTaskDelegate("Streaming", std::move(context), std::move(extraHeaders_))
{
}

void StreamingDelegate::didReceiveResponse(UrlSessionTask& task, const UrlResponse& response,
                                           ResponseCompletion completion)
{
    SourceNetworkDiagnostics::recordResponseHead(task, response, sourceTrace);
    if (response.statusCode != 200 && response.statusCode != 206) {
        std::string url = task.currentRequest().url;
        if (url.empty())
            url = response.url;
        if (onRefused)
            onRefused(response.statusCode, url);
        completion(ResponseDisposition::cancel);
        return;
    }
    if (onResponse)
        onResponse(response);
    completion(ResponseDisposition::allow);
}

void StreamingDelegate::didReceiveData(UrlSessionTask&, std::vector<uint8_t> data)
{
    if (onData)
        onData(std::move(data));
}

void StreamingDelegate::didComplete(UrlSessionTask& task, const std::optional<UrlError>& error)
{
    SourceNetworkDiagnostics::recordCompletion(task, error, "complete", sourceTrace);
    if (onComplete)
        onComplete(error);
}

// --- ProbeDelegate ---

ProbeDelegate::ProbeDelegate(std::map<std::string, std::string> extraHeaders_,
                             std::optional<SourceNetworkDiagnostics::Context> context)
    : ReaderTaskDelegate("Probe", std::move(context), std::move(extraHeaders_))
{
}

void ProbeDelegate::didReceiveResponse(UrlSessionTask& task, const UrlResponse& response_,
                                       ResponseCompletion completion)
{
    SourceNetworkDiagnostics::recordResponseHead(task, response_, sourceTrace);
    statusCode = response_.statusCode;
    response = response_;
    if (response_.statusCode >= 200 && response_.statusCode <= 299 && onResolved) {
        const std::string current = task.currentRequest().url;
        if (!current.empty())
            onResolved(current);
    }
    totalSize = RangeRequests::responseTotalSize(response_, 0);
    completion(ResponseDisposition::cancel);
}

void ProbeDelegate::didComplete(UrlSessionTask& task, const std::optional<UrlError>& error_)
{
    SourceNetworkDiagnostics::recordCompletion(task, error_, "complete", sourceTrace);
    error = error_;
    if (onCompletion)
        onCompletion(response);
}

// --- TailPrefetchDelegate ---

TailPrefetchDelegate::TailPrefetchDelegate(int64_t expectedLength_, std::map<std::string, std::string> extraHeaders_,
                                           std::optional<SourceNetworkDiagnostics::Context> context)
    : ReaderTaskDelegate("TailPrefetch", std::move(context), std::move(extraHeaders_))
    , expectedLength(expectedLength_)
{
}

std::optional<int64_t> TailPrefetchDelegate::tailSpanStart(const std::optional<std::string>& contentRange,
                                                           int64_t expectedLength)
{
    if (!contentRange)
        return std::nullopt;
    std::string value = *contentRange;
    for (size_t at; (at = value.find("bytes ")) != std::string::npos;)
        value.erase(at, 6);
    auto halves = splitDroppingEmpty(value, '/', 2);
    if (halves.size() != 2)
        return std::nullopt;
    auto total = RangeRequests::parseDecimal(trimmed(halves[1]));
    auto bounds = splitDroppingEmpty(halves[0], '-', 2);
    if (!total || bounds.size() != 2)
        return std::nullopt;
    auto start = RangeRequests::parseDecimal(trimmed(bounds[0]));
    auto end = RangeRequests::parseDecimal(trimmed(bounds[1]));
    if (!start || !end || *start < 0 || *end < *start || *total != *end + 1 || *end - *start + 1 != expectedLength)
        return std::nullopt;
    return start;
}

void TailPrefetchDelegate::didReceiveResponse(UrlSessionTask& task, const UrlResponse& response,
                                              ResponseCompletion completion)
{
    SourceNetworkDiagnostics::recordResponseHead(task, response, sourceTrace);
    const int status = response.statusCode;
    if (status == 206) {
        spanStart = tailSpanStart(response.headers.value("Content-Range"), expectedLength);
        if (spanStart) {
            completion(ResponseDisposition::allow);
            return;
        }
        rejection = {"Content-Range: " + response.headers.value("Content-Range").value_or("absent")
                         + " does not describe the " + std::to_string(expectedLength) + "B asked for",
                     Verdict::declinedByOrigin};
    } else if (status == 200 || status == 416) {
        rejection = {"status=" + std::to_string(status) + " (no suffix range support)", Verdict::declinedByOrigin};
    } else {
        rejection = {"status=" + std::to_string(status) + " (about the resource, not the range form)",
                     Verdict::unrelated};
    }
    completion(ResponseDisposition::cancel);
}

void TailPrefetchDelegate::didReceiveData(UrlSessionTask&, std::vector<uint8_t> data)
{
    const int64_t room = expectedLength - static_cast<int64_t>(buffer.size());
    if (room <= 0)
        return;
    if (static_cast<int64_t>(data.size()) > room)
        data.resize(static_cast<size_t>(room));
    if (buffer.empty())
        buffer = std::move(data);
    else
        buffer.insert(buffer.end(), data.begin(), data.end());
}

TailPrefetchDelegate::Outcome TailPrefetchDelegate::outcome(const std::optional<UrlError>& error) const
{
    Outcome result;
    if (rejection) {
        result.reason = rejection->first;
        result.verdict = rejection->second;
    } else if (error) {
        result.reason = "transport: " + error->message;
        // A prefetch cancelled by its own reader (closing) says nothing about the origin.
        result.verdict = error->isCancellation() ? Verdict::unrelated : Verdict::transportFailure;
    } else if (!spanStart) {
        result.reason = "no usable response header";
        result.verdict = Verdict::declinedByOrigin;
    } else if (static_cast<int64_t>(buffer.size()) == expectedLength) {
        result.isSpan = true;
        result.start = *spanStart;
        result.data = buffer;
    } else {
        result.reason = "short body: " + std::to_string(buffer.size()) + "B of " + std::to_string(expectedLength) + "B";
        result.verdict = Verdict::declinedByOrigin;
    }
    return result;
}

void TailPrefetchDelegate::didComplete(UrlSessionTask& task, const std::optional<UrlError>& error)
{
    SourceNetworkDiagnostics::recordCompletion(task, error, "complete", sourceTrace);
    auto callback = std::move(onOutcome);
    onOutcome = nullptr;
    if (callback)
        callback(outcome(error));
}

} // namespace nimbra
