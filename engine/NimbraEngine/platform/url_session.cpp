#include "platform/url_session.h"

#include "platform/redirect_credential_policy.h"
#include "platform/serial_queue.h"
#include "platform/thread_name.h"
#include "platform/tls_client_context.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <thread>
#include <unordered_map>

namespace nimbra {

namespace {

constexpr std::size_t kRedirectBodyLimit = 1 << 20;
// curl's receive buffer: one socket read fills up to this much before the write callback runs.
constexpr std::size_t kReceiveBufferBytes = 512 * 1024;

// Body bytes received on the transfer thread and not yet handed to the delegate. While one
// hand-over waits on the delegate queue, later bytes join its buffers instead of queueing a
// callback of their own; a buffer is never grown (that would copy it), a full one is followed
// by a new one.
struct PendingBody {
    std::mutex mutex;
    std::vector<std::vector<std::uint8_t>> buffers;
    bool handOverQueued = false;

    void append(const std::uint8_t* bytes, std::size_t length)
    {
        if (buffers.empty() || buffers.back().capacity() - buffers.back().size() < length) {
            buffers.emplace_back();
            buffers.back().reserve(std::max<std::size_t>(length, kReceiveBufferBytes));
        }
        buffers.back().insert(buffers.back().end(), bytes, bytes + length);
    }
};

void ensureCurlGlobalInit()
{
    static const bool initialised = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)initialised;
}

bool isTlsCurlResult(CURLcode code)
{
    switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
        return true;
    default:
        return false;
    }
}

UrlError makeError(UrlErrorCode code, const std::string& url, std::string detail = {}, int transportCode = 0)
{
    UrlError error;
    error.code = code;
    error.failingUrl = url;
    error.transportCode = transportCode;
    error.message = describeUrlErrorCode(code);
    if (!detail.empty())
        error.message += " (" + detail + ")";
    return error;
}

std::string protocolName(long version)
{
    switch (version) {
    case CURL_HTTP_VERSION_1_0: return "http/1.0";
    case CURL_HTTP_VERSION_1_1: return "http/1.1";
    case CURL_HTTP_VERSION_2_0: return "h2";
    case CURL_HTTP_VERSION_3: return "h3";
    default: return {};
    }
}

std::string trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

UrlErrorCode urlErrorCodeForCurlResult(int curlCode)
{
    switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_OK: return UrlErrorCode::unknown;
    case CURLE_UNSUPPORTED_PROTOCOL: return UrlErrorCode::unsupportedURL;
    case CURLE_URL_MALFORMAT: return UrlErrorCode::badURL;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST: return UrlErrorCode::cannotFindHost;
    case CURLE_COULDNT_CONNECT: return UrlErrorCode::cannotConnectToHost;
    case CURLE_OPERATION_TIMEDOUT: return UrlErrorCode::timedOut;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return UrlErrorCode::networkConnectionLost;
    case CURLE_WEIRD_SERVER_REPLY: return UrlErrorCode::badServerResponse;
    case CURLE_BAD_CONTENT_ENCODING: return UrlErrorCode::cannotDecodeContentData;
    case CURLE_TOO_MANY_REDIRECTS: return UrlErrorCode::httpTooManyRedirects;
    case CURLE_ABORTED_BY_CALLBACK: return UrlErrorCode::cancelled;
    case CURLE_FILESIZE_EXCEEDED: return UrlErrorCode::dataLengthExceedsMaximum;
    case CURLE_PEER_FAILED_VERIFICATION: return UrlErrorCode::serverCertificateUntrusted;
    default:
        if (isTlsCurlResult(static_cast<CURLcode>(curlCode)))
            return UrlErrorCode::secureConnectionFailed;
        return UrlErrorCode::unknown;
    }
}

// Per-task transfer state, touched only on the session's transfer thread.
struct UrlSessionTask::Transfer {
    UrlSession::Engine* engine = nullptr; // the owning session's engine (outlives every callback)
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::shared_ptr<TlsConnectionState> tls;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // The current hop's response head.
    int status = 0;
    std::string httpVersion;
    HttpHeaders headers;
    bool headComplete = false;
    bool isRedirectHop = false;
    std::vector<std::uint8_t> redirectBody;
    std::optional<UrlResponse> redirectResponse;

    bool started = false;
    bool completed = false;
    bool allowed = false;           // the delegate let the body flow
    bool decisionPending = false;   // waiting for the response decision
    bool redirectPending = false;   // waiting for the redirect hook
    bool finishedWhilePending = false;
    std::vector<std::uint8_t> bufferedBody; // body of a refused redirect, delivered after the decision
    std::shared_ptr<PendingBody> pendingBody = std::make_shared<PendingBody>();
    bool userSuspended = false;
    bool paused = false;            // curl is paused by us
    std::uint64_t decisionSerial = 0;
    int redirectCount = 0;

