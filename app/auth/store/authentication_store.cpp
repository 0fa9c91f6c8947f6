#include "app/auth/store/authentication_store.h"

#include "app/platform/secure_storage.h"

#include <jellyfin_preference/store/preference_store.h>
#include <nlohmann/json.hpp>

#include <QLoggingCategory>

namespace orvane {
namespace {

Q_LOGGING_CATEGORY(lcAuthStore, "orvane.auth.store")

Json emptyDocument()
{
    Json doc = Json::object();
    doc["version"] = 2;
    doc["servers"] = Json::object();
    return doc;
}

std::string key(const QString& text)
{
    return text.toStdString();
}

} // namespace

QString userTokensKey(const QString& serverId, const QString& userId)
{
    return QStringLiteral("user_tokens_") + serverId + QLatin1Char('/') + userId;
}

AuthenticationStore::AuthenticationStore(std::shared_ptr<PreferenceStore> preferences, std::shared_ptr<SecretStore> secrets)
    : preferences_(std::move(preferences)), secrets_(std::move(secrets)), document_(std::make_unique<Json>(emptyDocument()))
{
}

AuthenticationStore::~AuthenticationStore() = default;

QCoro::Task<void> AuthenticationStore::init()
{
    loaded_ = true;
    const std::optional<QString> text = preferences_->getString(kAuthenticationStoreKey);
    if (!text || text->trimmed().isEmpty())
        co_return;
    Json decoded;
    try {
        decoded = Json::parse(text->toStdString());
    } catch (const nlohmann::json::exception&) {
        qCWarning(lcAuthStore) << "The stored authentication document is unreadable; starting empty";
        co_return;
    }
    if (!decoded.is_object()) {
        qCWarning(lcAuthStore) << "The stored authentication document is unreadable; starting empty";
        co_return;
    }
    const auto version = decoded.find("version");
    if (version == decoded.end() || !version->is_number_integer() || version->get<std::int64_t>() != 2)
        co_return;
    *document_ = std::move(decoded);

    // Tokens left in the document by an older version leave it at the next save.
    Json& servers = (*document_)["servers"];
    if (!servers.is_object())
        co_return;
    for (auto& [serverId, entry] : servers.items()) {
        if (!entry.is_object() || !entry.contains("users") || !entry["users"].is_object())
            continue;
        for (auto& [userId, user] : entry["users"].items()) {
            if (!user.is_object())
                continue;
            const QString tokensKey = userTokensKey(QString::fromStdString(serverId), QString::fromStdString(userId));
            Tokens inDocument{jsonText(user, "accessToken").value_or(QString()), jsonText(user, "plexToken")};
            user.erase("accessToken");
            user.erase("plexToken");
            if (!inDocument.accessToken.isEmpty() || inDocument.plexToken) {
                tokens_.insert(tokensKey, inDocument);
                continue;
            }
            const std::optional<QString> stored = co_await secrets_->read(tokensKey);
            if (!stored)
                continue;
            try {
                const Json t = Json::parse(stored->toStdString());
                Tokens read{jsonText(t, "accessToken").value_or(QString()), jsonText(t, "plexToken")};
                tokens_.insert(tokensKey, read);
                persisted_.insert(tokensKey, read);
            } catch (const nlohmann::json::exception&) {
            }
        }
    }
}

Json AuthenticationStore::serverMap() const
{
    const auto it = document_->find("servers");
    if (it == document_->end() || !it->is_object())
        return Json::object();
    return *it;
}

PrivateUser AuthenticationStore::withTokens(PrivateUser user) const
{
    const auto it = tokens_.constFind(userTokensKey(user.serverId, user.id));
    if (it != tokens_.constEnd()) {
        user.accessToken = it->accessToken;
        user.plexToken = it->plexToken;
    }
    return user;
}

std::vector<Server> AuthenticationStore::getServers() const
{
    std::vector<Server> out;
    const Json servers = serverMap();
    for (const auto& [id, entry] : servers.items())
        out.push_back(Server::fromJson(QString::fromStdString(id), entry.is_object() ? entry : Json::object()));
    return out;
}

std::optional<Server> AuthenticationStore::getServer(const QString& serverId) const
{
    const Json servers = serverMap();
    const auto it = servers.find(key(serverId));
    if (it == servers.end())
        return std::nullopt;
    return Server::fromJson(serverId, it->is_object() ? *it : Json::object());
}

std::vector<PrivateUser> AuthenticationStore::getUsers(const QString& serverId) const
{
    std::vector<PrivateUser> out;
    const Json servers = serverMap();
    const auto it = servers.find(key(serverId));
    if (it == servers.end() || !it->is_object())
        return out;
    const Json* users = jsonObject(*it, "users");
    if (!users)
        return out;
    for (const auto& [userId, entry] : users->items())
        out.push_back(withTokens(PrivateUser::fromJson(QString::fromStdString(userId), serverId,
                                                       entry.is_object() ? entry : Json::object())));
    return out;
}

std::optional<PrivateUser> AuthenticationStore::getUser(const QString& serverId, const QString& userId) const
{
    for (PrivateUser& u : getUsers(serverId)) {
        if (u.id == userId)
            return std::move(u);
    }
    return std::nullopt;
}

QCoro::Task<void> AuthenticationStore::putServer(Server server)
{
    Json servers = serverMap();
    Json entry = server.toJson();
    const auto existing = servers.find(key(server.id));
    if (existing != servers.end() && existing->is_object()) {
        const auto users = existing->find("users");
        if (users != existing->end() && !users->is_null())
            entry["users"] = *users;
    }
    servers[key(server.id)] = std::move(entry);
    (*document_)["servers"] = std::move(servers);
    co_await save();
}

QCoro::Task<void> AuthenticationStore::removeServer(QString serverId)
{
    Json servers = serverMap();
    QStringList userIds;
    const auto existing = servers.find(key(serverId));
    if (existing != servers.end() && existing->is_object()) {
        if (const Json* users = jsonObject(*existing, "users")) {
            for (const auto& [userId, entry] : users->items())
                userIds.push_back(QString::fromStdString(userId));
        }
    }
    servers.erase(key(serverId));
    (*document_)["servers"] = std::move(servers);
    for (const QString& userId : userIds)
        tokens_.remove(userTokensKey(serverId, userId));
    co_await save();
    for (const QString& userId : userIds)
        co_await forgetTokens(serverId, userId);
}

QCoro::Task<void> AuthenticationStore::putUser(PrivateUser user)
{
    Json servers = serverMap();
    Json entry = servers.contains(key(user.serverId)) && servers[key(user.serverId)].is_object()
        ? servers[key(user.serverId)]
        : Json::object();
    Json users = entry.contains("users") && entry["users"].is_object() ? entry["users"] : Json::object();
    users[key(user.id)] = user.toJson(false);
    entry["users"] = std::move(users);
    servers[key(user.serverId)] = std::move(entry);
    (*document_)["servers"] = std::move(servers);
    tokens_.insert(userTokensKey(user.serverId, user.id), Tokens{user.accessToken, user.plexToken});
    co_await save();
}

QCoro::Task<void> AuthenticationStore::removeUser(QString serverId, QString userId)
{
    Json servers = serverMap();
    if (!servers.contains(key(serverId)))
        co_return;
    Json entry = servers[key(serverId)].is_object() ? servers[key(serverId)] : Json::object();
    Json users = entry.contains("users") && entry["users"].is_object() ? entry["users"] : Json::object();
    users.erase(key(userId));
    entry["users"] = std::move(users);
    servers[key(serverId)] = std::move(entry);
    (*document_)["servers"] = std::move(servers);
    tokens_.remove(userTokensKey(serverId, userId));
    co_await save();
    co_await forgetTokens(serverId, userId);
}

QCoro::Task<void> AuthenticationStore::forgetTokens(QString serverId, QString userId)
{
    const QString tokensKey = userTokensKey(serverId, userId);
    persisted_.remove(tokensKey);
    co_await secrets_->remove(tokensKey);
}

QString AuthenticationStore::documentText() const
{
    return QString::fromStdString(document_->dump());
}

QCoro::Task<void> AuthenticationStore::save()
{
    if (!loaded_ || !preferences_->isInitialized())
        co_return;
    // The secrets first, so the document never names a user whose token exists nowhere durable
    // when the secret store works.
    const QHash<QString, Tokens> wanted = tokens_;
    for (auto it = wanted.constBegin(); it != wanted.constEnd(); ++it) {
        if (persisted_.value(it.key()) == it.value() && persisted_.contains(it.key()))
            continue;
        Json t = Json::object();
        t["accessToken"] = it->accessToken.toStdString();
        if (it->plexToken)
            t["plexToken"] = it->plexToken->toStdString();
        const bool kept = co_await secrets_->write(it.key(), QString::fromStdString(t.dump()));
        if (kept) {
            persisted_.insert(it.key(), it.value());
        } else if (onSecretStoreRefused_) {
            // Memory keeps the token for this process; nothing is written in the clear.
            onSecretStoreRefused_();
        }
    }
    co_await preferences_->set(Preference<QString>(kAuthenticationStoreKey, QString()), documentText());
}

} // namespace orvane
