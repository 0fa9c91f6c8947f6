#pragma once
// SessionRepository: the one active session (server and user). It opens a session
// (switchCurrentSession), reopens the chosen one at start (restoreSession), ends it
// (destroyCurrentSession) or closes it on this device only (deactivateSession), runs the work
// that follows a sign-in, tells the server which remote commands this client takes, and carries
// out those commands when the server forwards them.
//
// Work that a newer session or a newer remote command may overtake carries a generation taken
// when it started and does nothing once the generation has moved on.
#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

#include "app/auth/models/user.h"
#include "app/auth/repositories/remote_control_host.h"
#include "app/auth/repositories/session_companion.h"
#include "app/auth/services/server_socket_message.h"
#include "app/preference_constants/preference_constants.h"

namespace orvane {

class AuthenticationPreferences;
class AuthenticationStore;
class Clock;
class CredentialStore;
class MediaServerClient;
class MediaServerClientFactory;
class PlexTvService;
class RequestSlots;
class ServerRepository;
class SocketHandler;
class UserRepository;
struct Server;
struct ServerUser;

enum class SessionState { ready, restoring, switching };

// "/login?serverId=<id>&username=<name, URI-component encoded>".
QString loginLocationFor(const QString& serverId, const QString& userName);

struct SessionRepositoryDependencies {
    std::shared_ptr<AuthenticationStore> store;
    std::shared_ptr<AuthenticationPreferences> preferences;
    std::shared_ptr<CredentialStore> credentials;
    std::shared_ptr<MediaServerClientFactory> clients;
    std::shared_ptr<SocketHandler> socket;
    std::shared_ptr<ServerRepository> servers;
    std::shared_ptr<UserRepository> users;
    SessionCompanion companion;
    std::shared_ptr<RemoteControlHost> remote;            // none: remote commands do nothing
    std::function<std::shared_ptr<PlexTvService>()> plexAccountService; // none when not registered
    Clock* clock = nullptr;                                // none: the default clock
};

class SessionRepository : public QObject {
    Q_OBJECT
public:
    explicit SessionRepository(SessionRepositoryDependencies deps, QObject* parent = nullptr);
    ~SessionRepository() override;

    struct SwitchOptions {
        std::optional<QString> username;
        std::optional<QString> password;
        bool validateToken = false;
    };
    QCoro::Task<bool> switchCurrentSession(QString serverId, QString userId, SwitchOptions options);
    QCoro::Task<bool> switchCurrentSession(QString serverId, QString userId)
    {
        return switchCurrentSession(std::move(serverId), std::move(userId), SwitchOptions{});
    }
    QCoro::Task<bool> restoreSession();
    QCoro::Task<void> destroyCurrentSession(bool tokenKnownInvalid = false);
    // Closes the active session on this device only: no sign-out on the server, and the stored
    // token, account and last-used choice stay, so a later start can offer the same user again.
    QCoro::Task<void> deactivateSession();

    SessionState state() const { return state_; }
    const std::optional<QString>& currentServerId() const { return currentServerId_; }
    const std::optional<QString>& currentUserId() const { return currentUserId_; }
    // Where the last rejected token sent the user ("/login?..."), none before.
    const std::optional<QString>& loginRedirect() const { return loginRedirect_; }

    QCoro::Task<void> applyAutoLoginForBehavior(UserSelectBehavior behavior);
    std::optional<QString> autoLoginTargetDisplayName() const;
    bool activeUserIsAutoLoginTarget() const;
    void onNetworkRegained();

    bool hasCheckedWriteAccess = false;

    // The capability report: media types, media control and the 21 commands in order.
    static Json capabilities();

    // Remote control: one message of the server's socket (also reachable for tests).
    QCoro::Task<void> handleRemoteMessage(ServerWebSocketMessage message);
    std::uint64_t sessionGeneration() const { return sessionGeneration_; }
    std::uint64_t remoteNavigationGeneration() const { return navigationGeneration_; }
    double lastAudibleVolume() const { return lastAudibleVolume_; }
    const std::shared_ptr<RemoteSearchSession>& remoteSearchSession() const { return searchSession_; }

signals:
    void stateChanged(orvane::SessionState state);
    // The router is asked to show this location (replacing the stack).
    void navigationRequested(const QString& location);

private:
    void setState(SessionState state);
    // Ends the active session; signOut also logs out on the server (unless the token is known to
    // be invalid already) and forgets the stored token, account and last-used choice.
    QCoro::Task<void> closeSession(bool signOut, bool tokenKnownInvalid);
    QCoro::Task<void> stopPlaybackQuietly();
    void resetCompanionServices();
    void closeSearchSession();
    QCoro::Task<QString> chooseAddress(Server server);
    QCoro::Task<void> reportCapabilities(std::shared_ptr<MediaServerClient> client);
    QCoro::Task<void> postLoginSync(std::shared_ptr<MediaServerClient> client, PrivateUser user, QString serverId,
                                    std::optional<QString> username, std::optional<QString> password,
                                    std::shared_ptr<ServerUser> serverUser);
    void bindSocket(std::shared_ptr<MediaServerClient> client);
    void unbindSocket();
    void goToLogin(const QString& serverId, const QString& userName);
    void refreshBrowseTree(bool signedIn);

    // Remote commands (session_remote_commands.cpp).
    QCoro::Task<void> handleGeneralCommand(ServerWebSocketMessage message);
    QCoro::Task<void> handlePlaystate(ServerWebSocketMessage message);
    QCoro::Task<void> handlePlay(ServerWebSocketMessage message);
    QCoro::Task<void> queueVolumeCommand(ServerWebSocketMessage message);
    QCoro::Task<void> setVolume(double volume);
    QCoro::Task<void> setRepeat(RemoteRepeatMode wanted);
    QCoro::Task<void> navigationKey(RemoteKey key);
    QCoro::Task<void> goHome();
    QCoro::Task<void> openRemoteSearch(std::shared_ptr<RemoteSearchSession> session);
    QCoro::Task<void> typeIntoSearch(QMap<QString, QString> arguments);
    QCoro::Task<void> skipBy(std::int64_t deltaMs);
    void wakeScreen();

    SessionRepositoryDependencies deps_;
    Clock& clock_;
    SessionState state_ = SessionState::ready;
    std::optional<QString> currentServerId_;
    std::optional<QString> currentUserId_;
    std::optional<QString> loginRedirect_;
    std::uint64_t sessionGeneration_ = 0;
    std::uint64_t navigationGeneration_ = 0;
    QList<QMetaObject::Connection> socketBindings_;
    std::shared_ptr<RemoteSearchSession> searchSession_;
    double lastAudibleVolume_ = 100;
    std::shared_ptr<RequestSlots> volumeChain_;
};

} // namespace orvane
