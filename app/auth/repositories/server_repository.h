#pragma once
// ServerRepository: the servers the user has added. Adds a Jellyfin or Emby server from a typed
// address by probing candidate addresses one after the other, recognises an address that
// belongs to a server already known (same endpoint), and saves and deletes servers.
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/auth/models/server.h"
#include "app/auth/models/server_addition_state.h"
#include "server_core/network/server_probe.h"

namespace orvane {

class AuthenticationStore;
class ClientCertificateStore;
class CredentialStore;
class HttpClient;
class MediaServerClientFactory;

class ServerRepository : public QObject {
    Q_OBJECT
public:
    // Makes the short-lived client of one probe (tests may swap it).
    using ProbeClientFactory = std::function<std::unique_ptr<HttpClient>()>;

    ServerRepository(std::shared_ptr<AuthenticationStore> store, std::shared_ptr<MediaServerClientFactory> clients,
                     std::shared_ptr<ClientCertificateStore> certificates, std::shared_ptr<CredentialStore> credentials,
                     QObject* parent = nullptr);

    std::vector<Server> servers() const { return servers_; }
    std::optional<Server> getServer(const QString& serverId) const;
    QCoro::Task<void> loadStoredServers();
    // The added or refreshed server, or none when no candidate answered.
    QCoro::Task<std::optional<Server>> addServer(QString address);
    QCoro::Task<void> saveServer(Server server);
    // Removes the server, its users, the server's token and, when no other server is on its
    // host, that host's client certificate.
    QCoro::Task<void> deleteServer(QString serverId);

    const std::optional<ServerUnableToConnect>& lastFailure() const { return lastFailure_; }
    void setProbeClientFactory(ProbeClientFactory factory) { probeClients_ = std::move(factory); }

    // The addresses tried for a typed (normalised) address, in order.
    static QStringList buildCandidates(const QString& normalized);
    // host:port/path of an address; the scheme is not part of it.
    static QString endpointIdentity(const QString& address);
    // Whether a failure got as far as a host (refused, unreachable and unresolved did not).
    static bool reachedServer(const HttpClientException& failure);

signals:
    void additionState(const orvane::ServerAdditionState& state);

private:
    QCoro::Task<ServerProbeResult> probe(QString candidate);

    std::shared_ptr<AuthenticationStore> store_;
    std::shared_ptr<MediaServerClientFactory> clients_;
    std::shared_ptr<ClientCertificateStore> certificates_;
    std::shared_ptr<CredentialStore> credentials_;
    std::vector<Server> servers_;
    std::optional<ServerUnableToConnect> lastFailure_;
    ProbeClientFactory probeClients_;
};

} // namespace orvane
