#include "server_select_view_model.h"

#include "app/auth/repositories/server_repository.h"
#include "app/auth/services/server_discovery_service_io.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/current_app_locale.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace orvane {
QString serverTypeKey(ServerType type)
{
    switch (type) {
    case ServerType::emby:
        return QStringLiteral("emby");
    case ServerType::plex:
        return QStringLiteral("plex");
    default:
        return QStringLiteral("jellyfin");
    }
}

ServerSelectViewModel::ServerSelectViewModel(SignInServices services, QObject* parent)
    : QObject(parent), services_(std::move(services))
{
    connect(services_.servers.get(), &ServerRepository::additionState, this, &ServerSelectViewModel::onAdditionState);
}

ServerSelectViewModel::~ServerSelectViewModel() = default;

void ServerSelectViewModel::start()
{
    if (started_)
        return;
    started_ = true;
    loadServers();
    discovered_.clear();
    if (services_.discovery) {
        discovery_ = services_.discovery();
        discovering_ = true;
        connect(discovery_.get(), &ServerDiscoveryService::serverFound, this, &ServerSelectViewModel::onDiscovered);
        connect(discovery_.get(), &ServerDiscoveryService::finished, this, [this] {
            discovering_ = false;
            emit changed();
        });
        discovery_->discoverLocalServers();
    }
    emit changed();
}

QCoro::Task<void> ServerSelectViewModel::loadServers()
{
    QPointer<ServerSelectViewModel> self(this);
    co_await services_.servers->loadStoredServers();
    if (self)
        emit changed();
}

void ServerSelectViewModel::onDiscovered(const DiscoveredServer& server)
{
    for (const Server& saved : services_.servers->servers()) {
        if (saved.address == server.address)
            return;
    }
    discovered_.push_back(server);
    emit changed();
}

QVariantList ServerSelectViewModel::savedServers() const
{
    QVariantList out;
    for (const Server& s : services_.servers->servers()) {
        const QString address = s.displayAddress.value_or(s.address);
        out << QVariantMap{{QStringLiteral("id"), s.id},
                           {QStringLiteral("name"), s.name},
                           {QStringLiteral("detail"), address + QStringLiteral(" • ") + s.version},
                           {QStringLiteral("type"), serverTypeKey(s.serverType)}};
    }
    return out;
}

QVariantList ServerSelectViewModel::discoveredServers() const
{
    QVariantList out;
    for (const DiscoveredServer& s : discovered_)
        out << QVariantMap{{QStringLiteral("id"), s.id},
                           {QStringLiteral("name"), s.name},
                           {QStringLiteral("detail"), s.address},
                           {QStringLiteral("type"), serverTypeKey(s.serverType)}};
    return out;
}

QString ServerSelectViewModel::versionFooter() const
{
    return currentAppLocalizations().message(QStringLiteral("appVersionFooter"), {services_.device.clientVersion});
}

void ServerSelectViewModel::openSavedServer(const QString& serverId) { services_.navigate(serverLocation(serverId)); }

void ServerSelectViewModel::connectToDiscovered(int index)
{
    if (connecting_ || index < 0 || index >= int(discovered_.size()))
        return;
    const DiscoveredServer server = discovered_[std::size_t(index)];
    if (server.serverType == ServerType::plex) {
        services_.navigate(QStringLiteral("/plex-sign-in"));
        return;
    }
    connecting_ = true;
    error_.clear();
    emit changed();
    addAddress(server.address);
}

QCoro::Task<void> ServerSelectViewModel::addAddress(QString address)
{
    QPointer<ServerSelectViewModel> self(this);
    try {
        co_await services_.servers->addServer(address);
    } catch (...) {
        if (!self)
            co_return;
        connecting_ = false;
        error_ = currentAppLocalizations().tr(QStringLiteral("unableToConnectToServer"));
        emit changed();
    }
}

void ServerSelectViewModel::onAdditionState(const ServerAdditionState& state)
{
    if (!connecting_ && !dialogOpen_)
        return;
    switch (state.kind) {
    case ServerAdditionState::Kind::ServerConnecting:
        connecting_ = true;
        error_.clear();
        untrustedAddress_.reset();
        break;
    case ServerAdditionState::Kind::ServerConnected:
        connecting_ = false;
        if (!dialogOpen_) {
            emit changed();
            services_.navigate(serverLocation(state.serverId));
            return;
        }
        break;
    case ServerAdditionState::Kind::ServerUnableToConnect:
        connecting_ = false;
        untrustedAddress_ = state.failure ? state.failure->untrustedCertificateAddress : std::nullopt;
        error_ = currentAppLocalizations().tr(untrustedAddress_ ? QStringLiteral("untrustedServerCertificate")
                                                                : QStringLiteral("unableToConnectToServer"));
        break;
    }
    emit changed();
}

void ServerSelectViewModel::allowSelfSignedAndRetry()
{
    // Once the user allowed self-signed certificates, the candidate address that was not
    // trusted is tried again, not the typed one.
    if (!untrustedAddress_ || !services_.confirmAllowSelfSigned)
        return;
    [](QPointer<ServerSelectViewModel> self, QString address) -> QCoro::Task<void> {
        const bool allowed = co_await self->services_.confirmAllowSelfSigned(address);
        if (!self || !allowed)
            co_return;
        self->connecting_ = true;
        self->error_.clear();
        self->untrustedAddress_.reset();
        emit self->changed();
        co_await self->addAddress(address);
    }(QPointer<ServerSelectViewModel>(this), *untrustedAddress_);
}

QString ServerSelectViewModel::removeConfirmation(const QString& serverId) const
{
    const auto server = services_.servers->getServer(serverId);
    return currentAppLocalizations().message(QStringLiteral("removeServerConfirmation"),
                                             {server ? server->name : QString()});
}

void ServerSelectViewModel::removeServer(const QString& serverId)
{
    [](QPointer<ServerSelectViewModel> self, std::shared_ptr<ServerRepository> servers, QString id) -> QCoro::Task<void> {
        co_await servers->deleteServer(id);
        if (self)
            emit self->changed();
    }(QPointer<ServerSelectViewModel>(this), services_.servers, serverId);
}

bool ServerSelectViewModel::openDialog()
{
    if (dialogOpen_)
        return false;
    dialogOpen_ = true;
    emit changed();
    return true;
}

void ServerSelectViewModel::dialogSaved(const QString& serverId)
{
    dialogOpen_ = false;
    emit changed();
    services_.navigate(serverLocation(serverId));
}

void ServerSelectViewModel::dialogPlexSignIn(const QString& address)
{
    dialogOpen_ = false;
    emit changed();
    QUrl url(QStringLiteral("/plex-sign-in"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("address"), urlEncoded(address));
    url.setQuery(query);
    services_.navigate(url.toString(QUrl::FullyEncoded));
}

void ServerSelectViewModel::dialogClosed()
{
    dialogOpen_ = false;
    emit changed();
}

} // namespace orvane
