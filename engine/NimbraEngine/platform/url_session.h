#pragma once

#include "platform/cancellation.h"
#include "platform/engine_clock.h"
#include "platform/engine_tls.h"
#include "platform/executor.h"
#include "platform/url_error.h"
#include "platform/url_types.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace nimbra {

class UrlSession;
class UrlSessionTask;

// Timings and transport facts of one request/response exchange (one hop of a task).
struct UrlSessionTransactionMetrics {
    std::string requestUrl;
    std::optional<int> statusCode;
    EngineClock::TimePoint fetchStart{};
    std::optional<EngineClock::TimePoint> domainLookupEnd;
    std::optional<EngineClock::TimePoint> connectEnd;
    std::optional<EngineClock::TimePoint> secureConnectionEnd;
    std::optional<EngineClock::TimePoint> requestStart;
    std::optional<EngineClock::TimePoint> responseStart;
    std::optional<EngineClock::TimePoint> responseEnd;
    std::string networkProtocolName; // "http/1.0", "http/1.1", "h2", "h3"
    bool reusedConnection = false;
    std::string remoteAddress;
    int remotePort = 0;
    std::string localAddress;
    int localPort = 0;
    std::int64_t requestBytesSent = 0;
    std::int64_t responseHeaderBytesReceived = 0;
    std::int64_t responseBodyBytesReceived = 0;
};

struct UrlSessionTaskMetrics {
    std::vector<UrlSessionTransactionMetrics> transactionMetrics;
    EngineClock::TimePoint taskStart{};
    EngineClock::Duration taskDuration{};
    int redirectCount = 0;
};

enum class ResponseDisposition { allow, cancel };

// The per-task delegate. Every callback runs on the session's delegate queue, one at a time
// and in order: redirects, response, data, metrics, completion. Completion handlers may be
// called later and from any thread, exactly once.
class UrlSessionTaskDelegate {
public:
    using RedirectCompletion = std::function<void(std::optional<UrlRequest>)>;
    using ResponseCompletion = std::function<void(ResponseDisposition)>;

    virtual ~UrlSessionTaskDelegate() = default;

    // A redirect answer arrived. `proposed` is the next request, already stripped of the
    // credentials that must not follow it. Complete with the request to send (changed or not)
    // or with none to refuse: the redirect answer then becomes the task's response.
    virtual void willPerformHTTPRedirection(UrlSessionTask&, const UrlResponse&, UrlRequest proposed,
                                            RedirectCompletion completion)
    {
        completion(std::move(proposed));
    }
    // The final response head; the body waits until the completion allows it.
    virtual void didReceiveResponse(UrlSessionTask&, const UrlResponse&, ResponseCompletion completion)
    {
        completion(ResponseDisposition::allow);
    }
    // Body bytes in arrival order, handed over: the delegate owns them (a slow delegate gets
    // what arrived meanwhile in one call).
    virtual void didReceiveData(UrlSessionTask&, std::vector<std::uint8_t>) {}
    virtual void didFinishCollectingMetrics(UrlSessionTask&, const UrlSessionTaskMetrics&) {}
    // No error means success; a cancelled task ends with UrlErrorCode::cancelled.
    virtual void didComplete(UrlSessionTask&, const std::optional<UrlError>&) {}
};

struct UrlSessionConfiguration {
    // Names the session's transfer thread (cut to 15 characters) and its default delegate queue.
    std::string name = "nimbra.url";
    // Idle time-out: a task fails with timedOut when nothing arrives for this long.
    std::chrono::nanoseconds requestTimeout = std::chrono::seconds(60);
    // Total time-out of a task; none for unlimited.
    std::optional<std::chrono::nanoseconds> resourceTimeout;
    long maximumConnectionsPerHost = 6;
    int maximumRedirects = 16;
    std::string userAgent;
    HttpHeaders additionalHeaders;
    // Serial executor for delegate callbacks; none makes a serial queue of the session's own.
    std::shared_ptr<Executor> delegateQueue;
    // Drives time-outs; none uses the shared engine clock.
    std::shared_ptr<EngineClock> clock;
    // Answers TLS questions; none uses the engine's TLS policy (EngineTLS::answerChallenge).
    ChallengeHandler challengeHandler;
};

