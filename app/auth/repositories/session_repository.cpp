#include "app/auth/repositories/session_repository.h"

#include "app/auth/repositories/server_repository.h"
#include "app/auth/repositories/user_repository.h"
#include "app/auth/services/signal_latch.h"
#include "app/auth/services/socket_handler.h"
#include "app/auth/store/authentication_preferences.h"
#include "app/auth/store/authentication_store.h"
#include "app/auth/store/credential_store.h"
#include "app/util/artwork_credentials.h"

#include <orvane_core/clock.h>
#include <server_core/client/media_server_client_factory.h>
#include <server_core/network/configure_server_client.h>
#include <server_core/network/http_client.h>
#include <server_plex/plex_tv_service.h>

#include <QLoggingCategory>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace orvane {
namespace {

Q_LOGGING_CATEGORY(lcSession, "orvane.auth.session")

constexpr std::chrono::milliseconds kAddressChoiceLimit{2000};
constexpr std::chrono::milliseconds kFirstSyncLimit{3000};

template <typename F, typename... A>
void callIf(const F& hook, A&&... args)
{
    if (hook)
        hook(std::forward<A>(args)...);
}

} // namespace

QString loginLocationFor(const QString& serverId, const QString& userName)
{
    // encodeURIComponent: everything but letters, digits and - _ . ! ~ * ' ( ) is escaped.
    return QStringLiteral("/login?serverId=") + serverId + QStringLiteral("&username=")
        + QString::fromLatin1(QUrl::toPercentEncoding(userName, "!*'()"));
}

SessionRepository::SessionRepository(SessionRepositoryDependencies deps, QObject* parent)
    : QObject(parent),
      deps_(std::move(deps)),
      clock_(deps_.clock ? *deps_.clock : defaultClock()),
      volumeChain_(std::make_shared<RequestSlots>(1))
{
}

SessionRepository::~SessionRepository()
{
    unbindSocket();
}

void SessionRepository::setState(SessionState state)
{
    state_ = state;
    emit stateChanged(state);
}

QCoro::Task<void> SessionRepository::stopPlaybackQuietly()
{
    if (!deps_.remote)
        co_return;
    try {
        co_await deps_.remote->stopPlayback();
    } catch (...) {
    }
}

void SessionRepository::resetCompanionServices()
{
    callIf(deps_.companion.resetCompanion);
    callIf(deps_.companion.resetAchievements);
    callIf(deps_.companion.clearServerMessages);
}

void SessionRepository::closeSearchSession()
{
    if (searchSession_)
        searchSession_->close();
    searchSession_.reset();
}

void SessionRepository::goToLogin(const QString& serverId, const QString& userName)
{
    loginRedirect_ = loginLocationFor(serverId, userName);
    callIf(deps_.companion.navigate, *loginRedirect_);
    emit navigationRequested(*loginRedirect_);
}

void SessionRepository::refreshBrowseTree(bool signedIn)
{
    try {
        callIf(deps_.companion.refreshBrowseTree, signedIn);
    } catch (...) {
    }
}

QCoro::Task<QString> SessionRepository::chooseAddress(Server server)
{
    std::shared_ptr<PlexTvService> plex =
        server.candidateAddresses.size() >= 2 && deps_.plexAccountService ? deps_.plexAccountService() : nullptr;
    if (!plex)
        co_return server.address;
    auto latch = std::make_shared<SignalLatch>();
    auto chosen = std::make_shared<QString>(server.address);
    // Runs on after the wait gives up, so a late answer still stores the better address.
    [](std::shared_ptr<PlexTvService> plex, Server server, std::shared_ptr<ServerRepository> servers,
       std::shared_ptr<SignalLatch> latch, std::shared_ptr<QString> chosen) -> QCoro::Task<void> {
        try {
            const std::optional<QString> found = co_await plex->findReachableUri(server.candidateAddresses, server.id);
            if (found && *found != server.address) {
                Server::Changes changes;
                changes.address = *found;
                co_await servers->saveServer(server.copyWith(changes));
                *chosen = *found;
            }
        } catch (...) {
        }
        latch->release();
    }(plex, server, deps_.servers, latch, chosen);
    const bool inTime = co_await latch->waitWithin(clock_, kAddressChoiceLimit);
    co_return inTime ? *chosen : server.address;
}

