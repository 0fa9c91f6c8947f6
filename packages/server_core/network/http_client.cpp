#include "server_core/network/http_client.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include "orvane_net/client_certificates.h"
#include "orvane_net/http_overrides_io.h"
#include "orvane_net/loggable_url.h"
#include "orvane_net/server_url.h"
#include <nlohmann/json.hpp>
#include <orvane_core/outside_json.h>

namespace orvane {

// ---- RequestSlots ----

RequestSlots::Awaiter RequestSlots::acquire()
{
    return Awaiter{this};
}

bool RequestSlots::Awaiter::await_ready()
{
    if (owner->free_ > 0) {
        --owner->free_;
        return true;
    }
    return false;
}

void RequestSlots::Awaiter::await_suspend(std::coroutine_handle<> h)
{
    *handle = h;
    owner->waiters_.push_back(handle);
}

void RequestSlots::release()
{
    if (waiters_.empty()) {
        ++free_;
        return;
    }
    // The slot passes straight to the first waiter; it resumes in a later turn of the loop.
    auto next = waiters_.front();
    waiters_.pop_front();
    QTimer::singleShot(0, [next] {
        if (*next)
            next->resume();
    });
}

void RequestSlots::wakeAll()
{
    for (auto& next : std::exchange(waiters_, {}))
        QTimer::singleShot(0, [next] {
            if (*next)
                next->resume();
        });
}

// ---- helpers ----

QString pathSegment(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

Json decodeJsonBody(const QByteArray& body)
{
    return parseOutsideOrderedJson(std::string_view(body.constData(), std::size_t(body.size())));
}

namespace {

struct DecodeResult {
    Json value;
    std::string error;
    bool ok = true;
};

DecodeResult decodeSafely(const QByteArray& body)
{
    DecodeResult result;
    try {
        result.value = decodeJsonBody(body);
    } catch (const std::exception& e) {
        result.ok = false;
        result.error = e.what();
    }
    return result;
}

bool isJsonContentType(const QByteArray& contentType)
{
    const QByteArray lower = contentType.toLower();
    return lower.contains("application/json") || lower.contains("+json") || lower.contains("text/json");
}

bool isHttpStatusError(QNetworkReply::NetworkError error)
{
    const int code = int(error);
    // Qt's content (2xx) and server (4xx) ranges are the errors raised for HTTP status codes.
    return error == QNetworkReply::NoError || (code >= 201 && code <= 299) || (code >= 401 && code <= 499)
        || error == QNetworkReply::ProtocolInvalidOperationError
        || error == QNetworkReply::AuthenticationRequiredError;
}

// Removes any previous occurrence and returns the query text with keys and values encoded.
QString encodeQuery(const QueryPairs& query)
{
    QStringList parts;
    for (const auto& [key, value] : query)
        parts << queryEncode(key) + QLatin1Char('=') + queryEncode(value);
    return parts.join(QLatin1Char('&'));
}

} // namespace

// ---- HttpClient ----

HttpClient::HttpClient(HttpBaseOptions options, QObject* parent)
    : QObject(parent)
    , options_(std::move(options))
    , clock_(&defaultClock())
{
}

HttpClient::~HttpClient()
{
    // Requests still running resume in a later turn of the loop, find the client gone and end
    // as cancelled without touching it.
    *alive_ = false;
    close(true);
    if (slots_)
        slots_->wakeAll();
}

void HttpClient::setRequestSlots(int count)
{
    slots_ = count > 0 ? std::make_unique<RequestSlots>(count) : nullptr;
}

void HttpClient::setConnectionPools(int count)
{
    poolCount_ = std::max(1, count);
}

void HttpClient::close(bool force)
{
    closed_ = true;
    if (force) {
        for (auto* list : {&pools_, &retired_})
            for (auto& pool : *list)
                for (QNetworkReply* reply : pool->manager->findChildren<QNetworkReply*>())
                    reply->abort();
    }
}

std::shared_ptr<HttpClient::Pool> HttpClient::pickPool(const QUrl& url)
{
    // A changed client identity for the host needs new connections (and no resumed TLS
    // session of the old one): retire the current pools.
    if (url.scheme().toLower() == QLatin1String("https")) {
        const QString host = normalizeCertificateHost(url.host());
        auto entry = ClientCertificateRegistry::entryFor(host);
        auto known = identityByHost_.find(host);
        if (known != identityByHost_.end() && known->second.lock() != entry)
            forgetConnections();
        identityByHost_[host] = entry;
    }
    std::shared_ptr<Pool> best;
    for (auto& pool : pools_) {
        if (!best || pool->active < best->active)
            best = pool;
    }
    if (best && (best->active == 0 || int(pools_.size()) >= poolCount_))
        return best;
    auto created = std::make_shared<Pool>();
    created->manager = createHttpClient(std::nullopt, nullptr);
    created->manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    pools_.push_back(created);
    return created;
}

void HttpClient::forgetConnections()
{
    for (auto& pool : pools_)
        retired_.push_back(std::move(pool));
    pools_.clear();
    pruneRetired();
}

void HttpClient::pruneRetired()
{
    std::erase_if(retired_, [](const std::shared_ptr<Pool>& pool) {
        if (pool->active > 0)
            return false;
        pool->manager.release()->deleteLater();
        return true;
    });
}

QUrl HttpClient::resolveUrl(const HttpRequestOptions& request) const
{
    QString address = request.path;
    const QString lower = address.left(8).toLower();
    if (!lower.startsWith(QLatin1String("http://")) && !lower.startsWith(QLatin1String("https://"))) {
        QString base = options_.baseUrl;
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        if (!address.isEmpty() && !address.startsWith(QLatin1Char('/')))
            address.prepend(QLatin1Char('/'));
        address = base + address;
    }
    if (!request.query.isEmpty()) {
        const QString encoded = encodeQuery(request.query);
        const int hash = address.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            address.truncate(hash);
        address += (address.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + encoded;
    }
    return QUrl(address, QUrl::TolerantMode);
}

QCoro::Task<HttpResponse> HttpClient::get(const QString& path, QueryPairs query)
{
    HttpRequestOptions o;
    o.path = path;
    o.query = std::move(query);
    co_return co_await fetch(std::move(o));
}

QCoro::Task<HttpResponse> HttpClient::post(const QString& path, QueryPairs query, std::optional<Json> json)
{
    HttpRequestOptions o;
    o.method = "POST";
    o.path = path;
    o.query = std::move(query);
    if (json)
        o.setJsonBody(*json);
    co_return co_await fetch(std::move(o));
}

QCoro::Task<HttpResponse> HttpClient::del(const QString& path, QueryPairs query)
{
    HttpRequestOptions o;
    o.method = "DELETE";
    o.path = path;
    o.query = std::move(query);
    co_return co_await fetch(std::move(o));
}

QCoro::Task<HttpResponse> HttpClient::fetch(HttpRequestOptions options)
{
    // Copy: an interceptor may add interceptors while a call runs.
    const std::vector<HttpInterceptor> chain = interceptors_;
    for (const auto& interceptor : chain)
        if (interceptor.onRequest)
            interceptor.onRequest(options);

    const std::shared_ptr<bool> alive = alive_;
    std::shared_ptr<HttpClientException> failure;
    std::optional<HttpResponse> response;
    try {
        response = co_await send(options);
    } catch (const HttpClientException& e) {
        failure = std::make_shared<HttpClientException>(e);
    }
    // The interceptors belong to the owner of a destroyed client (which may have gone while an
    // answer was decoded off the UI thread).
    if (!*alive) {
        if (failure)
            throw HttpClientException(*failure);
        throw HttpClientException(HttpErrorKind::cancel, QStringLiteral("The client is closed"), options, std::nullopt,
                                  HttpFailureCause::cancelled);
    }
    if (response) {
        for (const auto& interceptor : chain)
            if (interceptor.onResponse)
                interceptor.onResponse(*response);
        co_return std::move(*response);
    }
    for (const auto& interceptor : chain) {
        if (!interceptor.onError)
            continue;
        ErrorOutcome outcome = co_await interceptor.onError(failure);
        if (outcome.kind == ErrorOutcome::Kind::resolve)
            co_return std::move(*outcome.response);
        if (outcome.kind == ErrorOutcome::Kind::reject)
            throw HttpClientException(*outcome.failure);
        if (outcome.failure)
            failure = outcome.failure;
    }
    throw HttpClientException(*failure);
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequestOptions request)
{
    request.resolvedUrl = resolveUrl(request);
    const auto cancelled = [&request] {
        return HttpClientException(HttpErrorKind::cancel, QStringLiteral("The client is closed"), request, std::nullopt,
                                   HttpFailureCause::cancelled);
    };
    if (closed_)
        throw cancelled();

    const std::shared_ptr<bool> alive = alive_;
    RequestSlots* gate = slots_.get();
    if (gate) {
        co_await gate->acquire();
        if (!*alive)
            throw cancelled();
    }
    // Hands the slot back exactly once: when the answer's head arrives or the call ends.
    auto slotHeld = std::make_shared<bool>(gate != nullptr);
    auto releaseSlot = [gate, slotHeld, alive] {
        if (*slotHeld) {
            *slotHeld = false;
            if (*alive)
                gate->release();
        }
    };

    QNetworkRequest qreq(request.resolvedUrl);
    qreq.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    qreq.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    for (const auto& [name, value] : request.headers)
        qreq.setRawHeader(name, value);
    if (userAgent_ && !request.header("User-Agent"))
        qreq.setRawHeader("User-Agent", userAgent_());
    if (request.body && !request.header("Content-Type"))
        qreq.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/octet-stream"));

    const std::shared_ptr<Pool> pool = pickPool(request.resolvedUrl);
    QNetworkAccessManager* manager = pool->manager.get();
    ++pool->active;
    struct ActiveGuard {
        HttpClient* client;
        std::shared_ptr<Pool> pool;
        std::shared_ptr<bool> alive;
        ~ActiveGuard()
        {
            --pool->active;
            if (*alive)
                client->pruneRetired();
        }
    } activeGuard{this, pool, alive};
    QNetworkReply* raw = nullptr;
    if (request.method == "GET" && !request.body)
        raw = manager->get(qreq);
    else
        raw = manager->sendCustomRequest(qreq, request.method, request.body.value_or(QByteArray()));
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(raw, [](QNetworkReply* r) { r->deleteLater(); });

    struct Progress {
        bool requestSent = false;
        bool headArrived = false;
        bool encrypted = false;
        std::optional<HttpErrorKind> timedOut;
        bool pastDeadline = false;
        bool tooLarge = false;
        QList<QSslError::SslError> sslErrors;
        ScopedTimer connectTimer;
        ScopedTimer receiveTimer;
        ScopedTimer deadlineTimer;
    };
    auto progress = std::make_shared<Progress>();
    const auto receiveTimeout = request.receiveTimeout.value_or(options_.receiveTimeout);
    Clock& clock = *clock_;

    auto armReceive = [progress, raw, receiveTimeout, &clock] {
        if (receiveTimeout.count() <= 0)
            return;
        progress->receiveTimer = clock.schedule(receiveTimeout, raw, [progress, raw] {
            progress->timedOut = HttpErrorKind::receiveTimeout;
            raw->abort();
        });
    };
    if (options_.connectTimeout.count() > 0) {
        progress->connectTimer = clock.schedule(options_.connectTimeout, raw, [progress, raw] {
            progress->timedOut = HttpErrorKind::connectionTimeout;
            raw->abort();
        });
    }
    std::chrono::milliseconds deadline = request.deadline.value_or(
        request.responseType == ResponseType::json   ? options_.jsonDeadline
        : request.responseType == ResponseType::text ? options_.textDeadline
                                                     : options_.bytesDeadline);
    // A request that waits longer for its answer on purpose (a tuner, a backup) keeps that wait.
    if (!request.deadline && request.receiveTimeout && deadline.count() > 0 && *request.receiveTimeout >= deadline)
        deadline = *request.receiveTimeout + options_.connectTimeout + std::chrono::minutes(1);
    if (deadline.count() > 0) {
        progress->deadlineTimer = clock.schedule(deadline, raw, [progress, raw] {
            progress->timedOut = HttpErrorKind::receiveTimeout;
            progress->pastDeadline = true;
            raw->abort();
        });
    }
    // Nothing past the cap is kept: an announced length over it ends the request at the head,
    // a streamed body as soon as the buffered bytes pass it.
    const qint64 answerCap = request.responseType == ResponseType::bytes ? 0 : maxAnswerBytes_;
    auto overCap = [progress, raw, answerCap](qint64 bytes) {
        if (answerCap <= 0 || bytes <= answerCap || progress->tooLarge)
            return false;
        progress->tooLarge = true;
        raw->abort();
        return true;
    };
    QObject::connect(raw, &QNetworkReply::requestSent, raw, [progress, armReceive] {
        progress->requestSent = true;
        progress->connectTimer.cancel();
        armReceive();
    });
    QObject::connect(raw, &QNetworkReply::encrypted, raw, [progress] { progress->encrypted = true; });
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [progress, raw, releaseSlot, armReceive, overCap] {
        if (overCap(raw->header(QNetworkRequest::ContentLengthHeader).toLongLong()))
            return;
        if (!progress->headArrived && raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            progress->headArrived = true;
            progress->requestSent = true;
            progress->connectTimer.cancel();
            releaseSlot();
            armReceive();
        }
    });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [armReceive, overCap, raw] {
        if (!overCap(raw->bytesAvailable()))
            armReceive();
    });
    // Runs after the process-wide handler, which may already have accepted a pinned certificate.
    QObject::connect(raw, &QNetworkReply::sslErrors, raw, [progress](const QList<QSslError>& errors) {
        for (const auto& e : errors)
            progress->sslErrors << e.error();
    });

    if (!reply->isFinished())
        co_await qCoro(reply.get()).waitForFinished(std::chrono::milliseconds(-1));
    if (!*alive)
        throw cancelled();
    releaseSlot();
    progress->connectTimer.cancel();
    progress->receiveTimer.cancel();
    progress->deadlineTimer.cancel();

    HttpResponse response;
    response.request = request;
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool hasStatus = statusAttr.isValid();
    if (hasStatus) {
        response.status = statusAttr.toInt();
        for (const auto& pair : reply->rawHeaderPairs())
            response.headers.append(pair);
    }
    const QNetworkReply::NetworkError netError = reply->error();
    const QString logUrl = loggableUrl(request.resolvedUrl.toString());

    auto fail = [&](HttpErrorKind kind, HttpFailureCause cause, const QString& message) {
        std::optional<HttpResponse> withResponse;
        if (hasStatus)
            withResponse = response;
        return HttpClientException(kind, message, request, withResponse, cause, netError, progress->sslErrors);
    };

    if (progress->tooLarge)
        throw fail(HttpErrorKind::unknown, HttpFailureCause::bodyTooLarge,
                   QStringLiteral("The server's answer is larger than %1 bytes: ").arg(answerCap) + logUrl);
    if (progress->pastDeadline)
        throw fail(HttpErrorKind::receiveTimeout, HttpFailureCause::deadline,
                   QStringLiteral("The server took longer than %1 s to answer: ").arg(deadline.count() / 1000.0) + logUrl);
    if (progress->timedOut) {
        const bool connect = *progress->timedOut == HttpErrorKind::connectionTimeout;
        throw fail(*progress->timedOut, HttpFailureCause::timeout,
                   (connect ? QStringLiteral("Connecting timed out: ") : QStringLiteral("Receiving timed out: "))
                       + logUrl);
    }

    if (!hasStatus || !isHttpStatusError(netError)) {
        // No answer, or the connection broke while the body was read.
        const QString detail = reply->errorString();
        using E = QNetworkReply::NetworkError;
        switch (netError) {
        case E::OperationCanceledError:
            throw fail(HttpErrorKind::cancel, HttpFailureCause::cancelled, QStringLiteral("Request cancelled: ") + logUrl);
        case E::ConnectionRefusedError:
            throw fail(HttpErrorKind::connectionError, HttpFailureCause::connectionRefused,
                       QStringLiteral("Connection refused: ") + logUrl);
        case E::HostNotFoundError:
            throw fail(HttpErrorKind::connectionError, HttpFailureCause::hostLookup,
                       QStringLiteral("Host not found: ") + logUrl);
        case E::TemporaryNetworkFailureError:
        case E::NetworkSessionFailedError:
        case E::UnknownNetworkError:
            if (progress->encrypted && !progress->headArrived && netError == E::UnknownNetworkError) {
                // A TLS error after our side finished the handshake: a TLS 1.3 server sends its
                // verdict on our certificate (missing or refused) only then.
                forgetConnections();
                throw fail(HttpErrorKind::unknown, HttpFailureCause::clientCertificateRejected,
                           QStringLiteral("The server refused the connection's client certificate: ") + logUrl
                               + QStringLiteral(" (") + detail + QLatin1Char(')'));
            }
            if (!progress->requestSent)
                throw fail(HttpErrorKind::connectionError, HttpFailureCause::hostUnreachable,
                           QStringLiteral("Host unreachable: ") + logUrl);
            throw fail(HttpErrorKind::unknown, HttpFailureCause::connectionClosed,
                       QStringLiteral("Connection failed: ") + logUrl + QStringLiteral(" (") + detail + QLatin1Char(')'));
        case E::TimeoutError:
            throw fail(progress->requestSent ? HttpErrorKind::receiveTimeout : HttpErrorKind::connectionTimeout,
                       HttpFailureCause::timeout, QStringLiteral("Timed out: ") + logUrl);
        case E::SslHandshakeFailedError: {
            forgetConnections();
            const bool untrusted = !progress->sslErrors.isEmpty();
            if (untrusted)
                throw fail(HttpErrorKind::badCertificate, HttpFailureCause::certificateUntrusted,
                           QStringLiteral("The server's certificate is not trusted: ") + logUrl);
            throw fail(HttpErrorKind::unknown, HttpFailureCause::tlsAlert,
                       QStringLiteral("TLS handshake failed: ") + logUrl + QStringLiteral(" (") + detail + QLatin1Char(')'));
        }
        case E::RemoteHostClosedError:
            if (progress->encrypted && !progress->headArrived && !progress->sslErrors.isEmpty())
                break;
            if (progress->requestSent || progress->headArrived)
                throw fail(HttpErrorKind::unknown, HttpFailureCause::connectionClosed,
                           QStringLiteral("Connection closed before the answer was complete: ") + logUrl);
            throw fail(HttpErrorKind::connectionError, HttpFailureCause::connectionClosed,
                       QStringLiteral("Connection closed: ") + logUrl);
        default:
            break;
        }
        throw fail(HttpErrorKind::unknown,
                   progress->headArrived ? HttpFailureCause::connectionClosed : HttpFailureCause::protocol,
                   QStringLiteral("Request failed: ") + logUrl + QStringLiteral(" (") + detail + QLatin1Char(')'));
    }

    response.rawBody = reply->readAll();
    reply.reset();

    // Decoding.
    const QByteArray contentType = response.header("Content-Type").value_or(QByteArray());
    const bool accepted = options_.validateStatus ? options_.validateStatus(response.status)
                                                  : (response.status >= 200 && response.status <= 299);
    if (request.responseType == ResponseType::bytes) {
        // Handed over undecoded.
    } else if (request.responseType == ResponseType::json && isJsonContentType(contentType)) {
        if (!response.rawBody.trimmed().isEmpty()) {
            bool ok = false;
            const qint64 length = response.header("Content-Length").value_or(QByteArray()).toLongLong(&ok);
            const qint64 size = ok ? length : response.rawBody.size();
            DecodeResult decoded;
            if (size >= offThreadThreshold_) {
                const QByteArray body = response.rawBody;
                QFuture<DecodeResult> work = QtConcurrent::run([body] { return decodeSafely(body); });
                decoded = co_await work;
                response.decodedOffThread = true;
            } else {
                decoded = decodeSafely(response.rawBody);
            }
            if (!decoded.ok) {
                if (accepted)
                    throw fail(HttpErrorKind::unknown, HttpFailureCause::decoding,
                               QStringLiteral("The server's answer is not valid JSON (") + logUrl + QStringLiteral("): ")
                                   + QString::fromStdString(decoded.error));
                response.data = QString::fromUtf8(response.rawBody).toStdString();
            } else {
                response.data = std::move(decoded.value);
            }
        }
    } else if (!response.rawBody.isEmpty()) {
        response.data = QString::fromUtf8(response.rawBody).toStdString();
    }

    if (!accepted)
        throw fail(HttpErrorKind::badResponse, HttpFailureCause::none,
                   QStringLiteral("HTTP %1 for %2").arg(response.status).arg(logUrl));
    co_return response;
}

} // namespace orvane
