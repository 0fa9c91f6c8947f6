#include "server_screen_view_model.h"

#include "app/auth/repositories/auth_repository.h"
#include "app/auth/repositories/plex_repository.h"
#include "app/auth/repositories/server_repository.h"
#include "app/auth/repositories/server_user_repository.h"
#include "app/auth/repositories/session_repository.h"
#include "app/auth/store/authentication_preferences.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/current_app_locale.h"

#include <server_core/client/media_server_client_factory.h>

#include <QSet>
#include <QUrl>
#include <QUrlQuery>

namespace orvane {
QString userLoginRoute(const QString& serverId, const MergedUser& user, bool resetPin)
{
    QString location = serverLoginLocation(serverId) + QStringLiteral("&username=") + urlEncoded(user.name);
    if (!user.hasPassword)
        location += QStringLiteral("&hasPassword=false");
    if (resetPin)
        location += QStringLiteral("&resetPin=1");
    return location;
}

ServerScreenViewModel::ServerScreenViewModel(SignInServices services, QString serverId, QObject* parent)
    : QObject(parent), services_(std::move(services)), serverId_(std::move(serverId))
{
}

void ServerScreenViewModel::start()
{
    if (started_)
        return;
    started_ = true;
    load();
}

QVariantList ServerScreenViewModel::users() const
{
    QVariantList out;
    for (const MergedUser& u : users_)
        out << QVariantMap{{QStringLiteral("id"), u.id},
                           {QStringLiteral("name"), u.name},
                           {QStringLiteral("image"), avatarAddress(u)},
                           {QStringLiteral("stored"), u.stored}};
    return out;
}

QString ServerScreenViewModel::avatarAddress(const MergedUser& user) const
{
    if (!server_ || server_->serverType == ServerType::plex || !user.imageTag)
        return {};
    QString base = server_->address;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/Users/") + urlEncoded(user.id) + QStringLiteral("/Images/Primary?tag=") + urlEncoded(*user.imageTag);
}

QCoro::Task<void> ServerScreenViewModel::load()
{
    QPointer<ServerScreenViewModel> self(this);
    try {
        co_await services_.servers->loadStoredServers();
        if (!self)
            co_return;
        const std::optional<Server> server = services_.servers->getServer(serverId_);
        if (!server) {
            services_.navigate(QStringLiteral("/server-select"));
            co_return;
        }
        const std::vector<PrivateUser> stored = services_.serverUsers->getStoredServerUsers(server->id);
        std::vector<PublicUser> listed;
        if (server->serverType == ServerType::plex) {
            if (services_.plex)
                listed = co_await services_.plex->homeUsers(*server);
        } else {
            listed = co_await services_.serverUsers->getPublicServerUsers(*server);
        }
        if (!self)
            co_return;
        std::vector<MergedUser> merged;
        QSet<QString> seen;
        for (const PrivateUser& u : stored) {
            if (seen.contains(u.id))
                continue;
            seen.insert(u.id);
            merged.push_back({u.id, u.name, u.imageTag, true, true});
        }
        for (const PublicUser& u : listed) {
            if (seen.contains(u.id))
                continue;
            seen.insert(u.id);
            merged.push_back({u.id, u.name, u.imageTag, false, u.hasPassword});
        }
        if (merged.empty()) {
            services_.navigate(serverLoginLocation(server->id) + QStringLiteral("&noUsers=true"));
            co_return;
        }
        server_ = server;
        users_ = std::move(merged);
        loading_ = false;
        error_.clear();
        emit changed();
    } catch (...) {
        if (!self)
            co_return;
        loading_ = false;
        error_ = signInText("unableToConnectToServer");
        emit changed();
    }
}

void ServerScreenViewModel::chooseUser(int index)
{
    if (busy_ || index < 0 || index >= int(users_.size()))
        return;
    busy_ = true;
    emit changed();
    [](QPointer<ServerScreenViewModel> self, MergedUser user) -> QCoro::Task<void> {
        try {
            co_await self->handleTap(user);
        } catch (...) {
        }
        if (self) {
            self->busy_ = false;
            emit self->changed();
        }
    }(QPointer<ServerScreenViewModel>(this), users_[std::size_t(index)]);
}

QCoro::Task<void> ServerScreenViewModel::handleTap(MergedUser user)
{
    QPointer<ServerScreenViewModel> self(this);
    if (!server_)
        co_return;
    const Server server = *server_;
    if (services_.pins && co_await services_.pins->hasPin(user.id)) {
        if (!self)
            co_return;
        const PinGate::Entry entry = co_await services_.pins->verify(user.id);
        if (!self)
            co_return;
        if (entry.forgotPin) {
            services_.navigate(userLoginRoute(server.id, user, true));
            co_return;
        }
        if (!entry.verified)
            co_return;
    }
    const bool alwaysAuthenticate = services_.authPreferences->shouldAlwaysAuthenticate();
    if (user.stored && !alwaysAuthenticate) {
        if (co_await openSession(server.id, user.id) || !self)
            co_return;
    } else {
        if (server.serverType == ServerType::plex) {
            co_await switchPlexHomeUser(user);
            co_return;
        }
        if (!user.hasPassword && !alwaysAuthenticate) {
            std::optional<LoginState> result;
            try {
                auto client = services_.clients->getClient(server.address, server.id, server.serverType);
                result = co_await services_.auth->authenticate(*client, user.name, QString(), server.id);
            } catch (...) {
            }
            if (!self)
                co_return;
            if (result && result->kind == LoginState::Kind::Authenticated
                && (co_await openSession(server.id, result->userId) || !self))
                co_return;
        }
    }
    if (self)
        services_.navigate(userLoginRoute(server.id, user, false));
}

QCoro::Task<bool> ServerScreenViewModel::openSession(QString serverId, QString userId)
{
    QPointer<ServerScreenViewModel> self(this);
    bool switched = false;
    try {
        switched = co_await services_.sessions->switchCurrentSession(serverId, userId);
    } catch (...) {
    }
    if (switched && self)
        services_.navigate(QStringLiteral("/home"));
    co_return switched;
}

QCoro::Task<void> ServerScreenViewModel::switchPlexHomeUser(MergedUser user)
{
    QPointer<ServerScreenViewModel> self(this);
    bool ok = false;
    try {
        // A protected Home user's PIN is asked by the PIN dialog, which is not part of this build
        // yet: only unprotected Home users switch here.
        std::optional<QString> token;
        if (services_.plex && !user.hasPassword)
            token = co_await services_.plex->homeUserToken(server_->id, user.id, std::nullopt);
        if (self && token)
            ok = co_await services_.plex->signInHomeUser(*server_, user.name, *token, user.id);
    } catch (...) {
        ok = false;
    }
    if (!self)
        co_return;
    if (ok) {
        services_.navigate(QStringLiteral("/home"));
        co_return;
    }
    error_ = signInText("loginFailed");
    emit changed();
}

void ServerScreenViewModel::addUser() { services_.navigate(serverLoginLocation(serverId_)); }

void ServerScreenViewModel::selectServer() { services_.navigate(QStringLiteral("/server-select")); }

} // namespace orvane