    EngineClock::TimePoint taskStart{};
    EngineClock::TimePoint hopStart{};
    EngineClock::TimePoint lastActivity{};
    TimerHandle idleTimer;
    TimerHandle resourceTimer;
    UrlSessionTaskMetrics metrics;

    bool waitingOnDelegate() const { return decisionPending || redirectPending; }
};

struct UrlSession::Engine {
    explicit Engine(UrlSession& session) : owner(session) {}

    UrlSession& owner;
    CURLM* multi = nullptr;
    std::thread thread;
    std::mutex mutex;
    std::deque<std::function<void()>> commands;
    bool stopping = false;
    bool invalidated = false;
    std::unordered_map<std::uint64_t, std::shared_ptr<UrlSessionTask>> active;

    void run();
    void submit(std::function<void()> command);

    void start(const std::shared_ptr<UrlSessionTask>& task);
    void startHop(const std::shared_ptr<UrlSessionTask>& task);
    void detachEasy(UrlSessionTask::Transfer& t);
    void onDone(CURL* easy, CURLcode result);
    void onHeadComplete(UrlSessionTask* task);
    void handleRedirect(const std::shared_ptr<UrlSessionTask>& task);
    void onRedirectDecision(const std::shared_ptr<UrlSessionTask>& task, std::uint64_t serial, std::optional<UrlRequest> next);
    void askForDecision(const std::shared_ptr<UrlSessionTask>& task, const UrlResponse& response);
    void onDecision(const std::shared_ptr<UrlSessionTask>& task, std::uint64_t serial, ResponseDisposition disposition);
    void suspend(const std::shared_ptr<UrlSessionTask>& task);
    void cancelActive();
    void resumeDelivery(const std::shared_ptr<UrlSessionTask>& task);
    void unpauseIfFree(UrlSessionTask::Transfer& t);
    void touch(UrlSessionTask::Transfer& t);
    void armIdleTimer(const std::shared_ptr<UrlSessionTask>& task);
    void onIdleCheck(const std::shared_ptr<UrlSessionTask>& task);
    void collectMetrics(UrlSessionTask& task);
    void finish(const std::shared_ptr<UrlSessionTask>& task, std::optional<UrlError> error);
    UrlError errorFor(UrlSessionTask& task, CURLcode result);
    std::chrono::nanoseconds idleTimeout(const UrlSessionTask& task) const;
    std::shared_ptr<UrlSessionTask> lookup(UrlSessionTask* raw);

    static size_t headerCallback(char* data, size_t size, size_t count, void* user);
    static size_t writeCallback(char* data, size_t size, size_t count, void* user);
    static CURLcode sslContextCallback(CURL*, void* context, void* user);
};

// ---- UrlSessionTask -------------------------------------------------------------------------

UrlSessionTask::UrlSessionTask(std::weak_ptr<UrlSession> session, std::uint64_t identifier, UrlRequest request,
                               std::shared_ptr<UrlSessionTaskDelegate> delegate)
    : _session(std::move(session)),
      _identifier(identifier),
      _originalRequest(request),
      _currentRequest(std::move(request)),
      _delegate(std::move(delegate)),
      _transfer(std::make_unique<Transfer>())
{
}

UrlSessionTask::~UrlSessionTask() = default;

UrlRequest UrlSessionTask::currentRequest() const
{
    std::lock_guard lock(_mutex);
    return _currentRequest;
}

std::optional<UrlResponse> UrlSessionTask::response() const
{
    std::lock_guard lock(_mutex);
    return _response;
}

std::optional<UrlError> UrlSessionTask::error() const
{
    std::lock_guard lock(_mutex);
    return _error;
}

UrlSessionTask::State UrlSessionTask::state() const
{
    std::lock_guard lock(_mutex);
    return _state;
}

std::shared_ptr<UrlSessionTaskDelegate> UrlSessionTask::delegate() const
{
    std::lock_guard lock(_mutex);
    return _delegate;
}

void UrlSessionTask::resume()
{
    {
        std::lock_guard lock(_mutex);
        if (_state != State::suspended)
            return;
        _state = State::running;
    }
    auto session = _session.lock();
    if (!session) {
        cancel();
        return;
    }
    session->submit([engine = session->_engine.get(), self = shared_from_this()] {
        if (!self->_transfer->started)
            engine->start(self);
        else
            engine->resumeDelivery(self);
    });
}

void UrlSessionTask::suspend()
{
    {
        std::lock_guard lock(_mutex);
        if (_state != State::running)
            return;
        _state = State::suspended;
    }
    if (auto session = _session.lock())
        session->submit([engine = session->_engine.get(), self = shared_from_this()] { engine->suspend(self); });
}

