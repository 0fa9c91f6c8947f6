#include "app/auth/store/client_certificate_store.h"

#include "app/auth/models/server.h"
#include "app/platform/secure_storage.h"
#include "server_core/network/http_client.h"

#include <nlohmann/json.hpp>

namespace orvane {
namespace {

const QString kHostsKey = QStringLiteral("mtls_client_cert_hosts");

QString certificateKey(const QString& host)
{
    return QStringLiteral("client_cert_") + host;
}

// The one queue of certificate writes of the process.
RequestSlots& writeQueue()
{
    static RequestSlots queue(1);
    return queue;
}

struct QueueTurn {
    ~QueueTurn() { writeQueue().release(); }
};

} // namespace

Json clientCertificateToJson(const StoredClientCertificate& c)
{
    Json out = Json::object();
    out["chainPem"] = c.chainPem.toStdString();
    out["keyPem"] = c.keyPem.toStdString();
    out["subject"] = c.subject.toStdString();
    out["notAfter"] = c.notAfter.toStdString();
    return out;
}

StoredClientCertificate clientCertificateFromJson(const QString& host, const Json& map)
{
    StoredClientCertificate c;
    c.host = host;
    c.chainPem = jsonText(map, "chainPem").value_or(QString());
    c.keyPem = jsonText(map, "keyPem").value_or(QString());
    c.subject = jsonText(map, "subject").value_or(QString());
    const Json* notAfter = jsonField(map, "notAfter");
    const QDateTime when = (notAfter ? parseIsoDateTime(*notAfter) : std::nullopt)
                               .value_or(QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    c.notAfter = isoDateTimeText(when.timeSpec() == Qt::LocalTime ? when : when.toUTC());
    return c;
}

ClientCertificateStoreImpl::ClientCertificateStoreImpl(std::shared_ptr<SecretStore> secrets)
    : secrets_(std::move(secrets))
{
}

QCoro::Task<std::optional<StoredClientCertificate>> ClientCertificateStoreImpl::get(QString host)
{
    const std::optional<QString> text = co_await secrets_->read(certificateKey(host));
    if (!text)
        co_return std::nullopt;
    try {
        const Json map = Json::parse(text->toStdString());
        if (!map.is_object())
            co_return std::nullopt;
        co_return clientCertificateFromJson(host, map);
    } catch (const nlohmann::json::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<QStringList> ClientCertificateStoreImpl::readHosts(bool* failed)
{
    QStringList hosts;
    const std::optional<QString> text = co_await secrets_->read(kHostsKey);
    if (!text)
        co_return hosts;
    try {
        const Json list = Json::parse(text->toStdString());
        if (list.is_array()) {
            for (const Json& h : list)
                hosts.push_back(jsonValueText(h));
        }
    } catch (const nlohmann::json::exception&) {
        if (failed)
            *failed = true;
    }
    co_return hosts;
}

QCoro::Task<bool> ClientCertificateStoreImpl::writeHosts(const QStringList& hosts)
{
    Json list = Json::array();
    for (const QString& h : hosts)
        list.push_back(h.toStdString());
    co_return co_await secrets_->write(kHostsKey, QString::fromStdString(list.dump()));
}

QCoro::Task<std::vector<StoredClientCertificate>> ClientCertificateStoreImpl::getAll()
{
    // The secret store offers no listing of its entries, so the host list is the index.
    std::vector<StoredClientCertificate> out;
    const QStringList hosts = co_await readHosts(nullptr);
    for (const QString& host : hosts) {
        if (auto c = co_await get(host))
            out.push_back(std::move(*c));
    }
    co_return out;
}

QCoro::Task<void> ClientCertificateStoreImpl::save(StoredClientCertificate certificate)
{
    co_await writeQueue().acquire();
    QueueTurn turn;
    bool failed = false;
    QStringList hosts = co_await readHosts(&failed);
    if (!hosts.contains(certificate.host))
        hosts.push_back(certificate.host);
    if (!failed) {
        const bool indexKept = co_await writeHosts(hosts);
        const bool entryKept = co_await secrets_->write(certificateKey(certificate.host),
                                                        QString::fromStdString(clientCertificateToJson(certificate).dump()));
        failed = !indexKept || !entryKept;
    }
    if (failed || !secrets_->available())
        unavailable_ = true;
}

QCoro::Task<void> ClientCertificateStoreImpl::remove(QString host)
{
    co_await writeQueue().acquire();
    QueueTurn turn;
    co_await secrets_->remove(certificateKey(host));
    bool failed = false;
    QStringList hosts = co_await readHosts(&failed);
    hosts.removeAll(host);
    if (!failed)
        failed = !(co_await writeHosts(hosts));
    if (failed || !secrets_->available())
        unavailable_ = true;
}

bool ClientCertificateStoreImpl::consumeSecureStorageUnavailable()
{
    return std::exchange(unavailable_, false);
}

std::shared_ptr<ClientCertificateStore> createClientCertificateStore(std::shared_ptr<SecretStore> secrets)
{
    return std::make_shared<ClientCertificateStoreImpl>(std::move(secrets));
}

} // namespace orvane
