#pragma once
// The answer to an in-app web view's client-certificate challenge.
#include <QString>
#include <optional>

namespace orvane {

struct WebViewClientCertificateAnswer {
    QString path;      // PKCS#12 file (mode 0600), rewritten for each challenge
    QString password;
    QString keyStoreType = QStringLiteral("PKCS12");
};

// The registered identity of the challenge's host as a PKCS#12 file; none when the host has
// no identity or anything fails on the way (the web view then goes on without one).
std::optional<WebViewClientCertificateAnswer> clientCertificateResponse(const QString& challengeHost);

} // namespace orvane
