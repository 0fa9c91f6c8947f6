#include "app/util/webview_client_cert.h"

#include <QFile>
#include <QSaveFile>

#include "orvane_net/client_certificates.h"

namespace orvane {

std::optional<WebViewClientCertificateAnswer> clientCertificateResponse(const QString& challengeHost)
{
    const auto entry = ClientCertificateRegistry::entryFor(challengeHost);
    if (!entry)
        return std::nullopt;
    try {
        const Pkcs12Bundle& bundle = entry->compatPkcs12();
        const QString path = clientCertificateFile(challengeHost, QStringLiteral("p12"));
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return std::nullopt;
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (file.write(bundle.der) != bundle.der.size() || !file.commit())
            return std::nullopt;
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return WebViewClientCertificateAnswer{path, bundle.password, QStringLiteral("PKCS12")};
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace orvane
