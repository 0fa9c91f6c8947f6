#pragma once
// AuthenticationStore: the stored servers and their signed-in users, one JSON document
// ("authentication_store_json", version 2) in the preference store. The users' tokens never
// enter that document: they live in the secret store, one entry per server and user, and are
// filled back into every PrivateUser handed out. When the secret store refuses a token, the
// token is kept for this process only and the refusal is reported through
// `onSecretStoreRefused`; it is never written in the clear.
//
// Reads answer from memory; each write changes memory first and then saves the whole document.
#include <QCoroTask>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/auth/models/server.h"
#include "app/auth/models/user.h"

namespace orvane {

class PreferenceStore;
class SecretStore;

inline const QString kAuthenticationStoreKey = QStringLiteral("authentication_store_json");

// The secret-store key of one user's tokens.
QString userTokensKey(const QString& serverId, const QString& userId);

class AuthenticationStore {
public:
    AuthenticationStore(std::shared_ptr<PreferenceStore> preferences, std::shared_ptr<SecretStore> secrets);
    ~AuthenticationStore();

    // Loads the document and the users' tokens. Called once at start-up.
    QCoro::Task<void> init();

    std::vector<Server> getServers() const;
    std::optional<Server> getServer(const QString& serverId) const;
    QCoro::Task<void> putServer(Server server);
    // Removes the server with its users and their tokens.
    QCoro::Task<void> removeServer(QString serverId);

    std::vector<PrivateUser> getUsers(const QString& serverId) const;
    std::optional<PrivateUser> getUser(const QString& serverId, const QString& userId) const;
    QCoro::Task<void> putUser(PrivateUser user);
    QCoro::Task<void> removeUser(QString serverId, QString userId);

    void setSecretStoreRefusedHandler(std::function<void()> handler) { onSecretStoreRefused_ = std::move(handler); }
    // The document as it would be saved now (tests and diagnostics).
    QString documentText() const;

private:
    struct Tokens {
        QString accessToken;
        std::optional<QString> plexToken;
        bool operator==(const Tokens&) const = default;
    };
    Json serverMap() const;
    PrivateUser withTokens(PrivateUser user) const;
    QCoro::Task<void> save();
    QCoro::Task<void> forgetTokens(QString serverId, QString userId);

    std::shared_ptr<PreferenceStore> preferences_;
    std::shared_ptr<SecretStore> secrets_;
    std::unique_ptr<Json> document_;
    QHash<QString, Tokens> tokens_;      // by userTokensKey
    QHash<QString, Tokens> persisted_;   // what the secret store is known to hold
    bool loaded_ = false;
    std::function<void()> onSecretStoreRefused_;
};

} // namespace orvane