QCoro::Task<bool> SessionRepository::switchCurrentSession(QString serverId, QString userId, SwitchOptions options)
{
    if (serverId != currentServerId_.value_or(QString()) || userId != currentUserId_.value_or(QString()))
        co_await stopPlaybackQuietly();
    setState(SessionState::switching);
    ++sessionGeneration_;
    ++navigationGeneration_;
    closeSearchSession();
    resetCompanionServices();

    const std::optional<Server> server = deps_.servers->getServer(serverId);
    if (!server) {
        qCWarning(lcSession).noquote() << "Server " + serverId + " not found in stored servers";
        setState(SessionState::ready);
        co_return false;
    }
    const std::vector<PrivateUser> storedUsers = deps_.store->getUsers(serverId);
    const auto userIt = std::find_if(storedUsers.begin(), storedUsers.end(), [&](const PrivateUser& u) { return u.id == userId; });
    if (userIt == storedUsers.end()) {
        qCWarning(lcSession).noquote() << "User " + userId + " not found for server " + serverId;
        setState(SessionState::ready);
        co_return false;
    }
    const PrivateUser user = *userIt;

    // The session runs on the chosen user's own token. The server-wide entry is a fallback only
    // when this user is the server's only stored user, so it cannot be another user's token.
    QString token = user.accessToken;
    if (token.isEmpty() && storedUsers.size() == 1)
        token = (co_await deps_.credentials->getToken(serverId)).value_or(QString());
    if (token.isEmpty()) {
        qCWarning(lcSession).noquote() << "No access token available for user " + userId + " on server " + serverId;
        setState(SessionState::ready);
        co_return false;
    }

    const QString address = co_await chooseAddress(*server);
    std::shared_ptr<MediaServerClient> client = deps_.clients->getClient(address, serverId, server->serverType);
    if (address != server->address)
        client->setBaseUrl(address);
    client->setAccessToken(token);
    client->setUserId(userId);

    std::shared_ptr<ServerUser> serverUser;
    if (options.validateToken) {
        bool rejected = false;
        try {
            serverUser = std::make_shared<ServerUser>(co_await client->usersApi().getCurrentUser());
        } catch (const HttpClientException& e) {
            rejected = e.status() == 401;
        } catch (...) {
        }
        if (rejected) {
            qCWarning(lcSession) << "The server rejected the stored token; signing out";
            currentServerId_ = serverId;
            currentUserId_ = userId;
            co_await destroyCurrentSession(true);
            goToLogin(serverId, user.name);
            co_return false;
        }
    }

    callIf(deps_.companion.setActiveServerClient, client);
    callIf(deps_.companion.resetUserScopedSingletons);
    callIf(deps_.companion.setActiveStreamResolver, client);
    if (deps_.socket)
        deps_.socket->connectTo(client);
    bindSocket(client);
    callIf(deps_.companion.bindUserDataSync, userId);
    refreshBrowseTree(true);

    currentServerId_ = serverId;
    currentUserId_ = userId;
    deps_.users->setCurrentUser(user);
    co_await deps_.preferences->setLastServerId(serverId);
    co_await deps_.preferences->setLastUserId(userId);

    bool firstSync = false;
    if (deps_.companion.isSyncInitializedForServer) {
        try {
            firstSync = !(co_await deps_.companion.isSyncInitializedForServer(client, serverId));
        } catch (...) {
        }
    }
    auto syncDone = std::make_shared<SignalLatch>();
    [](SessionRepository* self, std::shared_ptr<MediaServerClient> client, PrivateUser user, QString serverId,
       SwitchOptions options, std::shared_ptr<ServerUser> serverUser, std::shared_ptr<SignalLatch> done,
       QPointer<SessionRepository> alive) -> QCoro::Task<void> {
        try {
            co_await self->postLoginSync(client, user, serverId, options.username, options.password, serverUser);
        } catch (...) {
        }
        if (alive)
            done->release();
    }(this, client, user, serverId, options, serverUser, syncDone, QPointer<SessionRepository>(this));
    if (firstSync)
        co_await syncDone->waitWithin(clock_, kFirstSyncLimit);

    setState(SessionState::ready);
    co_return true;
}

Json SessionRepository::capabilities()
{
    static const char* const commands[] = {
        "DisplayMessage", "SetVolume", "Mute",     "Unmute",   "ToggleMute", "SetAudioStreamIndex",
        "SetSubtitleStreamIndex", "SetRepeatMode", "SetShuffleQueue", "GoHome", "GoToSearch", "SendString",
        "VolumeUp",       "VolumeDown", "MoveUp", "MoveDown", "MoveLeft",   "MoveRight",
        "Select",         "Back",       "ToggleFullscreen"};
    Json list = Json::array();
    for (const char* c : commands)
        list.push_back(c);
    Json body = Json::object();
    body["PlayableMediaTypes"] = Json::array({"Audio", "Video"});
    body["SupportsMediaControl"] = true;
    body["SupportedCommands"] = std::move(list);
    return body;
}

