#pragma once
// Installing and removing the stored client certificates, the files that some consumers need,
// and telling which TLS failures were caused by the server's or the client's certificate.
#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

#include "orvane_net/client_certificates.h"
#include "server_core/network/http_types.h"

namespace orvane {

struct StoredClientCertificate {
    QString host;
    QString chainPem;
    QString keyPem;
    QString subject;
    QString notAfter;
};

// What installing needs of the client-certificate store.
class ClientCertificateSource {
public:
    virtual ~ClientCertificateSource() = default;
    virtual QCoro::Task<std::vector<StoredClientCertificate>> getAll() = 0;
    virtual QCoro::Task<void> remove(QString host) = 0;
};

// Replaces the process-wide table with the stored certificates; then, when `syncNative` and a
// sync step is given, hands the materials to it and waits for it.
QCoro::Task<void> installClientCertificates(
    ClientCertificateSource& store, bool syncNative = true,
    std::function<QCoro::Task<void>(std::vector<ClientCertificateMaterial>)> nativeSync = {});

// Removes the host's certificate from the store, deletes its "crt", "key" and "p12" files and
// installs the table again.
QCoro::Task<void> removeClientCertificate(ClientCertificateSource& store, QString host);

// One map per installed identity: "host", "p12Base64", "password" (for the playback engine).
QVariantList nativeClientCertificates();

// Writes a certificate file ("crt", "key", "p12") for a consumer that can only read files:
// created owner-only (0600) from the start inside the owner-only "mtls" folder, replaced
// atomically. Returns the path, or none when writing fails.
std::optional<QString> writeClientCertificateFile(const QString& host, const QString& extension, const QByteArray& bytes);
// Deletes a certificate file once its consumer has loaded it; true when it is gone.
bool discardClientCertificateFile(const QString& path);

// The server's certificate was refused (not trusted, or not the one the user accepted).
bool isUntrustedCertificate(const HttpClientException& failure);
// The server refused the handshake over our client certificate (missing or rejected), or a
// proxy answered 400/496 "No required SSL certificate was sent".
bool isClientCertificateRejected(const HttpClientException& failure);

} // namespace orvane
