#include "server_certificate_trust.h"

#include "app/preference/user_preferences.h"

#include <jellyfin_preference/store/preference_store.h>
#include <orvane_net/client_certificates.h>
#include <orvane_net/http_overrides_io.h>
#include <orvane_net/server_url.h>

#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSslSocket>
#include <QUrl>

namespace orvane {
namespace {

// Ends the wait for a handshake: encrypted, failed or timed out.
class HandshakeWait : public QObject {
    Q_OBJECT
signals:
    void done();
};

QJsonArray storedPins(const PreferenceStore& preferences)
{
    const QString text = preferences.getString(QLatin1String(ServerCertificateTrust::kPinsKey)).value_or(QString());
    return QJsonDocument::fromJson(text.toUtf8()).array();
}

} // namespace

ServerCertificateTrust::ServerCertificateTrust(std::shared_ptr<PreferenceStore> preferences, Clock& clock)
    : preferences_(std::move(preferences)), clock_(clock)
{
}

void ServerCertificateTrust::restorePins() const
{
    for (const QJsonValue& value : storedPins(*preferences_)) {
        const QJsonObject pin = value.toObject();
        const QString host = pin.value(QLatin1String("host")).toString();
        const int port = pin.value(QLatin1String("port")).toInt(-1);
        const QByteArray sha256 = pin.value(QLatin1String("sha256")).toString().toLatin1();
        if (!host.isEmpty() && port > 0 && sha256.size() == 64)
            SelfSignedCertificatePins::pin(host, port, sha256);
    }
}

QCoro::Task<bool> ServerCertificateTrust::trust(QString address)
{
    const QUrl url(address.contains(QLatin1String("://")) ? address : QStringLiteral("https://") + address);
    const QString host = normalizeCertificateHost(url.host());
    const int port = url.port(defaultPortForScheme(url.scheme().isEmpty() ? QStringLiteral("https") : url.scheme()));
    if (host.isEmpty() || port <= 0)
        co_return false;
    const std::optional<QSslCertificate> certificate = co_await presentedCertificate(host, port, clock_);
    if (!certificate)
        co_return false;
    const QByteArray sha256 = SelfSignedCertificatePins::fingerprint(*certificate);
    SelfSignedCertificatePins::pin(host, port, sha256);
    QJsonArray pins;
    for (const QJsonValue& value : storedPins(*preferences_)) {
        const QJsonObject pin = value.toObject();
        if (pin.value(QLatin1String("host")).toString() != host || pin.value(QLatin1String("port")).toInt() != port)
            pins.append(pin);
    }
    pins.append(QJsonObject{{QStringLiteral("host"), host},
                            {QStringLiteral("port"), port},
                            {QStringLiteral("sha256"), QString::fromLatin1(sha256)}});
    setAllowSelfSignedCertificates(true);
    // A failed write costs the pin after a restart, not the connection now.
    try {
        preferences_->setString(QLatin1String(kPinsKey),
                                QString::fromUtf8(QJsonDocument(pins).toJson(QJsonDocument::Compact)));
        co_await preferences_->set(UserPreferences::allowSelfSignedCerts(), true);
    } catch (const std::exception& e) {
        qWarning("[Auth] The accepted server certificate could not be stored: %s", e.what());
    }
    co_return true;
}

QCoro::Task<std::optional<QSslCertificate>> ServerCertificateTrust::presentedCertificate(QString host, int port,
                                                                                         Clock& clock)
{
    auto socket = std::make_unique<QSslSocket>();
    HandshakeWait wait;
    // The certificate is only read here, to be shown to the rule that compares it later.
    socket->setPeerVerifyMode(QSslSocket::QueryPeer);
    bool encrypted = false;
    bool finished = false;
    auto finish = [&finished, &wait] {
        finished = true;
        emit wait.done();
    };
    QObject::connect(socket.get(), &QSslSocket::encrypted, &wait, [&encrypted, finish] {
        encrypted = true;
        finish();
    });
    QObject::connect(socket.get(), &QAbstractSocket::errorOccurred, &wait, finish);
    ScopedTimer timeout = clock.schedule(kFetchTimeout, &wait, finish);
    socket->connectToHostEncrypted(host, quint16(port));
    if (!finished)
        co_await qCoro(&wait, &HandshakeWait::done);
    std::optional<QSslCertificate> certificate;
    if (encrypted && !socket->peerCertificate().isNull())
        certificate = socket->peerCertificate();
    socket->abort();
    co_return certificate;
}

} // namespace orvane

#include "server_certificate_trust.moc"