QCoro::Task<void> SessionRepository::reportCapabilities(std::shared_ptr<MediaServerClient> client)
{
    try {
        co_await client->sessionApi().reportCapabilities(capabilities());
    } catch (...) {
    }
}

QCoro::Task<void> SessionRepository::postLoginSync(std::shared_ptr<MediaServerClient> client, PrivateUser user,
                                                   QString serverId, std::optional<QString> username,
                                                   std::optional<QString> password, std::shared_ptr<ServerUser> serverUser)
{
    // A sync overtaken by a newer switch or by the end of the session stops at its next wait,
    // so it never writes a signed-out user back.
    QPointer<SessionRepository> alive(this);
    const std::uint64_t generation = sessionGeneration_;
    const auto stale = [&] { return !alive || sessionGeneration_ != generation; };
    co_await reportCapabilities(client);
    if (stale())
        co_return;
    try {
        callIf(deps_.companion.flushCrashReports);
    } catch (...) {
    }

    bool rejected = false;
    try {
        if (!serverUser)
            serverUser = std::make_shared<ServerUser>(co_await client->usersApi().getCurrentUser());
        if (stale())
            co_return;
        const UserRights rights = UserRights::fromPolicy(serverUser->policy ? &*serverUser->policy : nullptr);
        if (rights != user.rights()) {
            user = user.copyWith(rights);
            co_await deps_.store->putUser(user);
            if (stale())
                co_return;
            deps_.users->setCurrentUser(user);
        }
        if (serverUser->configuration)
            callIf(deps_.companion.initLanguagePreferences, *serverUser->configuration);
    } catch (const HttpClientException& e) {
        rejected = e.status() == 401;
    } catch (...) {
    }
    if (stale())
        co_return;
    if (rejected) {
        qCWarning(lcSession) << "The server rejected the token after sign-in; signing out";
        co_await destroyCurrentSession(true);
        goToLogin(serverId, user.name);
        co_return;
    }

    if (deps_.companion.refreshAchievements) {
        try {
            if (co_await deps_.companion.refreshAchievements(client))
                callIf(deps_.companion.startAchievementsPolling, client);
        } catch (...) {
        }
    }
    if (client->serverType() == ServerType::plex || stale())
        co_return;
    if (deps_.companion.syncOnLogin)
        co_await deps_.companion.syncOnLogin(client, serverId);
    if (deps_.companion.configureSeerr && !stale()) {
        const bool enabled =
            co_await deps_.companion.configureSeerr(client, password.value_or(QString()), username.value_or(user.name));
        if (enabled && !stale())
            callIf(deps_.companion.requestHomeRefresh);
    }
}

void SessionRepository::bindSocket(std::shared_ptr<MediaServerClient> client)
{
    unbindSocket();
    // Artwork of the signed-in server carries the session's authorization (fixed here: the
    // loaders ask from their own threads).
    const QUrl serverAddress(client->baseUrl());
    setArtworkCredentialSource([serverAddress, headers = client->artworkRequestHeaders(client->baseUrl())](
                                   const QString& url) {
        return sameOrigin(QUrl(url), serverAddress) ? headers : std::vector<std::pair<QString, QString>>{};
    });
    if (!deps_.socket)
        return;
    SocketHandler* socket = deps_.socket.get();
    socketBindings_.push_back(connect(socket, &SocketHandler::messageReceived, this,
                                      [this](const ServerWebSocketMessage& message) {
                                          [](SessionRepository* self, ServerWebSocketMessage m) -> QCoro::Task<void> {
                                              try {
                                                  co_await self->handleRemoteMessage(std::move(m));
                                              } catch (const std::exception& e) {
                                                  qCWarning(lcSession).noquote()
                                                      << QStringLiteral("Remote command failed: ") + QString::fromUtf8(typeid(e).name());
                                              }
                                          }(this, message);
                                      }));
    socketBindings_.push_back(connect(socket, &SocketHandler::connected, this, [this, client] { reportCapabilities(client); }));
    socketBindings_.push_back(connect(socket, &SocketHandler::messageReceived, this,
                                      [this, client](const ServerWebSocketMessage& message) {
                                          if (message.type != ServerWebSocketMessage::Type::serverEvent
                                              || message.messageType != QLatin1String("OrvaneEvent"))
                                              return;
                                          try {
                                              callIf(deps_.companion.handleServerEvent, client, message.data);
                                          } catch (...) {
                                          }
                                      }));
}

