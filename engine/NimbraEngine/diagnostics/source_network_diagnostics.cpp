#include "diagnostics/source_network_diagnostics.h"

#include <time.h>

#include <chrono>
#include <cmath>
#include <mutex>

#include "types/playback_error.h"

namespace nimbra::SourceNetworkDiagnostics {
namespace {

struct HandlerSlot {
    std::mutex lock;
    EventHandler handler;
};

HandlerSlot& slot()
{
    static HandlerSlot* s = new HandlerSlot(); // made on first use
    return *s;
}

EventHandler handler()
{
    HandlerSlot& s = slot();
    std::lock_guard l(s.lock);
    return s.handler;
}

int64_t elapsedMs(const Trace& trace)
{
    const double ms = (uptimeSeconds() - trace.start) * 1000.0;
    return ms > 0 ? static_cast<int64_t>(ms) : 0;
}

Event baseEvent(const UrlSessionTask& task, const Trace& trace, std::string phase)
{
    Event e;
    e.requestID = trace.id;
    e.role = trace.role;
    e.phase = Phase{std::move(phase)};
    e.originalURL = task.originalRequest().url;
    e.url = task.currentRequest().url;
    e.bytes = task.countOfBytesReceived();
    e.elapsedMilliseconds = elapsedMs(trace);
    e.context = trace.context;
    return e;
}

std::optional<int64_t> millisBetween(
    const std::optional<EngineClock::TimePoint>& from, const std::optional<EngineClock::TimePoint>& to)
{
    if (!from || !to || *to < *from)
        return std::nullopt;
    return std::chrono::duration_cast<std::chrono::milliseconds>(*to - *from).count();
}

} // namespace

double uptimeSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

Trace::Trace(Role r, std::optional<Context> c)
    : id(Uuid::random())
    , role(std::move(r))
    , start(uptimeSeconds())
    , context(std::move(c))
{
}

void setEventHandler(EventHandler h)
{
    HandlerSlot& s = slot();
    std::lock_guard l(s.lock);
    s.handler = std::move(h);
}

bool hasEventHandler()
{
    return static_cast<bool>(handler());
}

void record(const Event& event)
{
    if (EventHandler h = handler())
        h(event);
}

UrlRequest attach(UrlRequest request, const std::optional<Context>& context)
{
    request.diagnosticsContext = context ? std::make_shared<const Context>(*context) : nullptr;
    return request;
}

std::optional<Context> context(const UrlRequest& request)
{
    if (!request.diagnosticsContext)
        return std::nullopt;
    return *request.diagnosticsContext;
}

const TaskLocal<std::optional<Context>>& currentContext()
{
    static const TaskLocal<std::optional<Context>> local{std::nullopt};
    return local;
}

void recordRedirect(const UrlSessionTask& task, const UrlResponse& redirectResponse,
    const std::optional<UrlRequest>& proposedRequest, const Trace& trace)
{
    EventHandler h = handler();
    if (!h)
        return;
    Event e = baseEvent(task, trace, "redirect");
    if (proposedRequest && !proposedRequest->url.empty())
        e.url = proposedRequest->url;
    e.status = redirectResponse.statusCode;
    h(e);
}

void recordResponseHead(const UrlSessionTask& task, const std::optional<UrlResponse>& response, const Trace& trace)
{
    EventHandler h = handler();
    if (!h)
        return;
    Event e = baseEvent(task, trace, "response");
    if (response) {
        if (!response->url.empty())
            e.url = response->url;
        if (response->statusCode > 0)
            e.status = response->statusCode;
    }
    h(e);
}

void recordCompletion(
    const UrlSessionTask& task, const std::optional<UrlError>& error, const std::string& phase, const Trace& trace)
{
    EventHandler h = handler();
    if (!h)
        return;
    Event e = baseEvent(task, trace, phase);
    if (auto r = task.response(); r && r->statusCode > 0)
        e.status = r->statusCode;
    e.urlErrorCode = urlErrorCode(error);
    h(e);
}

void recordMetrics(const UrlSessionTask& task, const UrlSessionTaskMetrics& metrics, const Trace& trace)
{
    EventHandler h = handler();
    if (!h)
        return;
    Event e = baseEvent(task, trace, "metrics");
    if (!metrics.transactionMetrics.empty()) {
        const auto& m = metrics.transactionMetrics.back();
        const std::optional<EngineClock::TimePoint> fetchStart = m.fetchStart;
        e.status = m.statusCode;
        e.dnsMilliseconds = millisBetween(fetchStart, m.domainLookupEnd);
        e.connectMilliseconds = millisBetween(m.domainLookupEnd ? m.domainLookupEnd : fetchStart, m.connectEnd);
        e.tlsMilliseconds = millisBetween(m.connectEnd, m.secureConnectionEnd);
        e.responseMilliseconds = millisBetween(m.requestStart, m.responseStart);
        e.reusedConnection = m.reusedConnection;
    }
    h(e);
}

std::optional<int> urlErrorCode(const std::optional<UrlError>& error)
{
    if (!error)
        return std::nullopt;
    const UrlError* e = &*error;
    while (e) {
        if (e->domain() == kUrlErrorDomain)
            return e->numericCode();
        e = e->underlying.get();
    }
    return std::nullopt;
}

std::optional<int> urlErrorCode(const std::exception_ptr& error)
{
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const UrlError& e) {
        return urlErrorCode(std::optional<UrlError>(e));
    } catch (const ReportableError& e) {
        if (e.errorDomain() == kUrlErrorDomain)
            return static_cast<int>(e.errorCode());
    } catch (...) {
    }
    return std::nullopt;
}

std::string describeError(const UrlError& error)
{
    std::string text = std::string(kUrlErrorDomain) + " code=" + std::to_string(error.numericCode());
    if (!error.message.empty())
        text += " \"" + error.message + "\"";
    if (!error.failingUrl.empty())
        text += " url=" + error.failingUrl;
    if (error.transportCode != 0)
        text += " transport=" + std::to_string(error.transportCode);
    if (error.underlying)
        text += " underlying=(" + describeError(*error.underlying) + ")";
    return text;
}

std::string describeError(const std::exception_ptr& error)
{
    if (!error)
        return "no error";
    try {
        std::rethrow_exception(error);
    } catch (const UrlError& e) {
        return describeError(e);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

} // namespace nimbra::SourceNetworkDiagnostics