class UrlSessionTask : public std::enable_shared_from_this<UrlSessionTask> {
public:
    enum class State { suspended, running, canceling, completed };

    ~UrlSessionTask();

    std::uint64_t taskIdentifier() const { return _identifier; }
    const UrlRequest& originalRequest() const { return _originalRequest; }
    UrlRequest currentRequest() const;
    std::optional<UrlResponse> response() const;
    std::optional<UrlError> error() const;
    State state() const;
    std::int64_t countOfBytesReceived() const { return _bytesReceived.load(); }
    std::shared_ptr<UrlSessionTaskDelegate> delegate() const;

    // Starts the task; after suspend(), resumes delivery.
    void resume();
    // Holds delivery: the transfer stops reading until resume(); time-outs do not run meanwhile.
    void suspend();
    // Ends the task at once with UrlErrorCode::cancelled, also when it is blocked waiting for
    // the network. Safe from any thread, any number of times. A task whose session has been
    // released ends without delegate callbacks.
    void cancel();
    // Cancels the task when `token` is cancelled (kept until the task completes).
    void cancelWhen(const CancellationToken& token);

private:
    friend class UrlSession;
    struct Transfer;
    UrlSessionTask(std::weak_ptr<UrlSession> session, std::uint64_t identifier, UrlRequest request,
                   std::shared_ptr<UrlSessionTaskDelegate> delegate);

    std::weak_ptr<UrlSession> _session;
    const std::uint64_t _identifier;
    const UrlRequest _originalRequest;

    mutable std::mutex _mutex;
    UrlRequest _currentRequest;
    std::optional<UrlResponse> _response;
    std::optional<UrlError> _error;
    State _state = State::suspended;
    std::shared_ptr<UrlSessionTaskDelegate> _delegate;
    std::vector<CancellationRegistration> _cancelRegistrations;
    std::atomic<std::int64_t> _bytesReceived{0};

    // Owned and touched by the session's transfer thread only.
    std::unique_ptr<Transfer> _transfer;
};

// A session over libcurl's multi interface: one transfer thread, a connection pool per session,
// redirects handled here (never by curl) so every hop passes the credential policy and the
// delegate's hook, TLS through OpenSSL with the engine's trust and client-identity policy.
class UrlSession : public std::enable_shared_from_this<UrlSession> {
public:
    using CompletionHandler =
        std::function<void(std::vector<std::uint8_t> body, std::optional<UrlResponse>, std::optional<UrlError>)>;

    static std::shared_ptr<UrlSession> create(UrlSessionConfiguration configuration = {});
    ~UrlSession();

    const UrlSessionConfiguration& configuration() const { return _configuration; }
    const std::shared_ptr<Executor>& delegateQueue() const { return _delegateQueue; }
    const std::shared_ptr<EngineClock>& clock() const { return _clock; }

    // A task that reports to `delegate`; it starts when resumed.
    std::shared_ptr<UrlSessionTask> dataTask(UrlRequest request, std::shared_ptr<UrlSessionTaskDelegate> delegate);
    // A task that collects the whole body and calls `completion` on the delegate queue.
    std::shared_ptr<UrlSessionTask> dataTask(UrlRequest request, CompletionHandler completion);

    // Cancels every running task; the session stays usable.
    void cancelAllTasks();
    // Cancels every task and refuses new ones.
    void invalidateAndCancel();

    struct Engine;

private:
    friend class UrlSessionTask;
    explicit UrlSession(UrlSessionConfiguration configuration);
    void submit(std::function<void()> command);

    UrlSessionConfiguration _configuration;
    std::shared_ptr<Executor> _delegateQueue;
    std::shared_ptr<EngineClock> _clock;
    std::atomic<std::uint64_t> _nextIdentifier{1};
    std::unique_ptr<Engine> _engine;
};

// Maps a curl result to the URL error code the engine compares.
UrlErrorCode urlErrorCodeForCurlResult(int curlCode);

} // namespace nimbra
