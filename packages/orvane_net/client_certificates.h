#pragma once
// The registry of TLS client identities per host, and what is derived from each identity
// (a TLS configuration, a PKCS#12 bundle for consumers that take only files, the file).
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "orvane_net/pkcs12_decoder.h"

namespace orvane {

struct ClientCertificateMaterial {
    QString host;      // as normalised by normalizeCertificateHost
    QString chainPem;
    QString keyPem;
};

// Trimmed, lower-cased, one trailing "." removed.
QString normalizeCertificateHost(const QString& host);

// One registered identity with the values built from it on first use; they live as long as
// the registration.
class ClientCertificateEntry {
public:
    explicit ClientCertificateEntry(ClientCertificateMaterial material);
    const ClientCertificateMaterial& material() const { return material_; }
    // `base` with the chain and key of this identity (read from the PEM texts once).
    std::optional<QSslConfiguration> sslConfiguration(const QSslConfiguration& base) const;
    // buildCompatPkcs12 of the chain and key, built on first request; failures pass on.
    const Pkcs12Bundle& compatPkcs12() const;

private:
    ClientCertificateMaterial material_;
    mutable bool sslTried_ = false;
    mutable QList<QSslCertificate> chain_;
    mutable QSslKey key_;
    mutable std::optional<Pkcs12Bundle> bundle_;
};

// Process-wide; used from the UI thread.
class ClientCertificateRegistry {
public:
    // Replaces the registry as a whole (at most one identity per host; the last one wins).
    static void install(const std::vector<ClientCertificateMaterial>& materials);
    static void clear();
    static std::shared_ptr<const ClientCertificateEntry> entryFor(const QString& host);
};

std::optional<ClientCertificateMaterial> clientCertificateFor(const QString& host);
Pkcs12Bundle compatPkcs12For(const QString& host);

// "<data folder>/mtls/<sha256 hex of the normalised host>.<extension>"; creates the "mtls"
// folder (mode 0700) when missing, never the file.
QString clientCertificateFile(const QString& host, const QString& extension);
// The folder above "mtls" (the application's data folder unless a test sets another).
void setClientCertificateBaseDir(const QString& dir);

} // namespace orvane
