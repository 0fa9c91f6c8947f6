#include "orvane_net/http_overrides_io.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHash>
#include <QNetworkReply>
#include <QSslError>
#include <QUrlQuery>
#include <memory>

#include "orvane_net/client_certificates.h"
#include "orvane_net/http_error.h"
#include "orvane_net/server_url.h"

namespace orvane {
namespace {

bool g_configured = false;
bool g_allowSelfSigned = false;

QHash<QString, QByteArray>& pins()
{
    static QHash<QString, QByteArray> map;
    return map;
}

QString pinKey(const QString& host, int port)
{
    return normalizeCertificateHost(host) + QLatin1Char(':') + QString::number(port);
}

bool isTlsScheme(const QString& scheme)
{
    const auto s = scheme.toLower();
    return s == QLatin1String("https") || s == QLatin1String("wss");
}

// Qt aborts a reply whose transfer stays idle for its time-out and reports a cancellation;
// mark such replies so their failure reads as a time-out.
void watchTransferTimeout(QNetworkReply* reply, int timeoutMs, bool uploads)
{
    if (timeoutMs <= 0)
        return;
    auto idle = std::make_shared<QElapsedTimer>();
    idle->start();
    auto headSeen = std::make_shared<bool>(false);
    auto uploadDone = std::make_shared<bool>(!uploads);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [idle] { idle->restart(); });
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [idle, uploadDone](qint64 sent, qint64 total) {
        idle->restart();
        if (total > 0 && sent >= total)
            *uploadDone = true;
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [idle, headSeen] {
        idle->restart();
        *headSeen = true;
    });
    QObject::connect(reply, &QNetworkReply::errorOccurred, reply,
                     [reply, idle, headSeen, uploadDone, timeoutMs](QNetworkReply::NetworkError error) {
                         if (error != QNetworkReply::OperationCanceledError || idle->elapsed() < timeoutMs * 9 / 10)
                             return;
                         HttpErrorKind kind = HttpErrorKind::connectionTimeout;
                         if (*headSeen)
                             kind = HttpErrorKind::receiveTimeout;
                         else if (!*uploadDone)
                             kind = HttpErrorKind::sendTimeout;
                         markReplyTimedOut(*reply, kind);
                     });
}

} // namespace

void configureHttpOverrides()
{
    g_configured = true;
}

bool httpOverridesConfigured()
{
    return g_configured;
}

void setAllowSelfSignedCertificates(bool allow)
{
    g_allowSelfSigned = allow;
}

bool allowSelfSignedCertificates()
{
    return g_allowSelfSigned;
}

QByteArray SelfSignedCertificatePins::fingerprint(const QSslCertificate& certificate)
{
    return certificate.digest(QCryptographicHash::Sha256).toHex().toLower();
}

void SelfSignedCertificatePins::pin(const QString& host, int port, const QByteArray& sha256Hex)
{
    pins().insert(pinKey(host, port), sha256Hex.trimmed().toLower());
}

void SelfSignedCertificatePins::pin(const QString& host, int port, const QSslCertificate& certificate)
{
    pin(host, port, fingerprint(certificate));
}

void SelfSignedCertificatePins::unpin(const QString& host, int port)
{
    pins().remove(pinKey(host, port));
}

void SelfSignedCertificatePins::clear()
{
    pins().clear();
}

std::optional<QByteArray> SelfSignedCertificatePins::pinned(const QString& host, int port)
{
    const auto it = pins().constFind(pinKey(host, port));
    if (it == pins().cend())
        return std::nullopt;
    return *it;
}

bool SelfSignedCertificatePins::accepts(const QString& host, int port, const QSslCertificate& certificate)
{
    if (!g_allowSelfSigned || certificate.isNull())
        return false;
    const auto expected = pinned(host, port);
    return expected && *expected == fingerprint(certificate);
}

bool requestCarriesCredentials(const QNetworkRequest& request)
{
    for (const QByteArray& name : request.rawHeaderList()) {
        const QByteArray lower = name.toLower();
        if (lower == "authorization" || lower.startsWith("x-emby-") || lower == "x-mediabrowser-token"
            || lower == "x-plex-token")
            return true;
    }
    const QUrlQuery query(request.url());
    for (const auto& item : query.queryItems()) {
        const QString key = item.first.toLower();
        if (key == QLatin1String("api_key") || key == QLatin1String("apikey") || key == QLatin1String("x-plex-token"))
            return true;
    }
    return false;
}