void UrlSessionTask::cancel()
{
    {
        std::lock_guard lock(_mutex);
        if (_state == State::completed || _state == State::canceling)
            return;
        _state = State::canceling;
    }
    auto session = _session.lock();
    if (!session) {
        // The session is gone and with it the delegate queue: the task just ends.
        std::lock_guard lock(_mutex);
        _state = State::completed;
        _error = makeError(UrlErrorCode::cancelled, _currentRequest.url, "the session was released");
        _delegate.reset();
        return;
    }
    session->submit([engine = session->_engine.get(), self = shared_from_this()] {
        engine->finish(self, makeError(UrlErrorCode::cancelled, self->currentRequest().url));
    });
}

void UrlSessionTask::cancelWhen(const CancellationToken& token)
{
    std::weak_ptr<UrlSessionTask> weak = weak_from_this();
    auto registration = token.onCancel([weak] {
        if (auto task = weak.lock())
            task->cancel();
    });
    std::lock_guard lock(_mutex);
    if (_state != State::completed)
        _cancelRegistrations.push_back(std::move(registration));
}

// ---- UrlSession -----------------------------------------------------------------------------

std::shared_ptr<UrlSession> UrlSession::create(UrlSessionConfiguration configuration)
{
    return std::shared_ptr<UrlSession>(new UrlSession(std::move(configuration)));
}

UrlSession::UrlSession(UrlSessionConfiguration configuration)
    : _configuration(std::move(configuration)),
      _delegateQueue(_configuration.delegateQueue),
      _clock(_configuration.clock ? _configuration.clock : EngineClock::shared()),
      _engine(std::make_unique<Engine>(*this))
{
    ensureCurlGlobalInit();
    if (!_delegateQueue)
        _delegateQueue = SerialQueue::create(_configuration.name + ".cb", _clock);
    if (!_configuration.challengeHandler)
        _configuration.challengeHandler = &EngineTLS::answerChallenge;
    _engine->multi = curl_multi_init();
    curl_multi_setopt(_engine->multi, CURLMOPT_MAX_HOST_CONNECTIONS, _configuration.maximumConnectionsPerHost);
    _engine->thread = std::thread([engine = _engine.get()] { engine->run(); });
}

UrlSession::~UrlSession()
{
    {
        std::lock_guard lock(_engine->mutex);
        _engine->stopping = true;
    }
    curl_multi_wakeup(_engine->multi);
    if (_engine->thread.get_id() == std::this_thread::get_id())
        _engine->thread.detach(); // cannot happen by design: the transfer thread never owns the session
    else
        _engine->thread.join();
    curl_multi_cleanup(_engine->multi);
}

void UrlSession::submit(std::function<void()> command) { _engine->submit(std::move(command)); }

std::shared_ptr<UrlSessionTask> UrlSession::dataTask(UrlRequest request, std::shared_ptr<UrlSessionTaskDelegate> delegate)
{
    if (!delegate)
        delegate = std::make_shared<UrlSessionTaskDelegate>();
    return std::shared_ptr<UrlSessionTask>(
        new UrlSessionTask(weak_from_this(), _nextIdentifier++, std::move(request), std::move(delegate)));
}

namespace {
class CollectingDelegate : public UrlSessionTaskDelegate {
public:
    explicit CollectingDelegate(UrlSession::CompletionHandler completion) : _completion(std::move(completion)) {}
    void didReceiveData(UrlSessionTask&, std::vector<std::uint8_t> data) override
    {
        if (_body.empty())
            _body = std::move(data);
        else
            _body.insert(_body.end(), data.begin(), data.end());
    }
    void didComplete(UrlSessionTask& task, const std::optional<UrlError>& error) override
    {
        if (auto completion = std::move(_completion))
            completion(std::move(_body), task.response(), error);
    }

private:
    UrlSession::CompletionHandler _completion;
    std::vector<std::uint8_t> _body;
};
} // namespace

std::shared_ptr<UrlSessionTask> UrlSession::dataTask(UrlRequest request, CompletionHandler completion)
{
    return dataTask(std::move(request), std::make_shared<CollectingDelegate>(std::move(completion)));
}

void UrlSession::cancelAllTasks()
{
    submit([engine = _engine.get()] { engine->cancelActive(); });
}

void UrlSession::invalidateAndCancel()
{
    submit([engine = _engine.get()] {
        engine->invalidated = true;
        engine->cancelActive();
    });
}

// ---- Engine ---------------------------------------------------------------------------------

void UrlSession::Engine::submit(std::function<void()> command)
{
    {
        std::lock_guard lock(mutex);
        if (stopping)
            return;
        commands.push_back(std::move(command));
    }
    curl_multi_wakeup(multi);
}

void UrlSession::Engine::cancelActive()
{
    auto tasks = active;
    for (auto& [id, task] : tasks) {
        {
            std::lock_guard lock(task->_mutex);
            task->_state = UrlSessionTask::State::canceling;
        }
        finish(task, makeError(UrlErrorCode::cancelled, task->currentRequest().url));
    }
}

