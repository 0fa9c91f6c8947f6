#pragma once
// Secrets kept by the platform's secret service (libsecret through QtKeychain). When no secret
// service answers, secrets are kept in memory only for the life of the process and the store
// reports itself unavailable; a secret is never written anywhere in the clear.
#include <QHash>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace orvane {

// The interface the settings use, so that tests can keep secrets in memory.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The stored secret, or nothing when there is none.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // True when the secret reached the durable secret store (false: kept in memory only).
    virtual QCoro::Task<bool> write(QString key, QString value) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;
    // Whether secrets outlive the process.
    virtual bool available() const = 0;
};

class SecureStorage : public QObject, public SecretStore {
    Q_OBJECT
public:
    // `service` names the application's entries in the secret service.
    explicit SecureStorage(QString service = QStringLiteral("orvane"), QObject* parent = nullptr);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
    // True until a request found no secret service.
    bool available() const override { return available_; }

private:
    QString service_;
    bool available_ = true;
    QHash<QString, QString> memoryOnly_; // used once the secret service is known to be missing
};

} // namespace orvane
