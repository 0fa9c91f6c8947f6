#include "server_core/client/http_server_client.h"

#include "orvane_net/session_secrets.h"
#include "server_core/diagnostics/server_log.h"
#include "server_core/network/configure_server_client.h"
#include "server_core/network/http_types.h"

namespace orvane {

HttpServerClient::HttpServerClient(const QString& baseUrl, DeviceInfo device)
    : device_(std::move(device))
    , baseUrl_(baseUrl)
{
}

HttpServerClient::~HttpServerClient()
{
    SessionSecrets::remove(accessToken_.value_or(QString()));
}

void HttpServerClient::setAccessToken(std::optional<QString> token)
{
    SessionSecrets::replace(accessToken_.value_or(QString()), token.value_or(QString()));
    accessToken_ = std::move(token);
}

void HttpServerClient::setBaseUrl(const QString& url)
{
    baseUrl_ = url;
    http_->setBaseUrl(url);
}

void HttpServerClient::dispose()
{
    http_->close(false);
}

QString HttpServerClient::requireUserId() const
{
    if (!userId_)
        throw StateError("userId not configured");
    return *userId_;
}

std::function<QString()> HttpServerClient::userIdProvider() const
{
    return [this] { return requireUserId(); };
}

std::function<QString()> HttpServerClient::baseUrlProvider() const
{
    return [this] { return baseUrl_; };
}

std::function<std::optional<QString>()> HttpServerClient::tokenProvider() const
{
    return [this] { return accessToken_; };
}

void logServerRequest(const HttpRequestOptions& request)
{
    ServerLog::network(QStringLiteral("→ ") + QString::fromLatin1(request.method) + QLatin1Char(' ')
                       + logSafeUrl(request.resolvedUrl));
}

void logServerResponse(const HttpResponse& response)
{
    ServerLog::network(QStringLiteral("← ") + QString::number(response.status) + QLatin1Char(' ')
                       + QString::fromLatin1(response.request.method) + QLatin1Char(' ')
                       + logSafeUrl(response.request.resolvedUrl));
}

void logServerFailure(const HttpClientException& failure, const QString& message)
{
    const QString what = failure.response() ? QString::number(failure.response()->status)
                                            : httpErrorKindName(failure.kind());
    ServerLog::network(QStringLiteral("✗ ") + QString::fromLatin1(failure.request().method) + QLatin1Char(' ')
                           + logSafeUrl(failure.request().resolvedUrl) + QStringLiteral(" (") + what + QLatin1Char(')'),
                       ServerLogLevel::error, message);
}

} // namespace orvane
