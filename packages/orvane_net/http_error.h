#pragma once
// The typed failure of an HTTP request made through the application's HTTP clients.
#include <QByteArray>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <optional>
#include <stdexcept>

namespace orvane {

enum class HttpErrorKind {
    connectionTimeout,
    sendTimeout,
    receiveTimeout,
    badCertificate,
    badResponse, // the server answered with an error status
    cancel,
    connectionError,
    unknown,
};

QString httpErrorKindName(HttpErrorKind kind);

class HttpError : public std::runtime_error {
public:
    HttpError(HttpErrorKind kind, const QString& message, std::optional<int> status = std::nullopt,
              QByteArray body = {}, QUrl url = {});

    HttpErrorKind kind() const { return kind_; }
    // The HTTP status when a response head arrived.
    std::optional<int> status() const { return status_; }
    QByteArray body() const { return body_; }
    QUrl url() const { return url_; }
    QString message() const { return message_; }
    // For a badCertificate failure: the certificate the server presented, so that the user
    // can be shown it and accept (pin) it for that server.
    std::optional<QSslCertificate> peerCertificate() const { return peerCertificate_; }
    void setPeerCertificate(const QSslCertificate& certificate) { peerCertificate_ = certificate; }

    // Builds the error for a finished reply: its status when it has one, its body, and the
    // failure kind of its network error. Reads the remaining body from the reply.
    static HttpError fromReply(QNetworkReply& reply);

private:
    HttpErrorKind kind_;
    QString message_;
    std::optional<int> status_;
    QByteArray body_;
    QUrl url_;
    std::optional<QSslCertificate> peerCertificate_;
};

// The failure kind of a reply's network error, given whether a response status arrived.
HttpErrorKind httpErrorKindFor(QNetworkReply::NetworkError error, bool hasStatus);

// Qt reports a transfer time-out as a cancellation. Whoever aborts a reply because it timed
// out marks it first, so that HttpError::fromReply reports a time-out kind, not cancel.
// (Clients of the factory get this for QNetworkRequest::setTransferTimeout automatically.)
void markReplyTimedOut(QNetworkReply& reply, HttpErrorKind kind);

} // namespace orvane
