#include "server_core/network/http_types.h"
#include <nlohmann/json.hpp>

namespace orvane {

HttpRequestOptions& HttpRequestOptions::addQuery(const QString& key, const QString& value)
{
    query.append({key, value});
    return *this;
}

HttpRequestOptions& HttpRequestOptions::setHeader(const QByteArray& name, const QByteArray& value)
{
    removeHeader(name);
    headers.append({name, value});
    return *this;
}

void HttpRequestOptions::removeHeader(const QByteArray& name)
{
    const QByteArray lower = name.toLower();
    headers.removeIf([&](const auto& h) { return h.first.toLower() == lower; });
}

std::optional<QByteArray> HttpRequestOptions::header(const QByteArray& name) const
{
    const QByteArray lower = name.toLower();
    for (const auto& h : headers)
        if (h.first.toLower() == lower)
            return h.second;
    return std::nullopt;
}

HttpRequestOptions& HttpRequestOptions::setJsonBody(const Json& json)
{
    body = QByteArray::fromStdString(json.dump());
    setHeader("Content-Type", "application/json");
    return *this;
}

Json HttpRequestOptions::jsonBody() const
{
    if (!body)
        return nullptr;
    Json parsed = Json::parse(body->toStdString(), nullptr, false);
    return parsed.is_discarded() ? Json(nullptr) : parsed;
}

std::optional<QByteArray> HttpResponse::header(const QByteArray& name) const
{
    const QByteArray lower = name.toLower();
    for (const auto& h : headers)
        if (h.first.toLower() == lower)
            return h.second;
    return std::nullopt;
}

QString httpFailureCauseName(HttpFailureCause cause)
{
    switch (cause) {
    case HttpFailureCause::none: return QStringLiteral("none");
    case HttpFailureCause::connectionRefused: return QStringLiteral("connectionRefused");
    case HttpFailureCause::hostUnreachable: return QStringLiteral("hostUnreachable");
    case HttpFailureCause::hostLookup: return QStringLiteral("hostLookup");
    case HttpFailureCause::timeout: return QStringLiteral("timeout");
    case HttpFailureCause::certificateUntrusted: return QStringLiteral("certificateUntrusted");
    case HttpFailureCause::clientCertificateRejected: return QStringLiteral("clientCertificateRejected");
    case HttpFailureCause::tlsAlert: return QStringLiteral("tlsAlert");
    case HttpFailureCause::connectionClosed: return QStringLiteral("connectionClosed");
    case HttpFailureCause::protocol: return QStringLiteral("protocol");
    case HttpFailureCause::cancelled: return QStringLiteral("cancelled");
    case HttpFailureCause::decoding: return QStringLiteral("decoding");
    case HttpFailureCause::bodyTooLarge: return QStringLiteral("bodyTooLarge");
    case HttpFailureCause::deadline: return QStringLiteral("deadline");
    case HttpFailureCause::other: return QStringLiteral("other");
    }
    return QStringLiteral("other");
}

namespace {
std::optional<int> statusOf(const std::optional<HttpResponse>& response)
{
    if (response)
        return response->status;
    return std::nullopt;
}
} // namespace

HttpClientException::HttpClientException(HttpErrorKind kind, const QString& message, HttpRequestOptions request,
                                         std::optional<HttpResponse> response, HttpFailureCause cause,
                                         QNetworkReply::NetworkError networkError,
                                         QList<QSslError::SslError> sslErrors)
    : HttpError(kind, message, statusOf(response), response ? response->rawBody : QByteArray(), request.resolvedUrl)
    , request_(std::move(request))
    , response_(std::move(response))
    , cause_(cause)
    , networkError_(networkError)
    , sslErrors_(std::move(sslErrors))
{
}

bool HttpClientException::isConnectionFailure() const
{
    return cause_ == HttpFailureCause::connectionClosed || cause_ == HttpFailureCause::protocol;
}

} // namespace orvane
