#include "orvane_net/client_certificates.h"

#include <orvane_core/private_files.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSslKey>
#include <QStandardPaths>

#include <sys/stat.h>

namespace orvane {
namespace {

struct RegistryState {
    QHash<QString, std::shared_ptr<const ClientCertificateEntry>> entries;
    QString baseDir;
};

RegistryState& state()
{
    static RegistryState s;
    return s;
}

} // namespace

QString normalizeCertificateHost(const QString& host)
{
    QString h = host.trimmed().toLower();
    if (h.endsWith(QLatin1Char('.')))
        h.chop(1);
    return h;
}

ClientCertificateEntry::ClientCertificateEntry(ClientCertificateMaterial material)
    : material_(std::move(material))
{
}

std::optional<QSslConfiguration> ClientCertificateEntry::sslConfiguration(const QSslConfiguration& base) const
{
    if (!sslTried_) {
        sslTried_ = true;
        chain_ = QSslCertificate::fromData(material_.chainPem.toUtf8(), QSsl::Pem);
        const QByteArray keyPem = material_.keyPem.toUtf8();
        for (auto algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa, QSsl::Dh}) {
            QSslKey key(keyPem, algorithm, QSsl::Pem, QSsl::PrivateKey);
            if (!key.isNull()) {
                key_ = key;
                break;
            }
        }
    }
    if (chain_.isEmpty() || key_.isNull())
        return std::nullopt;
    QSslConfiguration conf = base;
    conf.setLocalCertificateChain(chain_);
    conf.setPrivateKey(key_);
    return conf;
}

const Pkcs12Bundle& ClientCertificateEntry::compatPkcs12() const
{
    if (!bundle_)
        bundle_ = buildCompatPkcs12(material_.chainPem, material_.keyPem);
    return *bundle_;
}

void ClientCertificateRegistry::install(const std::vector<ClientCertificateMaterial>& materials)
{
    QHash<QString, std::shared_ptr<const ClientCertificateEntry>> next;
    for (auto material : materials) {
        material.host = normalizeCertificateHost(material.host);
        if (material.host.isEmpty())
            continue;
        next.insert(material.host, std::make_shared<const ClientCertificateEntry>(material));
    }
    state().entries = std::move(next);
}

void ClientCertificateRegistry::clear()
{
    state().entries.clear();
}

std::shared_ptr<const ClientCertificateEntry> ClientCertificateRegistry::entryFor(const QString& host)
{
    return state().entries.value(normalizeCertificateHost(host));
}

std::optional<ClientCertificateMaterial> clientCertificateFor(const QString& host)
{
    const auto entry = ClientCertificateRegistry::entryFor(host);
    if (!entry)
        return std::nullopt;
    return entry->material();
}

Pkcs12Bundle compatPkcs12For(const QString& host)
{
    const auto entry = ClientCertificateRegistry::entryFor(host);
    if (!entry)
        throw std::runtime_error("no client certificate registered for the host");
    return entry->compatPkcs12();
}

void setClientCertificateBaseDir(const QString& dir)
{
    state().baseDir = dir;
}

QString clientCertificateFile(const QString& host, const QString& extension)
{
    QString base = state().baseDir;
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/orvane");
    const QString folder = base + QStringLiteral("/mtls");
    // Owner-only, the data folder too: it holds private keys. An older folder made with a wider
    // mode is corrected.
    ensurePrivateFolder(base, folder);
    const QByteArray digest = QCryptographicHash::hash(normalizeCertificateHost(host).toUtf8(),
                                                       QCryptographicHash::Sha256).toHex();
    return folder + QLatin1Char('/') + QString::fromLatin1(digest) + QLatin1Char('.') + extension;
}

} // namespace orvane
