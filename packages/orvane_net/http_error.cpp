#include "orvane_net/http_error.h"

#include "orvane_net/loggable_url.h"

namespace orvane {

QString httpErrorKindName(HttpErrorKind kind)
{
    switch (kind) {
    case HttpErrorKind::connectionTimeout: return QStringLiteral("connectionTimeout");
    case HttpErrorKind::sendTimeout: return QStringLiteral("sendTimeout");
    case HttpErrorKind::receiveTimeout: return QStringLiteral("receiveTimeout");
    case HttpErrorKind::badCertificate: return QStringLiteral("badCertificate");
    case HttpErrorKind::badResponse: return QStringLiteral("badResponse");
    case HttpErrorKind::cancel: return QStringLiteral("cancel");
    case HttpErrorKind::connectionError: return QStringLiteral("connectionError");
    case HttpErrorKind::unknown: return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

HttpError::HttpError(HttpErrorKind kind, const QString& message, std::optional<int> status,
                     QByteArray body, QUrl url)
    : std::runtime_error(("HttpError(" + httpErrorKindName(kind) + "): " + message).toStdString())
    , kind_(kind)
    , message_(message)
    , status_(status)
    , body_(std::move(body))
    , url_(std::move(url))
{
}

HttpErrorKind httpErrorKindFor(QNetworkReply::NetworkError error, bool hasStatus)
{
    using E = QNetworkReply::NetworkError;
    switch (error) {
    case E::SslHandshakeFailedError:
        return HttpErrorKind::badCertificate;
    case E::OperationCanceledError:
        return HttpErrorKind::cancel;
    case E::TimeoutError:
        return hasStatus ? HttpErrorKind::receiveTimeout : HttpErrorKind::connectionTimeout;
    case E::ConnectionRefusedError:
    case E::RemoteHostClosedError:
    case E::HostNotFoundError:
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError:
    case E::UnknownNetworkError:
    case E::ProxyConnectionRefusedError:
    case E::ProxyConnectionClosedError:
    case E::ProxyNotFoundError:
    case E::ProxyTimeoutError:
        return hasStatus ? HttpErrorKind::badResponse : HttpErrorKind::connectionError;
    default:
        return hasStatus ? HttpErrorKind::badResponse : HttpErrorKind::unknown;
    }
}

namespace {
constexpr const char* kTimeoutProperty = "orvaneTimeoutKind";
}

void markReplyTimedOut(QNetworkReply& reply, HttpErrorKind kind)
{
    reply.setProperty(kTimeoutProperty, int(kind));
}

HttpError HttpError::fromReply(QNetworkReply& reply)
{
    const QVariant statusAttr = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    std::optional<int> status;
    if (statusAttr.isValid())
        status = statusAttr.toInt();
    const QByteArray body = reply.isReadable() ? reply.readAll() : QByteArray();
    HttpErrorKind kind = httpErrorKindFor(reply.error(), status.has_value());
    const QVariant timedOut = reply.property(kTimeoutProperty);
    if (reply.error() == QNetworkReply::OperationCanceledError && timedOut.isValid())
        kind = HttpErrorKind(timedOut.toInt());
    else if (status && *status >= 400 && kind != HttpErrorKind::cancel)
        kind = HttpErrorKind::badResponse;
    QString message = reply.errorString();
    if (status)
        message = QStringLiteral("HTTP %1 for %2").arg(*status).arg(loggableUrl(reply.url().toString()));
    HttpError error(kind, message, status, body, reply.url());
    const QVariant peer = reply.property("orvanePeerCertificate");
    if (kind == HttpErrorKind::badCertificate && peer.canConvert<QSslCertificate>())
        error.setPeerCertificate(peer.value<QSslCertificate>());
    return error;
}

} // namespace orvane
