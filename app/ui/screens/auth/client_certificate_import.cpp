#include "client_certificate_import.h"

#include "app/auth/store/client_certificate_store.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/current_app_locale.h"

#include <orvane_net/client_certificates.h>
#include <orvane_net/pkcs12_decoder.h>

#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace orvane {

ClientCertificateImport::ClientCertificateImport(QString host, std::shared_ptr<ClientCertificateStore> store,
                                                 QObject* parent)
    : QObject(parent), host_(normalizeCertificateHost(host)), store_(std::move(store))
{
}

ClientCertificateImport::~ClientCertificateImport()
{
    password_.fill(QChar(0));
}

QString ClientCertificateImport::title() const
{
    return currentAppLocalizations().tr(QStringLiteral("clientCertAddButton"));
}

QString ClientCertificateImport::subtitle() const
{
    return currentAppLocalizations().message(QStringLiteral("clientCertHost"), {host_});
}

QString ClientCertificateImport::fileName() const
{
    return file_.isEmpty() ? QString() : QFileInfo(file_).fileName();
}

void ClientCertificateImport::setPassword(const QString& password)
{
    if (password == password_)
        return;
    password_ = password;
    emit changed();
}

void ClientCertificateImport::chooseFile(const QUrl& file)
{
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.toString();
    if (path.isEmpty() || busy_)
        return;
    file_ = path;
    error_.clear();
    emit changed();
}

void ClientCertificateImport::showError(const char* key)
{
    busy_ = false;
    error_ = currentAppLocalizations().tr(QString::fromLatin1(key));
    emit changed();
}

void ClientCertificateImport::importCertificate()
{
    if (!canImport() || done_)
        return;
    run();
}

QCoro::Task<void> ClientCertificateImport::run()
{
    QPointer<ClientCertificateImport> self(this);
    busy_ = true;
    error_.clear();
    emit changed();
    QFile file(file_);
    if (!file.open(QIODevice::ReadOnly)) {
        showError("clientCertPickFailed");
        co_return;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) {
        showError("clientCertNoFileData");
        co_return;
    }
    Pkcs12Decoded decoded;
    try {
        decoded = decodePkcs12(bytes, password_);
    } catch (const Pkcs12Exception& e) {
        showError(e.error() == Pkcs12Error::wrongPassword ? "clientCertWrongPassword" : "clientCertDecodeFailed");
        co_return;
    }
    StoredClientCertificate certificate;
    certificate.host = host_;
    certificate.chainPem = decoded.chainPem;
    certificate.keyPem = decoded.keyPem;
    certificate.subject = decoded.commonName;
    certificate.notAfter = decoded.notAfter.toUTC().toString(Qt::ISODate);
    auto store = store_;
    co_await store->save(certificate);
    if (!self)
        co_return;
    if (store->consumeSecureStorageUnavailable()) {
        showError("clientCertNoSecureStorage");
        co_return;
    }
    co_await installClientCertificates(*store);
    if (!self)
        co_return;
    busy_ = false;
    done_ = true;
    password_.fill(QChar(0));
    password_.clear();
    stored_ = certificate;
    emit changed();
    emit finished(true);
}

void ClientCertificateImport::cancel()
{
    // A running import finishes on its own; it only writes our own store.
    if (done_ || busy_)
        return;
    done_ = true;
    emit finished(false);
}

} // namespace orvane
