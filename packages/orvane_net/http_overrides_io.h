#pragma once
// The process-wide HTTP client factory. Every HTTP client of the application (and of the
// server-client packages) is a QNetworkAccessManager made here, so each one:
//  - presents the user's TLS client certificate to the hosts that have one registered;
//  - accepts a server certificate that fails verification only when the allow-self-signed
//    switch is on AND the certificate is the one the user accepted for that host and port
//    (pinned by its SHA-256); never for every host;
//  - keeps OpenSSL's TLS defaults (verification on, secure renegotiation only);
//  - never carries credentials across a redirect to another origin or from https to http.
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

// Installs the factory. Called as the first step of start-up; calling it again is harmless.
void configureHttpOverrides();
bool httpOverridesConfigured();

// The allow-self-signed switch (off by default), read at every certificate check.
void setAllowSelfSignedCertificates(bool allow);
bool allowSelfSignedCertificates();

// Certificates the user accepted for a media server, by host and port (lower-case hex
// SHA-256 of the certificate's DER form).
class SelfSignedCertificatePins {
public:
    static void pin(const QString& host, int port, const QByteArray& sha256Hex);
    static void pin(const QString& host, int port, const QSslCertificate& certificate);
    static void unpin(const QString& host, int port);
    static void clear();
    static std::optional<QByteArray> pinned(const QString& host, int port);
    static QByteArray fingerprint(const QSslCertificate& certificate);
    // Whether a certificate that failed verification is accepted for this host and port now.
    static bool accepts(const QString& host, int port, const QSslCertificate& certificate);
};

class OrvaneNetworkAccessManager : public QNetworkAccessManager {
    Q_OBJECT
public:
    explicit OrvaneNetworkAccessManager(QSslConfiguration fallback, QObject* parent = nullptr);
    const QSslConfiguration& fallbackConfiguration() const { return fallback_; }
    // Runs on every request before the client's own rules (a loader adding its credentials).
    using RequestDecorator = std::function<void(QNetworkAccessManager::Operation, QNetworkRequest&)>;
    void setRequestDecorator(RequestDecorator decorator) { decorator_ = std::move(decorator); }

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData) override;

private:
    QSslConfiguration fallback_;
    RequestDecorator decorator_;
};

class HttpClientFactory {
public:
    static HttpClientFactory& instance();
    // A client using `context` (the default TLS configuration when none) for hosts without a
    // registered client certificate.
    std::unique_ptr<QNetworkAccessManager> createHttpClient(
        const std::optional<QSslConfiguration>& context = std::nullopt, QObject* parent = nullptr) const;
};

// HttpClientFactory::instance().createHttpClient(...)
std::unique_ptr<QNetworkAccessManager> createHttpClient(
    const std::optional<QSslConfiguration>& context = std::nullopt, QObject* parent = nullptr);

// Whether a request carries credentials that must not follow a redirect elsewhere.
bool requestCarriesCredentials(const QNetworkRequest& request);
// Whether a redirect from `from` to `to` may keep the request's credentials.
bool redirectKeepsCredentialsSafe(const QUrl& from, const QUrl& to);

} // namespace orvane
