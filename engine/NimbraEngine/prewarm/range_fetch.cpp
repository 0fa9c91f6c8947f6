#include "prewarm/range_fetch.h"

#include "diagnostics/engine_log.h"
#include "prewarm/source_prewarm_store.h"
#include "source/range_requests.h"

#include <condition_variable>

namespace nimbra {

namespace RangeFetch {

std::shared_ptr<UrlSession> makeSession()
{
    UrlSessionConfiguration configuration;
    configuration.name = "nimbra.avio.callbacks";
    configuration.resourceTimeout = std::chrono::seconds(60);
    configuration.maximumConnectionsPerHost = 2;
    return UrlSession::create(configuration);
}

std::shared_ptr<UrlSession> session()
{
    static const std::shared_ptr<UrlSession> shared = makeSession();
    return shared;
}

std::optional<std::tuple<int64_t, int64_t, int64_t>> parseContentRange(const std::string& raw)
{
    auto first = raw.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::nullopt;
    std::string value = raw.substr(first, raw.find_last_not_of(" \t\r\n") - first + 1);
    if (value.rfind("bytes ", 0) != 0)
        return std::nullopt;
    value = value.substr(6);
    auto slash = value.find('/');
    if (slash == std::string::npos || value.find('/', slash + 1) != std::string::npos)
        return std::nullopt;
    std::string range = value.substr(0, slash);
    auto dash = range.find('-');
    if (dash == std::string::npos || range.find('-', dash + 1) != std::string::npos)
        return std::nullopt;
    auto start = RangeRequests::parseDecimal(range.substr(0, dash));
    auto end = RangeRequests::parseDecimal(range.substr(dash + 1));
    auto total = RangeRequests::parseDecimal(value.substr(slash + 1));
    if (!start || !end || !total || *start < 0 || *end < *start || *end >= *total)
        return std::nullopt;
    return std::make_tuple(*start, *end, *total);
}

Result run(const std::string& url, const std::map<std::string, std::string>& extraHeaders, int64_t requestedStart,
           int64_t requestedLength, const std::string& label, const std::shared_ptr<UrlSession>& session,
           const CancellationToken& token, OriginRequestBudget* budgetOrNone)
{
    OriginRequestBudget& budget = budgetOrNone ? *budgetOrNone : OriginRequestBudget::shared();
    auto ticket = budget.tryAcquire(url, label);
    if (!ticket)
        throw PrewarmDecline("no origin request slot free (#377)");
    UrlRequest request(url);
    request.headers.set("Range", RangeRequests::closedRange(requestedStart, requestedStart + requestedLength - 1));
    for (const auto& [name, value] : extraHeaders)
        request.headers.set(name, value);
    auto delegate = std::make_shared<RangeFetchDelegate>(extraHeaders, requestedStart, requestedLength, budget);
    auto task = session->dataTask(request, delegate);

    std::mutex mutex;
    std::condition_variable cv;
    std::optional<RangeFetchDelegate::Outcome> outcome;
    auto registration = token.onCancel([task] { task->cancel(); });
    delegate->await([&](RangeFetchDelegate::Outcome arrived) {
        budget.release(ticket);
        std::lock_guard lock(mutex);
        outcome = std::move(arrived);
        cv.notify_all();
    });
    task->resume();
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return outcome.has_value(); });
    registration.reset();
    if (outcome->body)
        return std::move(*outcome->body);
    throw PrewarmDecline(outcome->rejected);
}

std::pair<int64_t, std::optional<std::vector<uint8_t>>> fetchTail(const std::string& url,
                                                                  const std::map<std::string, std::string>& headers,
                                                                  const std::string& sourceURL, int64_t start,
                                                                  int64_t length, const CancellationToken& token,
                                                                  OriginRequestBudget* budget)
{
    try {
        auto result = run(url, headers, start, length, "prewarm tail", session(), token, budget);
        if (result.start == start)
            return {start, std::move(result.body)};
    } catch (const PrewarmDecline&) {
    }
    EngineLog::log("[SourcePrewarm] trailing object not retained for " + lastPathComponent(sourceURL)
                       + "; the head alone is warm",
                   EngineLog::Category::demux);
    return {0, std::nullopt};
}

} // namespace RangeFetch

RangeFetchDelegate::RangeFetchDelegate(std::map<std::string, std::string> extraHeaders_, int64_t requestedStart_,
                                       int64_t requestedLength_, OriginRequestBudget& budget)
    : extraHeaders(std::move(extraHeaders_))
    , requestedStart(requestedStart_)
    , requestedLength(requestedLength_)
    , _budget(budget)
{
}

