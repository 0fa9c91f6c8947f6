#pragma once
// AccountSwitcherViewModel: the "Switch User" dialog's logic. It lists every stored user of
// every stored server, switches to one (after its profile PIN), adds a user, and signs out the
// current user or every user.
#include "sign_in_services.h"

#include "app/auth/models/server.h"
#include "app/auth/models/user.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <vector>

namespace orvane {

struct StoredAccount {
    Server server;
    PrivateUser user;
};

// The avatar address of a stored account; none without an access token. The token never goes
// into the address (a failed load prints it): the request carries it, accountAvatarHeaders.
std::optional<QString> accountAvatarUrl(const StoredAccount& account);
// The headers that authorize the avatar request of a stored account: the server's
// authorization with the account's own token.
std::vector<std::pair<QString, QString>> accountAvatarHeaders(const StoredAccount& account, const DeviceInfo& device);

class AccountSwitcherViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList accounts READ accounts NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool offerSignOutAll READ offerSignOutAll NOTIFY changed)
    Q_PROPERTY(int focusIndex READ focusIndex NOTIFY changed) // the card that takes focus; -1: add user
public:
    AccountSwitcherViewModel(SignInServices services, QObject* parent = nullptr);
    ~AccountSwitcherViewModel() override;

    Q_INVOKABLE void load();
    Q_INVOKABLE void switchAccount(int index);
    Q_INVOKABLE void signOutCurrent();
    Q_INVOKABLE void signOutAll();
    Q_INVOKABLE void addUser();

    QVariantList accounts() const;
    bool busy() const { return busy_; }
    bool offerSignOutAll() const { return accounts_.size() >= 2; }
    int focusIndex() const;
    bool isActive(const StoredAccount& account) const;
    const std::vector<StoredAccount>& storedAccounts() const { return accounts_; }

signals:
    void changed();
    // The dialog closes (before any navigation).
    void closeRequested();

private:
    QCoro::Task<void> loadAccounts();
    QCoro::Task<void> switchVerified(StoredAccount account);
    void closeAndGo(const QString& location);
    // While the dialog lists them, the artwork loaders add each avatar's own authorization.
    void authorizeAvatars();

    SignInServices services_;
    std::vector<StoredAccount> accounts_;
    std::optional<quint64> avatarCredentials_;
    bool busy_ = false;
};

} // namespace orvane
