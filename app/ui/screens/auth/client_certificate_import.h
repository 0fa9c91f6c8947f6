#pragma once
// ClientCertificateImport: the view model of the dialog that imports a TLS client certificate
// (a PKCS#12 file and its password) for one server host. Importing decodes the bundle, stores
// the chain and key in the client-certificate store (the keychain) and installs the stored
// certificates for the HTTP clients. The password and the key stay in memory only: nothing of
// them reaches a log, a preference or a file of ours. Failures are shown in the dialog.
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

#include "server_core/network/client_certificates_io.h"

namespace orvane {

class ClientCertificateStore;

class ClientCertificateImport : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString host READ host CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QString fileName READ fileName NOTIFY changed)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool canImport READ canImport NOTIFY changed)
public:
    ClientCertificateImport(QString host, std::shared_ptr<ClientCertificateStore> store, QObject* parent = nullptr);
    ~ClientCertificateImport() override;

    QString host() const { return host_; }
    QString title() const;
    QString subtitle() const;
    QString fileName() const;
    QString password() const { return password_; }
    void setPassword(const QString& password);
    QString error() const { return error_; }
    bool busy() const { return busy_; }
    bool canImport() const { return !file_.isEmpty() && !busy_; }

    // The file the user chose (a local file URL or path).
    Q_INVOKABLE void chooseFile(const QUrl& file);
    Q_INVOKABLE void importCertificate();
    Q_INVOKABLE void cancel();

    // The stored certificate once finished with one.
    const std::optional<StoredClientCertificate>& stored() const { return stored_; }

signals:
    void changed();
    // The dialog ends: with the stored certificate, or cancelled.
    void finished(bool imported);

private:
    QCoro::Task<void> run();
    void showError(const char* key);

    QString host_;
    std::shared_ptr<ClientCertificateStore> store_;
    QString file_;
    QString password_;
    QString error_;
    bool busy_ = false;
    bool done_ = false;
    std::optional<StoredClientCertificate> stored_;
};

} // namespace orvane
