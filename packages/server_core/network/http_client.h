#pragma once
// HttpClient: the HTTP client of every server client, over QNetworkAccessManager instances
// made by the process-wide factory (client certificates per host, the pinned self-signed
// switch). It adds what the server clients need on top: interceptors with request, response
// and error phases, request slots, manual redirects, time-outs on the injectable clock, typed
// failures and JSON decoding (large bodies off the UI thread).
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <coroutine>
#include <deque>
#include <map>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include <orvane_core/clock.h>

#include "server_core/network/http_types.h"
#include <nlohmann/json.hpp>

namespace orvane {

class ClientCertificateEntry;

struct HttpBaseOptions {
    QString baseUrl;
    std::chrono::milliseconds connectTimeout{0};   // 0: none
    std::chrono::milliseconds receiveTimeout{0};   // 0: none
    bool followRedirects = false;
    // Statuses answered as responses; others fail with kind badResponse.
    std::function<bool(int)> validateStatus = [](int s) { return s >= 200 && s <= 299; };
    // The longest a whole request may take, from sending to the last byte of the answer, by
    // the kind of answer expected (0: none). A server trickling its answer never resets it. A
    // request whose own receive time-out is longer gets that time-out (and a margin) instead.
    std::chrono::milliseconds jsonDeadline{std::chrono::minutes(3)};
    std::chrono::milliseconds textDeadline{std::chrono::minutes(3)};
    std::chrono::milliseconds bytesDeadline{0};
};

// The largest JSON or text answer a client accepts by default: far above the largest library
// listing a server sends, far below what would hurt the process.
inline constexpr qint64 kDefaultMaxAnswerBytes = qint64(256) << 20;

// The outcome of an error phase: pass the (possibly replaced) failure on, resolve the call
// with a response, or reject it (ending the chain).
struct ErrorOutcome {
    enum class Kind { next, resolve, reject } kind = Kind::next;
    std::optional<HttpResponse> response;
    std::shared_ptr<HttpClientException> failure;

    static ErrorOutcome next(std::shared_ptr<HttpClientException> f) { return {Kind::next, std::nullopt, std::move(f)}; }
    static ErrorOutcome resolve(HttpResponse r) { return {Kind::resolve, std::move(r), nullptr}; }
    static ErrorOutcome reject(std::shared_ptr<HttpClientException> f) { return {Kind::reject, std::nullopt, std::move(f)}; }
};

struct HttpInterceptor {
    std::function<void(HttpRequestOptions&)> onRequest;
    std::function<void(const HttpResponse&)> onResponse;
    std::function<QCoro::Task<ErrorOutcome>(std::shared_ptr<HttpClientException>)> onError;
};

// A FIFO of request slots (a counting semaphore for coroutines on one thread).
class RequestSlots {
public:
    explicit RequestSlots(int count) : free_(count) {}
    struct Awaiter;
    Awaiter acquire();
    void release();
    int freeSlots() const { return free_; }
    std::size_t waiting() const { return waiters_.size(); }
    // Resumes every waiter in a later turn of the loop without a slot (the owner is going).
    void wakeAll();

private:
    friend struct Awaiter;
    int free_;
    std::deque<std::shared_ptr<std::coroutine_handle<>>> waiters_;
};

struct RequestSlots::Awaiter {
    RequestSlots* owner;
    std::shared_ptr<std::coroutine_handle<>> handle = std::make_shared<std::coroutine_handle<>>();
    bool await_ready();
    void await_suspend(std::coroutine_handle<> h);
    void await_resume() const noexcept {}
};

class HttpClient : public QObject {
    Q_OBJECT
public:
    explicit HttpClient(HttpBaseOptions options, QObject* parent = nullptr);
    ~HttpClient() override;

    HttpBaseOptions& options() { return options_; }
    const HttpBaseOptions& options() const { return options_; }
    void setBaseUrl(const QString& url) { options_.baseUrl = url; }
    QString baseUrl() const { return options_.baseUrl; }

    void setClock(Clock& clock) { clock_ = &clock; }
    Clock& clock() const { return *clock_; }

    std::vector<HttpInterceptor>& interceptors() { return interceptors_; }
    void addInterceptor(HttpInterceptor interceptor) { interceptors_.push_back(std::move(interceptor)); }

    // Request slots (6 by default when set by configureServerHttpClient); none when 0.
    void setRequestSlots(int count);
    RequestSlots* requestSlots() const { return slots_.get(); }
    // Bodies of JSON answers at least this long are decoded on a worker thread.
    void setOffThreadDecodeThreshold(qint64 bytes) { offThreadThreshold_ = bytes; }
    // JSON and text answers longer than this fail with cause bodyTooLarge: an announced length
    // at once, a streamed (chunked) body as soon as it passes the limit. Byte answers have none.
    void setMaxAnswerBytes(qint64 bytes) { maxAnswerBytes_ = bytes; }
    qint64 maxAnswerBytes() const { return maxAnswerBytes_; }
    void setUserAgent(std::function<QByteArray()> userAgent) { userAgent_ = std::move(userAgent); }
    // Idle time after which kept-alive connections are closed.
    void setIdleTimeout(std::chrono::milliseconds idle) { idleTimeout_ = idle; }
    // Number of network managers (each keeps at most 6 connections per host).
    void setConnectionPools(int count);

    // Runs the interceptors and sends the request; fails with HttpClientException.
    QCoro::Task<HttpResponse> fetch(HttpRequestOptions options);
    QCoro::Task<HttpResponse> get(const QString& path, QueryPairs query = {});
    QCoro::Task<HttpResponse> post(const QString& path, QueryPairs query = {}, std::optional<Json> json = std::nullopt);
    QCoro::Task<HttpResponse> del(const QString& path, QueryPairs query = {});

    // The absolute address the options go to, with their query encoded.
    QUrl resolveUrl(const HttpRequestOptions& request) const;

    // Closes the client: later requests fail with kind cancel; requests in flight finish
    // unless `force` is set. Destroying the client closes it with force: its requests in flight
    // and those waiting for a slot fail with kind cancel.
    void close(bool force = false);
    bool isClosed() const { return closed_; }

private:
    QCoro::Task<HttpResponse> send(HttpRequestOptions request);
    struct Pool {
        std::unique_ptr<QNetworkAccessManager> manager;
        int active = 0;
    };
    std::shared_ptr<Pool> pickPool(const QUrl& url);
    // New requests go through new network managers; the old ones are deleted once idle.
    void forgetConnections();
    void pruneRetired();

    HttpBaseOptions options_;
    Clock* clock_;
    std::vector<HttpInterceptor> interceptors_;
    std::unique_ptr<RequestSlots> slots_;
    qint64 offThreadThreshold_ = 51200;
    qint64 maxAnswerBytes_ = kDefaultMaxAnswerBytes;
    std::function<QByteArray()> userAgent_;
    std::chrono::milliseconds idleTimeout_{15000};
    int poolCount_ = 1;
    std::vector<std::shared_ptr<Pool>> pools_;
    std::vector<std::shared_ptr<Pool>> retired_;
    std::map<QString, std::weak_ptr<const ClientCertificateEntry>> identityByHost_;
    bool closed_ = false;
    // Cleared when the client is destroyed: requests still running check it after each wait.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Decodes a JSON body (used by HttpClient; exposed for tests and other readers). Throws
// OutsideJsonError (nesting too deep, or a syntax error whose text quotes nothing of the body).
Json decodeJsonBody(const QByteArray& body);

// Percent-encodes a value as one URL path segment ("/" included).
QString pathSegment(const QString& value);

} // namespace orvane
