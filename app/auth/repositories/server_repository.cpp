#include "app/auth/repositories/server_repository.h"

#include "app/auth/store/authentication_store.h"
#include "app/auth/store/client_certificate_store.h"
#include "app/auth/store/credential_store.h"

#include <orvane_net/client_certificates.h>
#include <orvane_net/server_url.h>
#include <server_core/client/media_server_client_factory.h>
#include <server_core/network/client_certificates_io.h>

#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

#include <nlohmann/json.hpp>

namespace orvane {
namespace {

bool hasHttpScheme(const QString& text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QUrl parseWithScheme(const QString& text)
{
    return QUrl(hasHttpScheme(text) ? text : QStringLiteral("https://") + text);
}

QString buildAddress(const QString& scheme, const QUrl& parsed, int port)
{
    QUrl u;
    u.setScheme(scheme);
    u.setHost(parsed.host());
    if (port >= 0)
        u.setPort(port);
    u.setPath(parsed.path());
    return normalizeServerBaseUrl(u.toString());
}

QString hostOf(const QString& address)
{
    const QUrl u = parseWithScheme(address);
    return u.isValid() ? u.host() : QString();
}

} // namespace

ServerRepository::ServerRepository(std::shared_ptr<AuthenticationStore> store,
                                   std::shared_ptr<MediaServerClientFactory> clients,
                                   std::shared_ptr<ClientCertificateStore> certificates,
                                   std::shared_ptr<CredentialStore> credentials, QObject* parent)
    : QObject(parent),
      store_(std::move(store)),
      clients_(std::move(clients)),
      certificates_(std::move(certificates)),
      credentials_(std::move(credentials)),
      probeClients_(&createProbeHttpClient)
{
}

std::optional<Server> ServerRepository::getServer(const QString& serverId) const
{
    for (const Server& s : servers_) {
        if (s.id == serverId)
            return s;
    }
    return std::nullopt;
}

QStringList ServerRepository::buildCandidates(const QString& normalized)
{
    const QUrl parsed = parseWithScheme(normalized);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return {normalized};
    QString primary = QStringLiteral("https");
    QString alternative = QStringLiteral("http");
    if (hasHttpScheme(normalized) && parsed.scheme().toLower() == QLatin1String("http"))
        std::swap(primary, alternative);
    QStringList raw;
    if (parsed.port() >= 0) {
        raw = {buildAddress(primary, parsed, parsed.port()), buildAddress(alternative, parsed, parsed.port())};
    } else {
        raw = {buildAddress(primary, parsed, -1),       buildAddress(alternative, parsed, -1),
               buildAddress(primary, parsed, 8096),     buildAddress(primary, parsed, 8920),
               buildAddress(alternative, parsed, 8096), buildAddress(alternative, parsed, 8920)};
    }
    QStringList out;
    for (const QString& c : raw) {
        if (!c.isEmpty() && !out.contains(c))
            out.push_back(c);
    }
    return out;
}

QString ServerRepository::endpointIdentity(const QString& address)
{
    const QString normalized = normalizeServerBaseUrl(address);
    const QUrl parsed = parseWithScheme(normalized);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return normalized.toLower();
    const QString scheme = parsed.scheme().toLower();
    QString port;
    if (parsed.port() >= 0)
        port = QString::number(parsed.port());
    else if (scheme == QLatin1String("http"))
        port = QStringLiteral("80");
    else if (scheme == QLatin1String("https"))
        port = QStringLiteral("443");
    return parsed.host().toLower() + QLatin1Char(':') + port + parsed.path();
}

bool ServerRepository::reachedServer(const HttpClientException& failure)
{
    if (failure.kind() == HttpErrorKind::connectionTimeout)
        return false;
    switch (failure.cause()) {
    case HttpFailureCause::connectionRefused:
    case HttpFailureCause::hostUnreachable:
    case HttpFailureCause::hostLookup:
        return false;
    default:
        break;
    }
    const QString text = failure.message();
    if (text.contains(QLatin1String("Failed host lookup")))
        return false;
    static const QRegularExpression errnoPattern(QStringLiteral("errno = (\\d+)"));
    const QRegularExpressionMatch match = errnoPattern.match(text);
    if (!match.hasMatch())
        return true;
    bool ok = false;
    const int number = match.captured(1).toInt(&ok);
    if (!ok)
        return true;
    static const std::vector<int> unreachable = {111,   100,   101,   113,   110,   61,   50,   51,  65,
                                                 60,    10061, 10050, 10051, 10065, 10060, 1225, 1231, 1232};
    return std::find(unreachable.begin(), unreachable.end(), number) == unreachable.end();
}

QCoro::Task<ServerProbeResult> ServerRepository::probe(QString candidate)
{
    std::unique_ptr<HttpClient> client = probeClients_();
    std::optional<ServerProbeResult> found;
    try {
        found = co_await probeServerPublicInfo(*client, candidate);
    } catch (...) {
        client->close();
        throw;
    }
    client->close();
    if (!found)
        throw ResponseTypeError("No Jellyfin or Emby server at this address");
    found->baseUrl = normalizeServerBaseUrl(found->baseUrl);
    co_return *found;
}

QCoro::Task<std::optional<Server>> ServerRepository::addServer(QString address)
{
    const QString typed = address.trimmed();
    const QString normalized = normalizeServerBaseUrl(typed);
    if (normalized.isEmpty())
        co_return std::nullopt;
    const QStringList candidates = buildCandidates(normalized);
    emit additionState(ServerAdditionState{ServerAdditionState::Kind::ServerConnecting, {}, {}});

    ServerUnableToConnect failure;
    failure.candidates = candidates;
    for (const QString& candidate : candidates) {
        failure.lastAddress = candidate;
        try {
            const ServerProbeResult result = co_await probe(candidate);
            const QString base = result.baseUrl.isEmpty() ? candidate : result.baseUrl;
            const QString identity = endpointIdentity(base);
            std::optional<std::size_t> known;
            for (std::size_t i = 0; i < servers_.size(); ++i) {
                if (servers_[i].address == base || endpointIdentity(servers_[i].address) == identity) {
                    known = i;
                    break;
                }
            }
            const Json& info = result.publicInfo;
            const QDateTime now = QDateTime::currentDateTime();
            Server server;
            if (!known) {
                const std::optional<QString> display = serverDisplayAddress(typed, base);
                server.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
                server.name = jsonText(info, "ServerName").value_or(display.value_or(normalized));
                server.address = base;
                server.displayAddress = display;
                server.version = jsonText(info, "Version").value_or(QString());
                server.serverType = result.serverType;
                server.loginDisclaimer = jsonText(info, "LoginDisclaimer");
                server.setupCompleted = jsonField(info, "StartupWizardCompleted")
                    ? jsonFlag(info, "StartupWizardCompleted")
                    : true;
                server.dateAdded = now;
                server.dateLastAccessed = now;
                co_await store_->putServer(server);
                servers_.push_back(server);
            } else {
                const Server& old = servers_[*known];
                Server::Changes changes;
                changes.name = jsonText(info, "ServerName").value_or(old.name);
                changes.version = jsonText(info, "Version").value_or(old.version);
                changes.serverType = result.serverType;
                changes.dateLastAccessed = now;
                changes.displayAddress = serverDisplayAddress(typed, old.address);
                changes.clearDisplayAddress = !changes.displayAddress;
                server = old.copyWith(changes);
                co_await store_->putServer(server);
                for (Server& s : servers_) {
                    if (s.id == server.id)
                        s = server;
                }
            }
            emit additionState(ServerAdditionState{ServerAdditionState::Kind::ServerConnected, server.id, {}});
            co_return server;
        } catch (const HttpClientException& e) {
            failure.statusCode = e.status();
            if (!e.body().isEmpty())
                failure.errorMessage = QString::fromUtf8(e.body());
            else
                failure.errorMessage = e.message();
            failure.errorType = httpErrorKindName(e.kind());
            if (isUntrustedCertificate(e) && !failure.untrustedCertificateAddress)
                failure.untrustedCertificateAddress = candidate;
            if (isClientCertificateRejected(e) && !failure.clientCertificateAddress)
                failure.clientCertificateAddress = candidate;
            if (candidate.startsWith(QLatin1String("https:")) && reachedServer(e) && !failure.reachableHttpsAddress)
                failure.reachableHttpsAddress = candidate;
        } catch (const std::exception& e) {
            failure.errorMessage = QString::fromUtf8(e.what());
            failure.errorType = QStringLiteral("exception");
            failure.statusCode.reset();
        }
    }
    lastFailure_ = failure;
    emit additionState(ServerAdditionState{ServerAdditionState::Kind::ServerUnableToConnect, {}, failure});
    co_return std::nullopt;
}

QCoro::Task<void> ServerRepository::saveServer(Server server)
{
    servers_.erase(std::remove_if(servers_.begin(), servers_.end(), [&](const Server& s) { return s.id == server.id; }),
                   servers_.end());
    servers_.push_back(server);
    co_await store_->putServer(std::move(server));
}

QCoro::Task<void> ServerRepository::loadStoredServers()
{
    const std::vector<Server> stored = store_->getServers();
    servers_.clear();
    QStringList identities;
    for (Server server : stored) {
        const QString normalized = normalizeServerBaseUrl(server.address);
        if (!normalized.isEmpty() && normalized != server.address) {
            Server::Changes changes;
            changes.address = normalized;
            server = server.copyWith(changes);
            co_await store_->putServer(server);
        }
        const QString identity = endpointIdentity(server.address);
        if (identities.contains(identity)) {
            co_await store_->removeServer(server.id);
            continue;
        }
        identities.push_back(identity);
        servers_.push_back(server);
    }
}

QCoro::Task<void> ServerRepository::deleteServer(QString serverId)
{
    const std::optional<Server> known = getServer(serverId);
    servers_.erase(std::remove_if(servers_.begin(), servers_.end(), [&](const Server& s) { return s.id == serverId; }),
                   servers_.end());
    clients_->removeClient(serverId);
    co_await store_->removeServer(serverId);
    // The server's own token goes with it, so no secret outlives the server it belongs to.
    if (credentials_)
        co_await credentials_->deleteToken(serverId);
    if (!known || !certificates_)
        co_return;
    const QString host = hostOf(known->address);
    if (host.isEmpty() || !clientCertificateFor(host))
        co_return;
    for (const Server& s : servers_) {
        if (normalizeCertificateHost(hostOf(s.address)) == normalizeCertificateHost(host))
            co_return;
    }
    co_await removeClientCertificate(*certificates_, host);
}

} // namespace orvane