void SessionRepository::unbindSocket()
{
    setArtworkCredentialSource({});
    for (const QMetaObject::Connection& c : socketBindings_)
        disconnect(c);
    socketBindings_.clear();
}

QCoro::Task<bool> SessionRepository::restoreSession()
{
    setState(SessionState::restoring);
    QString serverId;
    QString userId;
    switch (deps_.preferences->loginBehavior()) {
    case UserSelectBehavior::disabled:
        setState(SessionState::ready);
        co_return false;
    case UserSelectBehavior::lastUser:
        serverId = deps_.preferences->savedLastServerId();
        userId = deps_.preferences->savedLastUserId();
        break;
    case UserSelectBehavior::currentUser:
        serverId = deps_.preferences->savedAutoLoginServerId();
        userId = deps_.preferences->savedAutoLoginUserId();
        break;
    }
    // A user who must authenticate every time is never signed in without them.
    if (serverId.isEmpty() || userId.isEmpty() || deps_.preferences->shouldAlwaysAuthenticate()) {
        setState(SessionState::ready);
        co_return false;
    }
    try {
        SwitchOptions options;
        options.validateToken = true;
        co_return co_await switchCurrentSession(serverId, userId, options);
    } catch (const std::exception& e) {
        qCWarning(lcSession).noquote() << QStringLiteral("Restoring the last session failed: ") + QString::fromUtf8(e.what());
    }
    setState(SessionState::ready);
    co_return false;
}

QCoro::Task<void> SessionRepository::destroyCurrentSession(bool tokenKnownInvalid)
{
    co_await closeSession(true, tokenKnownInvalid);
}

QCoro::Task<void> SessionRepository::deactivateSession()
{
    co_await closeSession(false, true);
}

QCoro::Task<void> SessionRepository::closeSession(bool signOut, bool tokenKnownInvalid)
{
    co_await stopPlaybackQuietly();
    ++sessionGeneration_;
    ++navigationGeneration_;
    closeSearchSession();
    const std::optional<QString> serverId = currentServerId_;
    const std::optional<QString> userId = currentUserId_;
    resetCompanionServices();
    if (signOut && serverId && !tokenKnownInvalid) {
        if (auto client = deps_.clients->getClientIfExists(*serverId)) {
            try {
                co_await client->authApi().logout();
            } catch (...) {
            }
        }
    }
    unbindSocket();
    callIf(deps_.companion.resetUserDataSync);
    if (deps_.socket)
        deps_.socket->disconnect();
    if (serverId) {
        if (signOut) {
            co_await deps_.credentials->deleteToken(*serverId);
            if (userId)
                co_await deps_.store->removeUser(*serverId, *userId);
        }
        deps_.clients->removeClient(*serverId);
        callIf(deps_.companion.clearActiveServerForSignOut);
    }
    if (signOut) {
        co_await deps_.preferences->setLastServerId(QString());
        co_await deps_.preferences->setLastUserId(QString());
        if (deps_.preferences->loginBehavior() != UserSelectBehavior::currentUser)
            co_await deps_.preferences->clearAutoLogin();
    }
    currentServerId_.reset();
    currentUserId_.reset();
    hasCheckedWriteAccess = false;
    deps_.users->setCurrentUser(std::nullopt);
    refreshBrowseTree(false);
    setState(SessionState::ready);
}

QCoro::Task<void> SessionRepository::applyAutoLoginForBehavior(UserSelectBehavior behavior)
{
    if (behavior == UserSelectBehavior::currentUser) {
        if (currentServerId_ && currentUserId_)
            co_await deps_.preferences->setAutoLogin(*currentServerId_, *currentUserId_);
        co_return;
    }
    co_await deps_.preferences->clearAutoLogin();
}

std::optional<QString> SessionRepository::autoLoginTargetDisplayName() const
{
    const QString serverId = deps_.preferences->savedAutoLoginServerId();
    const QString userId = deps_.preferences->savedAutoLoginUserId();
    if (serverId.isEmpty() || userId.isEmpty())
        return std::nullopt;
    if (auto user = deps_.store->getUser(serverId, userId))
        return user->name;
    return std::nullopt;
}

bool SessionRepository::activeUserIsAutoLoginTarget() const
{
    return currentServerId_ && currentUserId_ && *currentServerId_ == deps_.preferences->savedAutoLoginServerId()
        && *currentUserId_ == deps_.preferences->savedAutoLoginUserId();
}

void SessionRepository::onNetworkRegained()
{
    if (deps_.socket)
        deps_.socket->retryNow();
}

} // namespace orvane
