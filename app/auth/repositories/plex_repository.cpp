#include "app/auth/repositories/plex_repository.h"

#include "app/auth/repositories/server_repository.h"
#include "app/auth/repositories/session_repository.h"
#include "app/auth/services/server_discovery_service_io.h"
#include "app/auth/services/signal_latch.h"
#include "app/auth/store/authentication_store.h"

#include <QHash>
#include <QUrl>
#include <qcorosignal.h>

namespace orvane {

QString plexPinLinkUrl(const PlexServiceAddresses& services, const PlexPin& pin)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QUrl(services.account).host());
    url.setPath(QStringLiteral("/link/"));
    url.setQuery(QStringLiteral("pin=") + QString::fromLatin1(QUrl::toPercentEncoding(pin.code)));
    return url.toString(QUrl::FullyEncoded);
}

PlexServer plexServerWithLanUris(const PlexServer& server, const QStringList& uris)
{
    PlexServer copy = server;
    std::vector<PlexConnection> connections;
    for (const QString& uri : uris) {
        const QUrl parsed(uri);
        const QString hostPort = parsed.port() >= 0 ? parsed.host() + QLatin1Char(':') + QString::number(parsed.port())
                                                    : parsed.host();
        connections.push_back(PlexConnection{hostPort, uri});
    }
    connections.insert(connections.end(), server.connections.begin(), server.connections.end());
    copy.connections = std::move(connections);
    return copy;
}

PlexRepository::PlexRepository(std::shared_ptr<PlexTvService> account, std::shared_ptr<ServerRepository> servers,
                               std::shared_ptr<AuthenticationStore> store, std::shared_ptr<SessionRepository> sessions,
                               DiscoveryFactory discovery)
    : account_(std::move(account)),
      servers_(std::move(servers)),
      store_(std::move(store)),
      sessions_(std::move(sessions)),
      discovery_(std::move(discovery))
{
}

QCoro::Task<std::vector<PlexServer>> PlexRepository::loadServers(QString accountToken, std::optional<QString> typedAddress)
{
    // The three lookups run at the same time.
    QCoro::Task<std::vector<PlexServer>> accountServers = account_->getServers(accountToken);
    std::optional<QCoro::Task<std::optional<QString>>> typedMachine;
    if (typedAddress)
        typedMachine.emplace(account_->machineIdAt(*typedAddress));

    QHash<QString, QStringList> lan;
    if (discovery_) {
        std::unique_ptr<ServerDiscoveryService> discovery = discovery_();
        auto done = std::make_shared<SignalLatch>();
        QObject::connect(discovery.get(), &ServerDiscoveryService::serverFound, discovery.get(),
                         [&lan](const DiscoveredServer& found) {
                             if (found.serverType == ServerType::plex)
                                 lan[found.id].push_back(found.address);
                         });
        QObject::connect(discovery.get(), &ServerDiscoveryService::finished, done.get(), [done] { done->release(); });
        discovery->discoverLocalServers();
        if (!done->isReleased())
            co_await qCoro(done.get(), &SignalLatch::changed);
    }
    std::optional<QString> machineId;
    if (typedMachine) {
        try {
            machineId = co_await std::move(*typedMachine);
        } catch (...) {
        }
    }
    const std::vector<PlexServer> servers = co_await std::move(accountServers);
    if (machineId)
        lan[*machineId].prepend(*typedAddress);
    std::vector<PlexServer> out;
    for (const PlexServer& s : servers)
        out.push_back(plexServerWithLanUris(s, lan.value(s.clientIdentifier)));
    co_return out;
}

QCoro::Task<bool> PlexRepository::connect(PlexServer server, QString accountToken)
{
    QStringList candidates;
    for (const PlexConnection& c : server.connections)
        candidates.push_back(c.uri);
    const std::optional<QString> reachable = co_await account_->findReachableUri(candidates, server.clientIdentifier);
    if (!reachable)
        co_return false;
    const PlexAccount account = co_await account_->getAccount(accountToken);
    const QDateTime now = QDateTime::currentDateTime();
    Server stored;
    stored.id = server.clientIdentifier;
    stored.name = server.name;
    stored.address = *reachable;
    stored.candidateAddresses = candidates;
    stored.version = server.version;
    stored.serverType = ServerType::plex;
    stored.dateAdded = now;
    stored.dateLastAccessed = now;
    co_await servers_->saveServer(stored);

    PrivateUser user;
    user.id = account.id;
    user.name = account.name;
    user.serverId = server.clientIdentifier;
    user.accessToken = server.accessToken;
    user.plexToken = accountToken;
    user.lastUsed = now;
    co_await store_->putUser(user);
    co_return co_await sessions_->switchCurrentSession(server.clientIdentifier, account.id);
}

std::optional<QString> PlexRepository::accountTokenFor(const QString& serverId) const
{
    std::vector<PrivateUser> users = store_->getUsers(serverId);
    if (users.empty())
        return std::nullopt;
    std::stable_sort(users.begin(), users.end(),
                     [](const PrivateUser& a, const PrivateUser& b) { return a.lastUsed > b.lastUsed; });
    return users.front().plexToken.value_or(users.front().accessToken);
}

QCoro::Task<std::vector<PublicUser>> PlexRepository::homeUsers(Server server)
{
    std::vector<PublicUser> out;
    const std::optional<QString> token = accountTokenFor(server.id);
    if (!token)
        co_return out;
    try {
        for (const PlexHomeUser& home : co_await account_->getHomeUsers(*token)) {
            PublicUser u;
            u.id = home.id;
            u.name = home.name;
            u.serverId = server.id;
            u.hasPassword = home.hasPin;
            out.push_back(std::move(u));
        }
    } catch (...) {
        out.clear();
    }
    co_return out;
}

QCoro::Task<std::optional<QString>> PlexRepository::homeUserToken(QString serverId, QString homeUserId,
                                                                  std::optional<QString> pin)
{
    const std::optional<QString> token = accountTokenFor(serverId);
    if (!token)
        throw StateError(("No Plex account on " + serverId).toStdString());
    co_return co_await account_->switchHomeUser(*token, homeUserId, pin);
}

QCoro::Task<bool> PlexRepository::signInHomeUser(Server server, QString name, QString homeUserToken, QString homeUserId)
{
    const std::vector<PlexServer> servers = co_await account_->getServers(homeUserToken);
    const auto it = std::find_if(servers.begin(), servers.end(),
                                 [&](const PlexServer& s) { return s.clientIdentifier == server.id; });
    if (it == servers.end())
        co_return false;
    PrivateUser user;
    user.id = homeUserId;
    user.name = name;
    user.serverId = server.id;
    user.accessToken = it->accessToken;
    user.plexToken = homeUserToken;
    user.lastUsed = QDateTime::currentDateTime();
    co_await store_->putUser(user);
    co_return co_await sessions_->switchCurrentSession(server.id, homeUserId);
}

} // namespace orvane