bool redirectKeepsCredentialsSafe(const QUrl& from, const QUrl& to)
{
    const QString fromScheme = from.scheme().toLower();
    const QString toScheme = to.scheme().toLower();
    if (fromScheme != toScheme)
        return false;
    if (from.host().toLower() != to.host().toLower())
        return false;
    return from.port(defaultPortForScheme(fromScheme)) == to.port(defaultPortForScheme(toScheme));
}

OrvaneNetworkAccessManager::OrvaneNetworkAccessManager(QSslConfiguration fallback, QObject* parent)
    : QNetworkAccessManager(parent)
    , fallback_(std::move(fallback))
{
}

QNetworkReply* OrvaneNetworkAccessManager::createRequest(Operation op, const QNetworkRequest& original,
                                                         QIODevice* outgoingData)
{
    QNetworkRequest request(original);
    if (decorator_)
        decorator_(op, request);
    const QUrl url = request.url();
    if (isTlsScheme(url.scheme())) {
        // A configuration the caller set on the request is kept as the base.
        const QSslConfiguration requested = original.sslConfiguration();
        const QSslConfiguration base = requested == QSslConfiguration::defaultConfiguration() ? fallback_ : requested;
        QSslConfiguration conf = base;
        if (const auto entry = ClientCertificateRegistry::entryFor(url.host())) {
            if (auto withIdentity = entry->sslConfiguration(base))
                conf = *withIdentity;
        }
        request.setSslConfiguration(conf);
    }
    // Redirects are followed only when they cannot leak credentials: same origin, or a
    // request without credentials that does not drop from https to http. Callers that
    // handle redirects themselves set the manual policy on the request, which stays.
    const bool automaticPolicy = original.attribute(QNetworkRequest::RedirectPolicyAttribute).isNull()
        && redirectPolicy() != QNetworkRequest::ManualRedirectPolicy;
    const bool credentials = requestCarriesCredentials(request);
    if (automaticPolicy)
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);

    QNetworkReply* reply = QNetworkAccessManager::createRequest(op, request, outgoingData);
    watchTransferTimeout(reply, request.transferTimeout() > 0 ? request.transferTimeout() : transferTimeout(),
                         outgoingData != nullptr);
    if (automaticPolicy) {
        // The reply's own URL already names the target when this runs: track the hop's origin.
        auto current = std::make_shared<QUrl>(request.url());
        connect(reply, &QNetworkReply::redirected, reply, [reply, credentials, current](const QUrl& target) {
            const QUrl from = *current;
            const bool downgrade = from.scheme().toLower() == QLatin1String("https")
                && target.scheme().toLower() == QLatin1String("http");
            const bool sameOrigin = redirectKeepsCredentialsSafe(from, target);
            if (sameOrigin || (!credentials && !downgrade)) {
                *current = target;
                emit reply->redirectAllowed();
            } else {
                reply->abort();
            }
        });
    }
    connect(reply, &QNetworkReply::sslErrors, reply, [reply](const QList<QSslError>& errors) {
        QSslCertificate peer = reply->sslConfiguration().peerCertificate();
        if (peer.isNull()) {
            for (const auto& error : errors) {
                if (!error.certificate().isNull()) {
                    peer = error.certificate();
                    break;
                }
            }
        }
        const QUrl target = reply->url();
        const int port = target.port(defaultPortForScheme(target.scheme()));
        if (SelfSignedCertificatePins::accepts(target.host(), port, peer))
            reply->ignoreSslErrors();
        else if (!peer.isNull())
            reply->setProperty("orvanePeerCertificate", QVariant::fromValue(peer));
    });
    return reply;
}

HttpClientFactory& HttpClientFactory::instance()
{
    static HttpClientFactory factory;
    return factory;
}

std::unique_ptr<QNetworkAccessManager> HttpClientFactory::createHttpClient(
    const std::optional<QSslConfiguration>& context, QObject* parent) const
{
    const QSslConfiguration conf = context ? *context : QSslConfiguration::defaultConfiguration();
    return std::make_unique<OrvaneNetworkAccessManager>(conf, parent);
}

std::unique_ptr<QNetworkAccessManager> createHttpClient(const std::optional<QSslConfiguration>& context,
                                                        QObject* parent)
{
    return HttpClientFactory::instance().createHttpClient(context, parent);
}

} // namespace orvane
