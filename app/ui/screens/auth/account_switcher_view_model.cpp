#include "account_switcher_view_model.h"

#include "app/auth/repositories/server_repository.h"
#include "app/auth/repositories/session_repository.h"
#include "app/auth/store/authentication_store.h"
#include "app/util/artwork_credentials.h"

#include <server_core/network/auth_header.h>

#include <QUrl>

#include <algorithm>

namespace orvane {
namespace {

QString loginFor(const StoredAccount& account)
{
    return QStringLiteral("/login?serverId=") + urlEncoded(account.server.id) + QStringLiteral("&username=") + urlEncoded(account.user.name);
}

} // namespace

std::optional<QString> accountAvatarUrl(const StoredAccount& account)
{
    if (account.user.accessToken.isEmpty())
        return std::nullopt;
    QString url = account.server.address + QStringLiteral("/Users/") + account.user.id
                  + QStringLiteral("/Images/Primary?quality=90&maxHeight=180");
    if (account.user.imageTag && !account.user.imageTag->isEmpty())
        url += QStringLiteral("&tag=") + *account.user.imageTag;
    return url;
}

std::vector<std::pair<QString, QString>> accountAvatarHeaders(const StoredAccount& account, const DeviceInfo& device)
{
    const QString& token = account.user.accessToken;
    if (token.isEmpty())
        return {};
    switch (account.server.serverType) {
    case ServerType::plex:
        return {{QStringLiteral("X-Plex-Token"), token}};
    case ServerType::emby:
        return {{QStringLiteral("Authorization"), buildServerAuthorizationHeader(device, kEmbyAuthScheme, token)}};
    case ServerType::jellyfin:
        break;
    }
    return {{QStringLiteral("Authorization"), buildServerAuthorizationHeader(device, kJellyfinAuthScheme, token)}};
}

AccountSwitcherViewModel::AccountSwitcherViewModel(SignInServices services, QObject* parent)
    : QObject(parent), services_(std::move(services))
{
}

AccountSwitcherViewModel::~AccountSwitcherViewModel()
{
    if (avatarCredentials_)
        removeArtworkCredentialSource(*avatarCredentials_);
}

void AccountSwitcherViewModel::authorizeAvatars()
{
    // The loaders ask from their own threads: the source holds a copy of the addresses, in the
    // encoded form a request's address takes.
    const auto key = [](const QString& url) { return QUrl(url).toString(QUrl::FullyEncoded); };
    QHash<QString, std::vector<std::pair<QString, QString>>> byAddress;
    for (const StoredAccount& account : accounts_)
        if (const auto url = accountAvatarUrl(account))
            byAddress.insert(key(*url), accountAvatarHeaders(account, services_.device));
    if (avatarCredentials_)
        removeArtworkCredentialSource(*avatarCredentials_);
    avatarCredentials_ = addArtworkCredentialSource([byAddress, key](const QString& url) { return byAddress.value(key(url)); });
}

void AccountSwitcherViewModel::load() { loadAccounts(); }

QCoro::Task<void> AccountSwitcherViewModel::loadAccounts()
{
    QPointer<AccountSwitcherViewModel> self(this);
    co_await services_.servers->loadStoredServers();
    if (!self)
        co_return;
    std::vector<StoredAccount> accounts;
    for (const Server& server : services_.servers->servers()) {
        auto users = services_.store->getUsers(server.id);
        std::stable_sort(users.begin(), users.end(), [](const PrivateUser& a, const PrivateUser& b) { return a.lastUsed > b.lastUsed; });
        for (const PrivateUser& user : users)
            accounts.push_back({server, user});
    }
    accounts_ = std::move(accounts);
    authorizeAvatars();
    emit changed();
}

bool AccountSwitcherViewModel::isActive(const StoredAccount& account) const
{
    return services_.sessions->currentServerId() == std::optional<QString>(account.server.id)
           && services_.sessions->currentUserId() == std::optional<QString>(account.user.id);
}

int AccountSwitcherViewModel::focusIndex() const
{
    if (accounts_.empty())
        return -1;
    for (std::size_t i = 0; i < accounts_.size(); ++i)
        if (isActive(accounts_[i]))
            return int(i);
    return 0;
}

QVariantList AccountSwitcherViewModel::accounts() const
{
    QVariantList out;
    for (const StoredAccount& a : accounts_)
        out << QVariantMap{{QStringLiteral("name"), a.user.name},
                           {QStringLiteral("subtitle"), a.server.name},
                           {QStringLiteral("avatar"), accountAvatarUrl(a).value_or(QString())},
                           {QStringLiteral("active"), isActive(a)}};
    return out;
}

void AccountSwitcherViewModel::closeAndGo(const QString& location)
{
    emit closeRequested();
    services_.navigate(location);
}

void AccountSwitcherViewModel::switchAccount(int index)
{
    if (busy_ || index < 0 || index >= int(accounts_.size()))
        return;
    const StoredAccount account = accounts_[std::size_t(index)];
    if (isActive(account)) {
        emit closeRequested();
        return;
    }
    busy_ = true;
    emit changed();
    [](QPointer<AccountSwitcherViewModel> self, StoredAccount account) -> QCoro::Task<void> {
        try {
            co_await self->switchVerified(account);
        } catch (...) {
        }
        if (self) {
            self->busy_ = false;
            emit self->changed();
        }
    }(QPointer<AccountSwitcherViewModel>(this), account);
}

QCoro::Task<void> AccountSwitcherViewModel::switchVerified(StoredAccount account)
{
    QPointer<AccountSwitcherViewModel> self(this);
    if (services_.pins && co_await services_.pins->hasPin(account.user.id)) {
        if (!self)
            co_return;
        const PinGate::Entry entry = co_await services_.pins->verify(account.user.id);
        if (!self)
            co_return;
        if (entry.forgotPin) {
            closeAndGo(loginFor(account) + QStringLiteral("&resetPin=1"));
            co_return;
        }
        if (!entry.verified)
            co_return;
    }
    const bool switched = co_await services_.sessions->switchCurrentSession(account.server.id, account.user.id);
    if (!self)
        co_return;
    closeAndGo(switched ? QStringLiteral("/?bootstrap=1") : loginFor(account));
}

void AccountSwitcherViewModel::signOutCurrent()
{
    if (busy_)
        return;
    busy_ = true;
    emit changed();
    [](QPointer<AccountSwitcherViewModel> self, std::shared_ptr<SessionRepository> sessions) -> QCoro::Task<void> {
        co_await sessions->destroyCurrentSession();
        if (self)
            self->closeAndGo(QStringLiteral("/tarsel-login"));
    }(QPointer<AccountSwitcherViewModel>(this), services_.sessions);
}

void AccountSwitcherViewModel::signOutAll()
{
    if (busy_)
        return;
    busy_ = true;
    emit changed();
    [](QPointer<AccountSwitcherViewModel> self, SignInServices services) -> QCoro::Task<void> {
        co_await services.sessions->destroyCurrentSession();
        co_await services.servers->loadStoredServers();
        QStringList ids;
        for (const Server& server : services.servers->servers())
            ids << server.id;
        for (const QString& id : ids)
            co_await services.servers->deleteServer(id);
        if (self)
            self->closeAndGo(QStringLiteral("/tarsel-login"));
    }(QPointer<AccountSwitcherViewModel>(this), services_);
}

void AccountSwitcherViewModel::addUser()
{
    if (busy_)
        return;
    closeAndGo(QStringLiteral("/tarsel-login"));
}

} // namespace orvane
