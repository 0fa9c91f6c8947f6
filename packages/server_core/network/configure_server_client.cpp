#include "server_core/network/configure_server_client.h"

#include <QUrlQuery>

#include "orvane_net/loggable_url.h"
#include "orvane_net/server_url.h"
#include "server_core/diagnostics/server_log.h"
#include "server_core/network/server_user_agent.h"
#include <nlohmann/json.hpp>

namespace orvane {
namespace {

bool isCredentialHeader(const QByteArray& name)
{
    const QByteArray n = name.toLower();
    return n == "authorization" || n.startsWith("x-emby-") || n == "x-mediabrowser-token" || n == "x-plex-token"
        || n == "cookie";
}

bool bodyCarriesCredentials(const HttpRequestOptions& request)
{
    if (!request.body)
        return false;
    const Json json = request.jsonBody();
    if (!json.is_object())
        return !request.body->isEmpty(); // an opaque body may hold anything: do not forward it
    for (const auto& [key, value] : json.items())
        if (isSecretParameter(QString::fromStdString(key)))
            return true;
    return false;
}

} // namespace

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    const QString sa = a.scheme().toLower();
    const QString sb = b.scheme().toLower();
    return !sa.isEmpty() && sa == sb && a.host().toLower() == b.host().toLower()
        && a.port(defaultPortForScheme(sa)) == b.port(defaultPortForScheme(sb));
}

bool mayCarryCredentials(const HttpClient& client, const HttpRequestOptions& request)
{
    if (request.extras.value(kNoCredentialsExtra).toBool())
        return false;
    return sameOrigin(client.resolveUrl(request), QUrl(client.baseUrl(), QUrl::TolerantMode));
}

QString logSafeUrl(const QUrl& url)
{
    QUrl copy(url);
    copy.setUserInfo({});
    // A fragment is never sent, and a tag pasted into an address may have pushed a token there.
    copy.setFragment({});
    copy.setPath(maskSecretPathSegments(copy.path(QUrl::FullyEncoded)), QUrl::TolerantMode);
    if (copy.hasQuery()) {
        QStringList parts;
        for (const QString& part : copy.query(QUrl::FullyEncoded).split(QLatin1Char('&'))) {
            const int eq = part.indexOf(QLatin1Char('='));
            const QString key = QUrl::fromPercentEncoding((eq < 0 ? part : part.left(eq)).toUtf8());
            parts << (isSecretParameter(key) && eq >= 0 ? part.left(eq) + QStringLiteral("=REDACTED") : part);
        }
        copy.setQuery(parts.join(QLatin1Char('&')), QUrl::StrictMode);
    }
    return copy.toString(QUrl::FullyEncoded);
}

void stripCredentials(HttpRequestOptions& request)
{
    request.headers.removeIf([](const auto& h) { return isCredentialHeader(h.first); });
    request.query.removeIf([](const auto& q) { return isSecretParameter(q.first); });
    if (bodyCarriesCredentials(request)) {
        request.body.reset();
        request.removeHeader("Content-Type");
    }
    request.extras.insert(kNoCredentialsExtra, true);
}

namespace {

// Removes secret query values from an absolute address (a Location may echo them).
QUrl withoutSecretQuery(const QUrl& url)
{
    if (!url.hasQuery())
        return url;
    QStringList kept;
    for (const QString& part : url.query(QUrl::FullyEncoded).split(QLatin1Char('&'))) {
        const int eq = part.indexOf(QLatin1Char('='));
        const QString key = QUrl::fromPercentEncoding((eq < 0 ? part : part.left(eq)).toUtf8());
        if (!isSecretParameter(key))
            kept << part;
    }
    QUrl copy(url);
    copy.setQuery(kept.isEmpty() ? QString() : kept.join(QLatin1Char('&')), QUrl::StrictMode);
    if (kept.isEmpty())
        copy.setQuery(QString());
    return copy;
}

QCoro::Task<ErrorOutcome> retryDeadConnection(HttpClient* client, std::shared_ptr<HttpClientException> failure)
{
    HttpRequestOptions request = failure->request();
    if (failure->kind() != HttpErrorKind::unknown || !failure->isConnectionFailure()
        || request.extras.value(kConnectionRetryExtra).toBool() || request.method.toUpper() != "GET")
        co_return ErrorOutcome::next(failure);
    request.extras.insert(kConnectionRetryExtra, true);
    ServerLog::network(QStringLiteral("Connection died before answering, asking again: ") + QString::fromLatin1(request.method)
                           + QLatin1Char(' ') + logSafeUrl(request.resolvedUrl),
                       ServerLogLevel::warning, failure->message());
    try {
        HttpResponse response = co_await client->fetch(std::move(request));
        co_return ErrorOutcome::resolve(std::move(response));
    } catch (const HttpClientException& again) {
        co_return ErrorOutcome::reject(std::make_shared<HttpClientException>(again));
    }
}

} // namespace