void UrlSession::Engine::run()
{
    setCurrentThreadName(owner._configuration.name);
    for (;;) {
        std::deque<std::function<void()>> pending;
        bool stop;
        {
            std::lock_guard lock(mutex);
            pending.swap(commands);
            stop = stopping;
        }
        for (auto& command : pending)
            command();
        if (stop)
            break;
        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE)
                onDone(message->easy_handle, message->data.result);
        }
        {
            std::lock_guard lock(mutex);
            if (!commands.empty() || stopping)
                continue;
        }
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    auto remaining = active;
    for (auto& [id, task] : remaining)
        finish(task, makeError(UrlErrorCode::cancelled, task->currentRequest().url, "the session was released"));
}

std::shared_ptr<UrlSessionTask> UrlSession::Engine::lookup(UrlSessionTask* raw)
{
    auto it = active.find(raw->taskIdentifier());
    return it == active.end() ? nullptr : it->second;
}

std::chrono::nanoseconds UrlSession::Engine::idleTimeout(const UrlSessionTask& task) const
{
    return task._currentRequest.timeoutInterval.value_or(owner._configuration.requestTimeout);
}

void UrlSession::Engine::start(const std::shared_ptr<UrlSessionTask>& task)
{
    auto& t = *task->_transfer;
    if (t.started || t.completed)
        return;
    t.started = true;
    t.engine = this;
    t.taskStart = owner._clock->now();
    t.metrics.taskStart = t.taskStart;
    active[task->taskIdentifier()] = task;
    if (invalidated) {
        finish(task, makeError(UrlErrorCode::cancelled, task->_originalRequest.url, "the session was invalidated"));
        return;
    }
    if (auto total = owner._configuration.resourceTimeout) {
        std::weak_ptr<UrlSession> session = owner.weak_from_this();
        std::weak_ptr<UrlSessionTask> weakTask = task;
        t.resourceTimer = owner._clock->scheduleAt(t.taskStart + *total, [session, weakTask] {
            auto s = session.lock();
            if (!s)
                return;
            s->submit([engine = s->_engine.get(), weakTask] {
                if (auto task = weakTask.lock())
                    engine->finish(task, makeError(UrlErrorCode::timedOut, task->currentRequest().url, "resource time-out"));
            });
        });
    }
    startHop(task);
}

void UrlSession::Engine::startHop(const std::shared_ptr<UrlSessionTask>& task)
{
    auto& t = *task->_transfer;
    const UrlRequest request = task->currentRequest();
    auto parts = UrlParts::parse(request.url);
    if (!parts || (parts->scheme != "http" && parts->scheme != "https")) {
        finish(task, makeError(parts ? UrlErrorCode::unsupportedURL : UrlErrorCode::badURL, request.url));
        return;
    }

    t.status = 0;
    t.httpVersion.clear();
    t.headers = {};
    t.headComplete = false;
    t.isRedirectHop = false;
    t.redirectBody.clear();
    t.allowed = false;
    t.paused = false;
    t.finishedWhilePending = false;
    t.errorBuffer[0] = 0;
    t.tls = std::make_shared<TlsConnectionState>();
    t.tls->host = parts->host;
    t.tls->port = parts->effectivePort();
    t.tls->challengeHandler = owner._configuration.challengeHandler;

    CURL* easy = curl_easy_init();
    t.easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, task.get());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Engine::headerCallback);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, task.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Engine::writeCallback);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, task.get());
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, static_cast<long>(kReceiveBufferBytes));
    // TLS: OpenSSL verifies the peer and its name (set up per connection in the context
    // callback, where the trust and identity questions are answered); curl's own name check
    // would bypass the trust question, so it is handed to OpenSSL.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &Engine::sslContextCallback);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, task.get());
    // A resumed TLS session would skip the trust question; always make a full handshake.
    curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    if (parts->scheme == "https") {
        // A pooled connection was trusted (and identified) under the policy of its day: after
        // the host changes the trust rule or the client identities, connections older than
        // the change are not reused. curl ages connections in whole seconds.
        if (auto changed = EngineTLS::lastPolicyChange()) {
            const auto elapsed = std::chrono::steady_clock::now() - *changed;
            if (elapsed < std::chrono::seconds(1))
                curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
            else if (elapsed < std::chrono::hours(24))
                curl_easy_setopt(easy, CURLOPT_MAXLIFETIME_CONN,
                                 static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count()));
        }
    }

    const std::string method = request.method.empty() ? "GET" : request.method;
    if (method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        if (method != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.body.empty() ? "" : reinterpret_cast<const char*>(request.body.data()));
    }

    HttpHeaders headers = owner._configuration.additionalHeaders;
    for (const auto& [name, value] : request.headers.fields())
        headers.set(name, value);
    if (!owner._configuration.userAgent.empty() && !headers.contains("User-Agent"))
        headers.set("User-Agent", owner._configuration.userAgent);
    curl_slist* list = nullptr;
    for (const auto& [name, value] : headers.fields()) {
        // A field with a line break would split the request head.
        if (name.find_first_of("\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) {
            curl_slist_free_all(list);
            detachEasy(t);
            finish(task, makeError(UrlErrorCode::badURL, request.url, "a line break in the request field " + name));
            return;
        }
        list = curl_slist_append(list, (value.empty() ? name + ";" : name + ": " + value).c_str());
    }
    list = curl_slist_append(list, "Expect:");
    t.headerList = list;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

    t.hopStart = owner._clock->now();
    touch(t);
    curl_multi_add_handle(multi, easy);
    if (t.userSuspended) {
        curl_easy_pause(easy, CURLPAUSE_ALL);
        t.paused = true;
    }
    armIdleTimer(task);
}

