#pragma once
// ServerCertificateTrust: what "Allow Self-Signed Certificates" does once the user confirmed it.
// The certificate the server presents now is pinned for its host and port (SHA-256 of its DER
// form), the pins are kept in the preference store so that they hold after a restart, and the
// allow-self-signed switch is turned on. The switch never accepts a certificate without its pin,
// so allowing one server does not open every connection to any certificate.
#include <orvane_core/clock.h>

#include <QByteArray>
#include <QCoroTask>
#include <QSslCertificate>
#include <QString>

#include <memory>
#include <optional>

namespace orvane {

class PreferenceStore;

class ServerCertificateTrust {
public:
    // JSON array of {"host", "port", "sha256"}.
    static constexpr const char* kPinsKey = "pref_trusted_server_certificates";
    static constexpr std::chrono::seconds kFetchTimeout{10};

    explicit ServerCertificateTrust(std::shared_ptr<PreferenceStore> preferences, Clock& clock = defaultClock());

    // Installs the stored pins into the HTTP clients' certificate rule (at start).
    void restorePins() const;
    // Reads the certificate the server at `address` presents, pins it for the address's host and
    // port, stores the pin and switches self-signed certificates on. False (nothing changed) when
    // no certificate could be read.
    QCoro::Task<bool> trust(QString address);

    // The leaf certificate a TLS server presents, read without verifying it; none when the
    // connection or the handshake fails within kFetchTimeout.
    static QCoro::Task<std::optional<QSslCertificate>> presentedCertificate(QString host, int port, Clock& clock);

private:
    std::shared_ptr<PreferenceStore> preferences_;
    Clock& clock_;
};

} // namespace orvane