void configureServerHttpClient(HttpClient& client, std::optional<std::chrono::milliseconds> idleTimeout,
                               bool limitRequests)
{
    client.setOffThreadDecodeThreshold(kOffThreadJsonBytes);
    client.setUserAgent([] { return serverUserAgent().toUtf8(); });
    client.setIdleTimeout(idleTimeout.value_or(std::chrono::seconds(15)));
    // Each network manager keeps at most 6 connections per host; two give the 12 the pool allows.
    client.setConnectionPools(2);
    client.setRequestSlots(limitRequests ? kServerRequestSlots : 0);
    HttpClient* self = &client;
    HttpInterceptor retry;
    retry.onError = [self](std::shared_ptr<HttpClientException> failure) { return retryDeadConnection(self, std::move(failure)); };
    client.addInterceptor(std::move(retry));
}

std::unique_ptr<HttpClient> createServerImageHttpClient()
{
    auto client = std::make_unique<HttpClient>(HttpBaseOptions{});
    client->setUserAgent([] { return serverUserAgent().toUtf8(); });
    client->setConnectionPools(2);
    return client;
}

HttpInterceptor redirectInterceptor(HttpClient& client)
{
    HttpClient* self = &client;
    HttpInterceptor interceptor;
    interceptor.onError = [self](std::shared_ptr<HttpClientException> failure) -> QCoro::Task<ErrorOutcome> {
        const auto& response = failure->response();
        if (!response)
            co_return ErrorOutcome::next(failure);
        const int status = response->status;
        if (status != 301 && status != 302 && status != 307 && status != 308)
            co_return ErrorOutcome::next(failure);
        const HttpRequestOptions& failed = failure->request();
        const int depth = failed.extras.value(kRedirectDepthExtra, 0).toInt();
        if (depth >= kMaxRedirects)
            co_return ErrorOutcome::next(failure);
        const QByteArray location = response->header("Location").value_or(QByteArray());
        if (location.isEmpty())
            co_return ErrorOutcome::next(failure);
        QUrl target = failed.resolvedUrl.resolved(QUrl::fromEncoded(location));

        HttpRequestOptions follow;
        follow.method = failed.method;
        follow.headers = failed.headers;
        follow.body = failed.body;
        follow.query = failed.query;
        follow.responseType = failed.responseType;
        follow.extras = failed.extras;
        follow.extras.insert(kRedirectDepthExtra, depth + 1);
        const bool downgrade = failed.resolvedUrl.scheme().toLower() == QLatin1String("https")
            && target.scheme().toLower() == QLatin1String("http");
        if (!sameOrigin(failed.resolvedUrl, target) || downgrade
            || failed.extras.value(kNoCredentialsExtra).toBool()) {
            stripCredentials(follow);
            target = withoutSecretQuery(target);
        }
        follow.path = target.toString(QUrl::FullyEncoded);
        try {
            HttpResponse answer = co_await self->fetch(std::move(follow));
            co_return ErrorOutcome::resolve(std::move(answer));
        } catch (const HttpClientException& e) {
            co_return ErrorOutcome::next(std::make_shared<HttpClientException>(e));
        }
    };
    return interceptor;
}

} // namespace orvane