void UrlSession::Engine::detachEasy(UrlSessionTask::Transfer& t)
{
    if (t.easy) {
        curl_multi_remove_handle(multi, t.easy);
        curl_easy_cleanup(t.easy);
        t.easy = nullptr;
    }
    if (t.headerList) {
        curl_slist_free_all(t.headerList);
        t.headerList = nullptr;
    }
}

void UrlSession::Engine::touch(UrlSessionTask::Transfer& t) { t.lastActivity = owner._clock->now(); }

void UrlSession::Engine::armIdleTimer(const std::shared_ptr<UrlSessionTask>& task)
{
    auto& t = *task->_transfer;
    t.idleTimer.cancel();
    const auto timeout = idleTimeout(*task);
    if (timeout <= std::chrono::nanoseconds::zero())
        return;
    std::weak_ptr<UrlSession> session = owner.weak_from_this();
    std::weak_ptr<UrlSessionTask> weakTask = task;
    t.idleTimer = owner._clock->scheduleAt(t.lastActivity + timeout, [session, weakTask] {
        auto s = session.lock();
        if (!s)
            return;
        s->submit([engine = s->_engine.get(), weakTask] {
            if (auto task = weakTask.lock())
                engine->onIdleCheck(task);
        });
    });
}

void UrlSession::Engine::onIdleCheck(const std::shared_ptr<UrlSessionTask>& task)
{
    auto& t = *task->_transfer;
    if (t.completed || !t.started)
        return;
    // A task held by its owner or waiting for its delegate is not idle; its timer restarts
    // when delivery goes on.
    if (t.userSuspended || t.waitingOnDelegate())
        return;
    if (owner._clock->now() - t.lastActivity >= idleTimeout(*task)) {
        finish(task, makeError(UrlErrorCode::timedOut, task->currentRequest().url));
        return;
    }
    armIdleTimer(task);
}

size_t UrlSession::Engine::headerCallback(char* data, size_t size, size_t count, void* user)
{
    auto* task = static_cast<UrlSessionTask*>(user);
    auto& t = *task->_transfer;
    const size_t length = size * count;
    Engine* engine = t.engine;
    std::string line(data, length);
    engine->touch(t);
    const std::string trimmed = trim(line);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new status line (also after an interim 1xx answer) starts a new head.
        t.headers = {};
        t.headComplete = false;
        const auto firstSpace = line.find(' ');
        t.httpVersion = line.substr(0, firstSpace);
        int status = 0;
        if (firstSpace != std::string::npos) {
            const char* begin = line.data() + firstSpace + 1;
            std::from_chars(begin, line.data() + line.size(), status);
        }
        t.status = status;
        return length;
    }
    if (trimmed.empty()) {
        if (t.status >= 100 && t.status < 200)
            return length; // interim answer; the final head follows
        t.headComplete = true;
        engine->onHeadComplete(task);
        return length;
    }
    const auto colon = line.find(':');
    if (colon != std::string::npos && !t.headComplete)
        t.headers.add(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    return length;
}

void UrlSession::Engine::onHeadComplete(UrlSessionTask* raw)
{
    auto task = lookup(raw);
    if (!task)
        return;
    auto& t = *task->_transfer;
    UrlResponse response;
    response.url = task->currentRequest().url;
    response.statusCode = t.status;
    response.httpVersion = t.httpVersion;
    response.headers = t.headers;
    if (response.isRedirect()) {
        t.isRedirectHop = true;
        t.redirectResponse = response;
        return;
    }
    askForDecision(task, response);
}

void UrlSession::Engine::askForDecision(const std::shared_ptr<UrlSessionTask>& task, const UrlResponse& response)
{
    auto& t = *task->_transfer;
    {
        std::lock_guard lock(task->_mutex);
        task->_response = response;
    }
    t.decisionPending = true;
    const std::uint64_t serial = ++t.decisionSerial;
    auto delegate = task->delegate();
    std::weak_ptr<UrlSession> session = owner.weak_from_this();
    owner._delegateQueue->post([task, delegate, response, serial, session] {
        auto answered = std::make_shared<std::atomic<bool>>(false);
        delegate->didReceiveResponse(*task, response, [task, serial, session, answered](ResponseDisposition disposition) {
            if (answered->exchange(true))
                return;
            if (auto s = session.lock())
                s->submit([engine = s->_engine.get(), task, serial, disposition] { engine->onDecision(task, serial, disposition); });
        });
    });
}

