#include "server_core/network/client_certificates_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariantMap>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace orvane {
namespace {
// The hosts of the installed table, in table order.
std::vector<QString>& installedHosts()
{
    static std::vector<QString> hosts;
    return hosts;
}
} // namespace

QCoro::Task<void> installClientCertificates(
    ClientCertificateSource& store, bool syncNative,
    std::function<QCoro::Task<void>(std::vector<ClientCertificateMaterial>)> nativeSync)
{
    const auto stored = co_await store.getAll();
    std::vector<ClientCertificateMaterial> materials;
    for (const auto& s : stored)
        materials.push_back({normalizeCertificateHost(s.host), s.chainPem, s.keyPem});
    ClientCertificateRegistry::install(materials);
    installedHosts().clear();
    for (const auto& m : materials)
        if (std::find(installedHosts().begin(), installedHosts().end(), m.host) == installedHosts().end())
            installedHosts().push_back(m.host);
    if (syncNative && nativeSync)
        co_await nativeSync(materials);
}

QCoro::Task<void> removeClientCertificate(ClientCertificateSource& store, QString host)
{
    co_await store.remove(host);
    for (const char* ext : {"crt", "key", "p12"}) {
        const QString path = clientCertificateFile(host, QString::fromLatin1(ext));
        if (QFileInfo::exists(path))
            QFile::remove(path);
    }
    co_await installClientCertificates(store);
}

QVariantList nativeClientCertificates()
{
    QVariantList out;
    for (const QString& host : installedHosts()) {
        const auto entry = ClientCertificateRegistry::entryFor(host);
        if (!entry)
            continue;
        try {
            const Pkcs12Bundle& bundle = entry->compatPkcs12();
            out.append(QVariantMap{{QStringLiteral("host"), entry->material().host},
                                   {QStringLiteral("p12Base64"), QString::fromLatin1(bundle.der.toBase64())},
                                   {QStringLiteral("password"), bundle.password}});
        } catch (const std::exception&) {
            // A certificate that cannot be bundled is left out; its host connects without one.
        }
    }
    return out;
}

std::optional<QString> writeClientCertificateFile(const QString& host, const QString& extension, const QByteArray& bytes)
{
    const QString path = clientCertificateFile(host, extension);
    const QString temp = path + QStringLiteral(".tmp");
    QFile::remove(temp);
    const QByteArray native = QFile::encodeName(temp);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::nullopt;
    qint64 written = 0;
    while (written < bytes.size()) {
        const auto n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n <= 0) {
            ::close(fd);
            QFile::remove(temp);
            return std::nullopt;
        }
        written += n;
    }
    ::fsync(fd);
    ::close(fd);
    if (::rename(native.constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temp);
        return std::nullopt;
    }
    return path;
}

bool discardClientCertificateFile(const QString& path)
{
    return !QFileInfo::exists(path) || QFile::remove(path);
}

bool isUntrustedCertificate(const HttpClientException& failure)
{
    return failure.kind() == HttpErrorKind::badCertificate || failure.cause() == HttpFailureCause::certificateUntrusted;
}

bool isClientCertificateRejected(const HttpClientException& failure)
{
    if (failure.cause() == HttpFailureCause::clientCertificateRejected || failure.cause() == HttpFailureCause::tlsAlert)
        return true;
    const auto& response = failure.response();
    if (response && (response->status == 400 || response->status == 496)
        && QString::fromUtf8(response->rawBody).contains(QLatin1String("No required SSL certificate was sent")))
        return true;
    return false;
}

} // namespace orvane
