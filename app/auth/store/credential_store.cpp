#include "app/auth/store/credential_store.h"

#include "app/platform/secure_storage.h"

namespace orvane {

CredentialStoreImpl::CredentialStoreImpl(std::shared_ptr<SecretStore> secrets) : secrets_(std::move(secrets)) {}

QCoro::Task<std::optional<QString>> CredentialStoreImpl::getToken(QString serverId)
{
    std::optional<QString> token = co_await secrets_->read(serverTokenKey(serverId));
    if (!secrets_->available())
        unavailable_ = true;
    co_return token;
}

QCoro::Task<void> CredentialStoreImpl::deleteToken(QString serverId)
{
    co_await secrets_->remove(serverTokenKey(serverId));
    if (!secrets_->available())
        unavailable_ = true;
}

bool CredentialStoreImpl::consumeSecureStorageUnavailable()
{
    return std::exchange(unavailable_, false);
}

std::shared_ptr<CredentialStore> createCredentialStore(std::shared_ptr<SecretStore> secrets)
{
    return std::make_shared<CredentialStoreImpl>(std::move(secrets));
}

} // namespace orvane