void UrlSession::Engine::onDecision(const std::shared_ptr<UrlSessionTask>& task, std::uint64_t serial,
                                    ResponseDisposition disposition)
{
    auto& t = *task->_transfer;
    if (t.completed || !t.decisionPending || serial != t.decisionSerial)
        return;
    t.decisionPending = false;
    if (disposition == ResponseDisposition::cancel) {
        finish(task, makeError(UrlErrorCode::cancelled, task->currentRequest().url));
        return;
    }
    t.allowed = true;
    if (t.finishedWhilePending) {
        if (!t.bufferedBody.empty()) {
            auto data = std::move(t.bufferedBody);
            t.bufferedBody.clear();
            task->_bytesReceived += static_cast<std::int64_t>(data.size());
            owner._delegateQueue->post([task, delegate = task->delegate(), data = std::move(data)]() mutable {
                delegate->didReceiveData(*task, std::move(data));
            });
        }
        finish(task, std::nullopt);
        return;
    }
    touch(t);
    unpauseIfFree(t);
    armIdleTimer(task);
}

void UrlSession::Engine::unpauseIfFree(UrlSessionTask::Transfer& t)
{
    if (t.paused && t.easy && !t.userSuspended && !t.waitingOnDelegate()) {
        t.paused = false;
        curl_easy_pause(t.easy, CURLPAUSE_CONT);
    }
}

void UrlSession::Engine::suspend(const std::shared_ptr<UrlSessionTask>& task)
{
    auto& t = *task->_transfer;
    if (t.completed)
        return;
    t.userSuspended = true;
    if (t.easy && !t.paused) {
        curl_easy_pause(t.easy, CURLPAUSE_ALL);
        t.paused = true;
    }
}

void UrlSession::Engine::resumeDelivery(const std::shared_ptr<UrlSessionTask>& task)
{
    auto& t = *task->_transfer;
    if (t.completed || !t.userSuspended)
        return;
    t.userSuspended = false;
    touch(t);
    unpauseIfFree(t);
    armIdleTimer(task);
}

