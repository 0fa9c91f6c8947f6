#pragma once
// EmbyConnectRepository: signs in to Emby Connect, lists the account's linked servers, and
// connects to the one the user picks: the Connect identity is exchanged for a local user and
// token on that server (trying its addresses in order), the server is added, the user stored
// and the session started. Every failure comes back as a result.
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

#include <server_emby/emby_connect_service.h>

namespace orvane {

class AuthenticationStore;
class ServerRepository;
class SessionRepository;

// The addresses tried for a linked server: its remote, then its local address, each as given
// when it has a scheme, else as "https://" and then "http://"; no repeats (ignoring case).
QStringList embyConnectCandidateAddresses(const EmbyConnectServer& server);

struct EmbyConnectFailure {
    EmbyConnectFailureReason reason = EmbyConnectFailureReason::unknown;
    std::optional<int> statusCode;
    std::optional<QString> message;
};

struct EmbyConnectAuthSession {
    QString connectUserId;
    std::vector<EmbyConnectServer> servers;
};

struct EmbyConnectConnectionSuccess {
    QString serverId;
    bool sessionStarted = false;
};

struct EmbyConnectConnectionResult {
    std::optional<EmbyConnectConnectionSuccess> success;
    std::optional<EmbyConnectFailure> failure;
};

class EmbyConnectRepository {
public:
    // The outcome of signing in: the session or the failure, exactly one present.
    struct AuthResult {
        std::optional<EmbyConnectAuthSession> session;
        std::optional<EmbyConnectFailure> failure;
    };

    EmbyConnectRepository(std::shared_ptr<EmbyConnectService> service, std::shared_ptr<ServerRepository> servers,
                          std::shared_ptr<AuthenticationStore> store, std::shared_ptr<SessionRepository> sessions);

    QCoro::Task<AuthResult> authenticateAndLoadServers(QString nameOrEmail, QString password);
    QCoro::Task<EmbyConnectConnectionResult> connectToServer(QString nameOrEmail, EmbyConnectServer server,
                                                             EmbyConnectAuthSession session);

private:
    std::shared_ptr<EmbyConnectService> service_;
    std::shared_ptr<ServerRepository> servers_;
    std::shared_ptr<AuthenticationStore> store_;
    std::shared_ptr<SessionRepository> sessions_;
};

} // namespace orvane
