#pragma once
// Requests, responses and failures of HttpClient.
#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QSslError>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <optional>

#include "orvane_net/http_error.h"
#include "orvane_net/json_fields.h"
#include <nlohmann/json.hpp>

namespace orvane {

using HeaderPairs = QList<QPair<QByteArray, QByteArray>>;
using QueryPairs = QList<QPair<QString, QString>>;

enum class ResponseType { json, text, bytes };

// One request as the interceptors and the transport see it. Sending the same options again
// runs the whole chain again.
struct HttpRequestOptions {
    QByteArray method = "GET";
    // Relative to the client's base address, or an absolute http(s) address.
    QString path;
    // Query parameters in the order they are added; keys and values are encoded when sent.
    QueryPairs query;
    HeaderPairs headers;
    std::optional<QByteArray> body;
    ResponseType responseType = ResponseType::json;
    std::optional<std::chrono::milliseconds> receiveTimeout;
    // Overrides the client's overall deadline for this request's kind (0: none).
    std::optional<std::chrono::milliseconds> deadline;
    // Per-request values that interceptors read and write.
    QVariantMap extras;
    // The absolute address the request went to (query included); set when it is sent.
    QUrl resolvedUrl;

    HttpRequestOptions& addQuery(const QString& key, const QString& value);
    HttpRequestOptions& setHeader(const QByteArray& name, const QByteArray& value);
    void removeHeader(const QByteArray& name);
    std::optional<QByteArray> header(const QByteArray& name) const;
    HttpRequestOptions& setJsonBody(const Json& json);
    // The body decoded as JSON when it is one (null otherwise).
    Json jsonBody() const;
};

struct HttpResponse {
    int status = 0;
    HeaderPairs headers;
    QByteArray rawBody;
    // JSON answers decoded; other answers as a JSON text (UTF-8); an empty body as null.
    Json data;
    bool decodedOffThread = false;
    HttpRequestOptions request;

    std::optional<QByteArray> header(const QByteArray& name) const;
};

// What lies under a failure, from QNetworkReply::NetworkError and QSslError values.
enum class HttpFailureCause {
    none,
    connectionRefused,
    hostUnreachable,
    hostLookup,
    timeout,
    certificateUntrusted,
    clientCertificateRejected,
    tlsAlert,
    connectionClosed, // the peer closed or reset the connection
    protocol,
    cancelled,
    decoding,         // the answer's body could not be decoded
    bodyTooLarge,     // the answer's body is larger than the client accepts for its kind
    deadline,         // the whole request took longer than its kind allows
    other,
};

QString httpFailureCauseName(HttpFailureCause cause);

// The failure of an HttpClient call; an HttpError with the request, the response (when a
// head arrived) and the typed cause.
class HttpClientException : public HttpError {
public:
    HttpClientException(HttpErrorKind kind, const QString& message, HttpRequestOptions request,
                        std::optional<HttpResponse> response, HttpFailureCause cause,
                        QNetworkReply::NetworkError networkError = QNetworkReply::NoError,
                        QList<QSslError::SslError> sslErrors = {});

    const HttpRequestOptions& request() const { return request_; }
    const std::optional<HttpResponse>& response() const { return response_; }
    HttpFailureCause cause() const { return cause_; }
    QNetworkReply::NetworkError networkError() const { return networkError_; }
    const QList<QSslError::SslError>& sslErrors() const { return sslErrors_; }
    // The underlying error was a socket or protocol failure of the connection.
    bool isConnectionFailure() const;

private:
    HttpRequestOptions request_;
    std::optional<HttpResponse> response_;
    HttpFailureCause cause_;
    QNetworkReply::NetworkError networkError_;
    QList<QSslError::SslError> sslErrors_;
};

// Failures that callers recognise by type.
class UnsupportedOperationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class StateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A server answer of the wrong shape.
class ResponseTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace orvane
