#pragma once
// PlexRepository: a Plex account's servers (with the LAN addresses discovery finds for them put
// first), connecting to one of them, and the account's Home users.
#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/auth/models/server.h"
#include "app/auth/models/user.h"

#include <server_plex/plex_tv_service.h>

namespace orvane {

class AuthenticationStore;
class ServerDiscoveryService;
class ServerRepository;
class SessionRepository;

// The account service's device-link page for a PIN: "https://<account host>/link/?pin=<code>".
QString plexPinLinkUrl(const PlexServiceAddresses& services, const PlexPin& pin);

// A copy whose connections start with one for each given base address.
PlexServer plexServerWithLanUris(const PlexServer& server, const QStringList& uris);

class PlexRepository {
public:
    using DiscoveryFactory = std::function<std::unique_ptr<ServerDiscoveryService>()>;

    PlexRepository(std::shared_ptr<PlexTvService> account, std::shared_ptr<ServerRepository> servers,
                   std::shared_ptr<AuthenticationStore> store, std::shared_ptr<SessionRepository> sessions,
                   DiscoveryFactory discovery);

    QCoro::Task<std::vector<PlexServer>> loadServers(QString accountToken, std::optional<QString> typedAddress = std::nullopt);
    QCoro::Task<bool> connect(PlexServer server, QString accountToken);
    QCoro::Task<std::vector<PublicUser>> homeUsers(Server server);
    QCoro::Task<std::optional<QString>> homeUserToken(QString serverId, QString homeUserId, std::optional<QString> pin);
    QCoro::Task<bool> signInHomeUser(Server server, QString name, QString homeUserToken, QString homeUserId);

    // The account token stored for a server: the most recently used user's Plex token (or its
    // access token when it has none).
    std::optional<QString> accountTokenFor(const QString& serverId) const;

private:
    std::shared_ptr<PlexTvService> account_;
    std::shared_ptr<ServerRepository> servers_;
    std::shared_ptr<AuthenticationStore> store_;
    std::shared_ptr<SessionRepository> sessions_;
    DiscoveryFactory discovery_;
};

} // namespace orvane