void RangeFetchDelegate::willPerformHTTPRedirection(UrlSessionTask& task, const UrlResponse&, UrlRequest proposed,
                                                    RedirectCompletion completion)
{
    const std::string first = task.originalRequest().url;
    if (!first.empty() && !proposed.url.empty())
        _budget.foldTarget(first, proposed.url);
    std::optional<std::string> anchor;
    if (!first.empty())
        anchor = first;
    completion(RangeFetch::makeRequest(proposed, anchor, task.originalRequest().headers.value("Range"), extraHeaders));
}

void RangeFetchDelegate::didReceiveResponse(UrlSessionTask& task, const UrlResponse& response,
                                            ResponseCompletion completion)
{
    const int status = response.statusCode;
    if (status == 206) {
        auto header = response.headers.value("Content-Range");
        auto parsed = header ? RangeFetch::parseContentRange(*header) : std::nullopt;
        if (!parsed) {
            rejection = "Content-Range: " + header.value_or("absent");
        } else if (std::get<0>(*parsed) != requestedStart
                   || std::get<1>(*parsed) - std::get<0>(*parsed) + 1 > requestedLength) {
            rejection = "Content-Range: " + *header + " is not the bytes=" + std::to_string(requestedStart) + "-"
                + std::to_string(requestedStart + requestedLength - 1) + " that was asked for";
        } else {
            contentRange = parsed;
            respondedURL = response.url.empty() ? task.currentRequest().url : response.url;
            contentType = response.headers.value("Content-Type");
            completion(ResponseDisposition::allow);
            return;
        }
    } else if (status == 200) {
        rejection = "status=200: this origin ignores Range and would have sent the whole source";
    } else {
        rejection = "status=" + std::to_string(status);
        if (RangeRequests::isServiceRefusal(status)) {
            std::string url = !response.url.empty() ? response.url : task.originalRequest().url;
            _budget.recordAnswer(url, status, std::nullopt);
        }
    }
    completion(ResponseDisposition::cancel);
}

void RangeFetchDelegate::didReceiveData(UrlSessionTask&, std::vector<uint8_t> data)
{
    if (!contentRange)
        return;
    const int64_t length = std::get<1>(*contentRange) - std::get<0>(*contentRange) + 1;
    const int64_t room = length - static_cast<int64_t>(buffer.size());
    if (room <= 0)
        return;
    const auto n = std::min<int64_t>(room, static_cast<int64_t>(data.size()));
    buffer.insert(buffer.end(), data.begin(), data.begin() + n);
}

RangeFetchDelegate::Outcome RangeFetchDelegate::makeOutcome(const std::optional<UrlError>& error) const
{
    Outcome outcome;
    if (rejection) {
        outcome.rejected = *rejection;
    } else if (error) {
        outcome.rejected = "transport: " + error->message;
    } else if (!contentRange) {
        outcome.rejected = "no usable response header";
    } else {
        const auto [start, end, total] = *contentRange;
        const int64_t n = end - start + 1;
        if (static_cast<int64_t>(buffer.size()) == n) {
            RangeFetch::Result result;
            result.body = buffer;
            result.start = start;
            result.end = end;
            result.total = total;
            result.respondedURL = respondedURL;
            result.contentType = contentType;
            outcome.body = std::move(result);
        } else {
            outcome.rejected = "short body: " + std::to_string(buffer.size()) + "B of " + std::to_string(n) + "B";
        }
    }
    return outcome;
}

void RangeFetchDelegate::didComplete(UrlSessionTask&, const std::optional<UrlError>& error)
{
    deliver(makeOutcome(error));
}

void RangeFetchDelegate::deliver(Outcome outcome)
{
    std::function<void(Outcome)> receiver;
    {
        std::lock_guard lock(_handoff);
        if (!_onOutcome) {
            _landed = std::move(outcome);
            return;
        }
        receiver = std::move(_onOutcome);
        _onOutcome = nullptr;
    }
    receiver(std::move(outcome));
}

void RangeFetchDelegate::await(std::function<void(Outcome)> onOutcome)
{
    std::optional<Outcome> landed;
    {
        std::lock_guard lock(_handoff);
        if (!_landed) {
            _onOutcome = std::move(onOutcome);
            return;
        }
        landed = std::move(_landed);
        _landed.reset();
    }
    onOutcome(std::move(*landed));
}

} // namespace nimbra
