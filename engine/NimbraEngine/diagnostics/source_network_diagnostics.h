#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "types/source_network_context.h"
#include "platform/engine_task.h"
#include "platform/url_error.h"
#include "platform/url_session.h"

namespace nimbra::SourceNetworkDiagnostics {

// The role of a traced request ("PersistentRead", "ChunkFetch", "HLSPlaylist", ...).
struct Role {
    std::string rawValue;
    bool operator==(const Role&) const = default;
};

// The phase of a trace event ("response", "redirect", "completed", "body_limit_exceeded", ...).
struct Phase {
    std::string rawValue;
    bool operator==(const Phase&) const = default;
};

// One traced source request; made by the caller of a transfer and passed to every record
// call of that request.
class Trace {
public:
    Trace(Role role, std::optional<Context> context);
    const Uuid id; // fresh for each request
    const Role role;
    const double start; // system uptime in seconds at creation
    const std::optional<Context> context;
};

struct Event {
    Uuid requestID;
    Role role;
    Phase phase;
    std::optional<std::string> originalURL;
    std::optional<std::string> url;
    std::optional<int> status;
    std::optional<int> urlErrorCode;
    int64_t bytes = 0;
    int64_t elapsedMilliseconds = 0;
    std::optional<int64_t> dnsMilliseconds;
    std::optional<int64_t> connectMilliseconds;
    std::optional<int64_t> tlsMilliseconds;
    std::optional<int64_t> responseMilliseconds;
    std::optional<bool> reusedConnection;
    std::optional<Context> context;
};

using EventHandler = std::function<void(const Event&)>;

// The process-wide receiver of trace events, replaced and read under its own lock and called
// after the lock is released. Without one, nothing is recorded.
void setEventHandler(EventHandler handler);
bool hasEventHandler();

// Hands a ready-made event to the installed handler; does nothing without one. Layers that
// run their own transfers (the persistent HTTP/1.1 transport) report through this.
void record(const Event& event);

// The request with `context` attached (replacing any earlier one), or with the attachment
// removed when `context` is none. The attachment travels with copies of the request,
// redirects included, and is never sent.
UrlRequest attach(UrlRequest request, const std::optional<Context>& context);
// The context attached to `request` by attach, or none.
std::optional<Context> context(const UrlRequest& request);

// The context bound to the calling task (none outside a traced task); a load binds it to its
// options' context for its whole duration with currentContext().withValue(context, body).
const TaskLocal<std::optional<Context>>& currentContext();

// Seconds of system uptime (the clock traces are timed on).
double uptimeSeconds();

// A redirect of `task`: phase "redirect", the redirect's status, the proposed URL (the task's
// current URL when there is none).
void recordRedirect(const UrlSessionTask& task, const UrlResponse& redirectResponse,
    const std::optional<UrlRequest>& proposedRequest, const Trace& trace);
// The response head of `task`: phase "response".
void recordResponseHead(const UrlSessionTask& task, const std::optional<UrlResponse>& response, const Trace& trace);
// The end of `task` with `phase` ("completed", "complete", "body_limit_exceeded", ...).
void recordCompletion(
    const UrlSessionTask& task, const std::optional<UrlError>& error, const std::string& phase, const Trace& trace);
// The names some readers use for the same records.
inline void recordRedirectEvent(const UrlSessionTask& task, const UrlResponse& redirectResponse,
    const std::optional<UrlRequest>& proposedRequest, const Trace& trace)
{
    recordRedirect(task, redirectResponse, proposedRequest, trace);
}
inline void recordResponseEvent(
    const UrlSessionTask& task, const std::optional<UrlResponse>& response, const Trace& trace)
{
    recordResponseHead(task, response, trace);
}
inline void recordStart(const UrlSessionTask& task, const std::optional<UrlResponse>& response, const Trace& trace)
{
    recordResponseHead(task, response, trace);
}
// The task's timings: DNS, connect, TLS and response milliseconds and connection reuse.
void recordMetrics(const UrlSessionTask& task, const UrlSessionTaskMetrics& metrics, const Trace& trace);

// The URL error code of an error (also through its underlying error); none for no error or
// an error of another kind. -999 is a cancellation.
std::optional<int> urlErrorCode(const std::optional<UrlError>& error);
std::optional<int> urlErrorCode(const std::exception_ptr& error);

// One line for logs: domain, code, failing URL and transport code for URL errors, the
// error's own text otherwise.
std::string describeError(const UrlError& error);
std::string describeError(const std::exception_ptr& error);

} // namespace nimbra::SourceNetworkDiagnostics
