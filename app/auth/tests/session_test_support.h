#pragma once
// A session repository over an AuthWorld, with a socket handler that records instead of
// connecting and a log of the wiring steps in the order the switch runs them.
#include "auth_test_support.h"

#include "app/auth/repositories/server_repository.h"
#include "app/auth/repositories/session_repository.h"
#include "app/auth/services/socket_handler.h"
#include "app/auth/store/client_certificate_store.h"

#include <server_plex/plex_tv_service.h>

namespace orvane::testing {

class RecordingSocket : public SocketHandler {
public:
    void connectTo(std::shared_ptr<MediaServerClient> client) override
    {
        (*steps).push_back(QStringLiteral("socket:") + client->baseUrl());
    }
    void disconnect() override { (*steps).push_back(QStringLiteral("socket:disconnect")); }
    std::shared_ptr<std::vector<QString>> steps;
};

class SessionWorld : public AuthWorld {
public:
    explicit SessionWorld(std::shared_ptr<RemoteControlHost> remote = nullptr, Clock* clock = nullptr,
                          std::shared_ptr<PlexTvService> plex = nullptr)
    {
        socket->steps = steps;
        SessionRepositoryDependencies deps;
        deps.store = store;
        deps.preferences = authPreferences;
        deps.credentials = credentials;
        deps.clients = clients;
        deps.socket = socket;
        deps.servers = servers;
        deps.users = users;
        deps.remote = std::move(remote);
        deps.clock = clock;
        if (plex)
            deps.plexAccountService = [plex] { return plex; };
        auto log = steps;
        deps.companion.setActiveServerClient = [log](std::shared_ptr<MediaServerClient>) { log->push_back("activeClient"); };
        deps.companion.resetUserScopedSingletons = [log] { log->push_back("userScopedReset"); };
        deps.companion.setActiveStreamResolver = [log](std::shared_ptr<MediaServerClient>) { log->push_back("resolver"); };
        deps.companion.bindUserDataSync = [log](const QString& user) { log->push_back("userData:" + user); };
        deps.companion.clearActiveServerForSignOut = [log] { log->push_back("clearActiveServer"); };
        sessions = std::make_shared<SessionRepository>(std::move(deps));
    }

    // A stored server at `address` with one user.
    void addServerAndUser(const QString& address, const QString& userName, const QString& token)
    {
        runTask(servers->saveServer(server(QStringLiteral("s1"), address)));
        runTask(store->putUser(user(QStringLiteral("s1"), QStringLiteral("u1"), userName, token)));
    }

    std::shared_ptr<std::vector<QString>> steps = std::make_shared<std::vector<QString>>();
    std::shared_ptr<RecordingSocket> socket = std::make_shared<RecordingSocket>();
    std::shared_ptr<ServerRepository> servers =
        std::make_shared<ServerRepository>(store, clients, createClientCertificateStore(secrets), credentials);
    std::shared_ptr<SessionRepository> sessions;
};

} // namespace orvane::testing
