#pragma once
// ClientCertificateStore: the TLS client certificates (chain and private key) per host, kept in
// the secret store under "client_cert_" + host, with the list of hosts under
// "mtls_client_cert_hosts". Saves and removes from anywhere in the process run one at a time, in
// the order they were asked for, so each read-modify-write of the host list sees the previous.
// Storage failures never reach the caller; they raise the unavailable flag.
#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "orvane_net/json_fields.h"
#include "server_core/network/client_certificates_io.h"

namespace orvane {

class SecretStore;

// The stored form: "chainPem", "keyPem", "subject", "notAfter" in this order.
Json clientCertificateToJson(const StoredClientCertificate& certificate);
// "notAfter" missing or unreadable reads as the epoch (UTC).
StoredClientCertificate clientCertificateFromJson(const QString& host, const Json& map);

class ClientCertificateStore : public ClientCertificateSource {
public:
    virtual QCoro::Task<std::optional<StoredClientCertificate>> get(QString host) = 0;
    virtual QCoro::Task<void> save(StoredClientCertificate certificate) = 0;
    virtual bool consumeSecureStorageUnavailable() = 0;
};

class ClientCertificateStoreImpl : public ClientCertificateStore {
public:
    explicit ClientCertificateStoreImpl(std::shared_ptr<SecretStore> secrets);

    QCoro::Task<std::optional<StoredClientCertificate>> get(QString host) override;
    // The certificates of the hosts in the host list, in its order.
    QCoro::Task<std::vector<StoredClientCertificate>> getAll() override;
    QCoro::Task<void> save(StoredClientCertificate certificate) override;
    QCoro::Task<void> remove(QString host) override;
    bool consumeSecureStorageUnavailable() override;

private:
    QCoro::Task<QStringList> readHosts(bool* failed);
    QCoro::Task<bool> writeHosts(const QStringList& hosts);

    std::shared_ptr<SecretStore> secrets_;
    bool unavailable_ = false;
};

std::shared_ptr<ClientCertificateStore> createClientCertificateStore(std::shared_ptr<SecretStore> secrets);

} // namespace orvane