size_t UrlSession::Engine::writeCallback(char* data, size_t size, size_t count, void* user)
{
    auto* raw = static_cast<UrlSessionTask*>(user);
    auto& t = *raw->_transfer;
    const size_t length = size * count;
    if (t.completed)
        return 0;
    Engine& engine = *t.engine;
    engine.touch(t);
    if (t.isRedirectHop) {
        const size_t room = kRedirectBodyLimit - std::min(kRedirectBodyLimit, t.redirectBody.size());
        t.redirectBody.insert(t.redirectBody.end(), data, data + std::min(room, length));
        return length;
    }
    if (!t.allowed || t.userSuspended) {
        t.paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    auto task = engine.lookup(raw);
    if (!task)
        return 0;
    task->_bytesReceived += static_cast<std::int64_t>(length);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    const auto pending = t.pendingBody;
    {
        std::lock_guard lock(pending->mutex);
        pending->append(bytes, length);
        if (pending->handOverQueued)
            return length;
        pending->handOverQueued = true;
    }
    engine.owner._delegateQueue->post([task, delegate = task->delegate(), pending] {
        std::vector<std::vector<std::uint8_t>> buffers;
        {
            std::lock_guard lock(pending->mutex);
            buffers.swap(pending->buffers);
            pending->handOverQueued = false;
        }
        for (auto& buffer : buffers) {
            // A small piece does not keep a receive buffer's worth of memory alive.
            if (buffer.size() < kReceiveBufferBytes / 8)
                buffer.shrink_to_fit();
            delegate->didReceiveData(*task, std::move(buffer));
        }
    });
    return length;
}

CURLcode UrlSession::Engine::sslContextCallback(CURL*, void* context, void* user)
{
    auto* task = static_cast<UrlSessionTask*>(user);
    if (!configureTlsClientContext(static_cast<SSL_CTX*>(context), task->_transfer->tls))
        return CURLE_SSL_CERTPROBLEM;
    return CURLE_OK;
}

void UrlSession::Engine::collectMetrics(UrlSessionTask& task)
{
    auto& t = *task._transfer;
    if (!t.easy)
        return;
    UrlSessionTransactionMetrics m;
    m.requestUrl = task._currentRequest.url;
    if (t.status > 0)
        m.statusCode = t.status;
    m.fetchStart = t.hopStart;
    auto offset = [&](CURLINFO info) -> std::optional<EngineClock::TimePoint> {
        curl_off_t micros = 0;
        if (curl_easy_getinfo(t.easy, info, &micros) != CURLE_OK || micros <= 0)
            return std::nullopt;
        return t.hopStart + std::chrono::microseconds(micros);
    };
    m.domainLookupEnd = offset(CURLINFO_NAMELOOKUP_TIME_T);
    m.connectEnd = offset(CURLINFO_CONNECT_TIME_T);
    m.secureConnectionEnd = offset(CURLINFO_APPCONNECT_TIME_T);
    m.requestStart = offset(CURLINFO_PRETRANSFER_TIME_T);
    m.responseStart = offset(CURLINFO_STARTTRANSFER_TIME_T);
    m.responseEnd = offset(CURLINFO_TOTAL_TIME_T);
    long version = 0;
    curl_easy_getinfo(t.easy, CURLINFO_HTTP_VERSION, &version);
    m.networkProtocolName = protocolName(version);
    long connects = 0;
    curl_easy_getinfo(t.easy, CURLINFO_NUM_CONNECTS, &connects);
    m.reusedConnection = connects == 0 && t.status > 0;
    char* ip = nullptr;
    if (curl_easy_getinfo(t.easy, CURLINFO_PRIMARY_IP, &ip) == CURLE_OK && ip)
        m.remoteAddress = ip;
    long port = 0;
    curl_easy_getinfo(t.easy, CURLINFO_PRIMARY_PORT, &port);
    m.remotePort = static_cast<int>(port);
    if (curl_easy_getinfo(t.easy, CURLINFO_LOCAL_IP, &ip) == CURLE_OK && ip)
        m.localAddress = ip;
    curl_easy_getinfo(t.easy, CURLINFO_LOCAL_PORT, &port);
    m.localPort = static_cast<int>(port);
    long bytes = 0;
    curl_easy_getinfo(t.easy, CURLINFO_REQUEST_SIZE, &bytes);
    m.requestBytesSent = bytes;
    curl_easy_getinfo(t.easy, CURLINFO_HEADER_SIZE, &bytes);
    m.responseHeaderBytesReceived = bytes;
    curl_off_t body = 0;
    curl_easy_getinfo(t.easy, CURLINFO_SIZE_DOWNLOAD_T, &body);
    m.responseBodyBytesReceived = body;
    t.metrics.transactionMetrics.push_back(std::move(m));
}

UrlError UrlSession::Engine::errorFor(UrlSessionTask& task, CURLcode result)
{
    auto& t = *task._transfer;
    std::optional<UrlErrorCode> tlsCode = t.tls ? classifyTlsFailure(*t.tls) : std::nullopt;
    UrlErrorCode code;
    if (isTlsCurlResult(result))
        code = tlsCode.value_or(UrlErrorCode::secureConnectionFailed);
    else if (tlsCode && (result == CURLE_RECV_ERROR || result == CURLE_SEND_ERROR || result == CURLE_GOT_NOTHING))
        code = *tlsCode; // a TLS 1.3 server refuses a client certificate after the handshake
    else if (t.tls && !t.headComplete && t.tls->certificateRequested.load() &&
             (result == CURLE_RECV_ERROR || result == CURLE_SEND_ERROR || result == CURLE_GOT_NOTHING))
        // The server asked for a certificate and hung up before answering; its alert may have
        // been lost to a connection reset (TLS 1.3 judges the certificate after our request).
        code = t.tls->presentedIdentity.load() ? UrlErrorCode::clientCertificateRejected
                                               : UrlErrorCode::clientCertificateRequired;
    else
        code = urlErrorCodeForCurlResult(result);
    std::string detail = t.errorBuffer[0] ? std::string(t.errorBuffer) : std::string(curl_easy_strerror(result));
    return makeError(code, task._currentRequest.url, detail, static_cast<int>(result));
}

void UrlSession::Engine::onDone(CURL* easy, CURLcode result)
{
    UrlSessionTask* raw = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
    if (!raw)
        return;
    auto task = lookup(raw);
    if (!task)
        return;
    auto& t = *task->_transfer;
    collectMetrics(*task);
    if (result != CURLE_OK) {
        finish(task, errorFor(*task, result));
        return;
    }
    if (t.isRedirectHop) {
        handleRedirect(task);
        return;
    }
    if (!t.headComplete) {
        finish(task, makeError(UrlErrorCode::badServerResponse, task->currentRequest().url, "no response head"));
        return;
    }
    if (t.decisionPending) {
        t.finishedWhilePending = true;
        detachEasy(t);
        return;
    }
    finish(task, std::nullopt);
}

void UrlSession::Engine::handleRedirect(const std::shared_ptr<UrlSessionTask>& task)
{
    auto& t = *task->_transfer;
    detachEasy(t);
    const UrlResponse response = *t.redirectResponse;
    const UrlRequest current = task->currentRequest();
    auto target = resolveUrl(current.url, *response.headers.value("Location"));
    auto targetParts = target ? UrlParts::parse(*target) : std::nullopt;
    if (!target || !targetParts || (targetParts->scheme != "http" && targetParts->scheme != "https")) {
        finish(task, makeError(UrlErrorCode::redirectToNonExistentLocation, current.url,
                               "unusable Location: " + *response.headers.value("Location")));
        return;
    }
    if (t.redirectCount >= owner._configuration.maximumRedirects) {
        finish(task, makeError(UrlErrorCode::httpTooManyRedirects, current.url));
        return;
    }
    UrlRequest proposed = current;
    proposed.url = *target;
    const bool becomesGet = response.statusCode == 303 ||
                            ((response.statusCode == 301 || response.statusCode == 302) && proposed.method == "POST");
    if (becomesGet && proposed.method != "HEAD") {
        proposed.method = "GET";
        proposed.body.clear();
        proposed.headers.remove("Content-Type");
        proposed.headers.remove("Content-Length");
    }
    const std::string& anchor = task->_originalRequest.url;
    RedirectCredentialPolicy::scrub(anchor, proposed);
    // A request body may hold a password: it never follows a redirect out of its scope.
    if (!proposed.body.empty() && !RedirectCredentialPolicy::allowsCredentials(anchor, proposed.url)) {
        onRedirectDecision(task, t.decisionSerial, std::nullopt);
        return;
    }
    t.redirectPending = true;
    const std::uint64_t serial = ++t.decisionSerial;
    auto delegate = task->delegate();
    std::weak_ptr<UrlSession> session = owner.weak_from_this();
    owner._delegateQueue->post([task, delegate, response, proposed = std::move(proposed), serial, session]() mutable {
        auto answered = std::make_shared<std::atomic<bool>>(false);
        delegate->willPerformHTTPRedirection(*task, response, std::move(proposed),
                                             [task, serial, session, answered](std::optional<UrlRequest> next) {
                                                 if (answered->exchange(true))
                                                     return;
                                                 if (auto s = session.lock())
                                                     s->submit([engine = s->_engine.get(), task, serial, next = std::move(next)]() mutable {
                                                         engine->onRedirectDecision(task, serial, std::move(next));
                                                     });
                                             });
    });
}

void UrlSession::Engine::onRedirectDecision(const std::shared_ptr<UrlSessionTask>& task, std::uint64_t serial,
                                            std::optional<UrlRequest> next)
{
    auto& t = *task->_transfer;
    if (t.completed || serial != t.decisionSerial)
        return;
    t.redirectPending = false;
    const std::string& anchor = task->_originalRequest.url;
    if (next) {
        // The floor holds whatever the hook did: credentials stay inside their scope.
        RedirectCredentialPolicy::scrub(anchor, *next);
        if (!next->body.empty() && !RedirectCredentialPolicy::allowsCredentials(anchor, next->url))
            next.reset();
    }
    if (next) {
        ++t.redirectCount;
        t.metrics.redirectCount = t.redirectCount;
        {
            std::lock_guard lock(task->_mutex);
            task->_currentRequest = std::move(*next);
        }
        startHop(task);
        return;
    }
    // Refused: the redirect answer is the task's response, its body the task's body.
    t.isRedirectHop = false;
    t.bufferedBody = std::move(t.redirectBody);
    t.redirectBody.clear();
    askForDecision(task, *t.redirectResponse);
    t.finishedWhilePending = true;
}

void UrlSession::Engine::finish(const std::shared_ptr<UrlSessionTask>& task, std::optional<UrlError> error)
{
    auto& t = *task->_transfer;
    if (t.completed)
        return;
    t.completed = true;
    t.idleTimer.cancel();
    t.resourceTimer.cancel();
    detachEasy(t);
    if (t.started)
        t.metrics.taskDuration = owner._clock->now() - t.taskStart;
    t.metrics.redirectCount = t.redirectCount;
    std::shared_ptr<UrlSessionTaskDelegate> delegate;
    std::vector<CancellationRegistration> registrations;
    {
        std::lock_guard lock(task->_mutex);
        task->_state = UrlSessionTask::State::completed;
        task->_error = error;
        delegate = task->_delegate;
        registrations = std::move(task->_cancelRegistrations);
    }
    active.erase(task->taskIdentifier());
    auto metrics = t.metrics;
    owner._delegateQueue->post([task, delegate, metrics = std::move(metrics), error = std::move(error)] {
        if (delegate) {
            delegate->didFinishCollectingMetrics(*task, metrics);
            delegate->didComplete(*task, error);
        }
        // The task holds its delegate until it has completed.
        std::lock_guard lock(task->_mutex);
        task->_delegate.reset();
    });
    // Dropping the registrations here could wait on a cancel callback that is submitting to
    // this thread; release them on the delegate queue instead.
    if (!registrations.empty()) {
        auto holder = std::make_shared<std::vector<CancellationRegistration>>(std::move(registrations));
        owner._delegateQueue->post([holder] { holder->clear(); });
    }
}

} // namespace nimbra
