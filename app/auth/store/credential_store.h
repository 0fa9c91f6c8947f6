#pragma once
// CredentialStore: the access token of each server, kept in the secret store under
// "server_token_" + server id. It never throws a storage failure at its caller: a read that the
// secret store could not serve answers none and raises the unavailable flag, which the start-up
// screen consumes once to warn the user.
#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace orvane {

class SecretStore;

class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    virtual QCoro::Task<std::optional<QString>> getToken(QString serverId) = 0;
    virtual QCoro::Task<void> deleteToken(QString serverId) = 0;
    // Answers the flag and clears it.
    virtual bool consumeSecureStorageUnavailable() = 0;
    // Raised by the other holders of secrets when the secret store refused to keep one.
    virtual void markSecureStorageUnavailable() = 0;
};

inline QString serverTokenKey(const QString& serverId)
{
    return QStringLiteral("server_token_") + serverId;
}

class CredentialStoreImpl : public CredentialStore {
public:
    explicit CredentialStoreImpl(std::shared_ptr<SecretStore> secrets);
    QCoro::Task<std::optional<QString>> getToken(QString serverId) override;
    QCoro::Task<void> deleteToken(QString serverId) override;
    bool consumeSecureStorageUnavailable() override;
    void markSecureStorageUnavailable() override { unavailable_ = true; }

private:
    std::shared_ptr<SecretStore> secrets_;
    bool unavailable_ = false;
};

std::shared_ptr<CredentialStore> createCredentialStore(std::shared_ptr<SecretStore> secrets);

} // namespace orvane
