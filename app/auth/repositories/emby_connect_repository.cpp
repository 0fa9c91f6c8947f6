#include "app/auth/repositories/emby_connect_repository.h"

#include "app/auth/repositories/server_repository.h"
#include "app/auth/repositories/session_repository.h"
#include "app/auth/store/authentication_store.h"

#include <QUrl>

namespace orvane {
namespace {

QString chopSlash(QString text)
{
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

QStringList normalizedCandidates(const QString& raw)
{
    const QString trimmed = chopSlash(raw);
    QString result = trimmed;
    const QUrl parsed(trimmed, QUrl::StrictMode);
    if (parsed.isValid()) {
        QString rebuilt;
        if (!parsed.scheme().isEmpty())
            rebuilt += parsed.scheme().toLower() + QStringLiteral("://");
        if (!parsed.userInfo().isEmpty())
            rebuilt += parsed.userInfo() + QLatin1Char('@');
        if (!parsed.host().isEmpty())
            rebuilt += parsed.host().toLower();
        if (parsed.port() >= 0)
            rebuilt += QLatin1Char(':') + QString::number(parsed.port());
        rebuilt += parsed.path();
        result = chopSlash(rebuilt);
    }
    if (result.startsWith(QLatin1String("http://")) || result.startsWith(QLatin1String("https://")))
        return {result};
    return {QStringLiteral("https://") + result, QStringLiteral("http://") + result};
}

EmbyConnectFailure failureOf(EmbyConnectFailureReason reason, std::optional<int> status = std::nullopt,
                             std::optional<QString> message = std::nullopt)
{
    return EmbyConnectFailure{reason, status, std::move(message)};
}

} // namespace

QStringList embyConnectCandidateAddresses(const EmbyConnectServer& server)
{
    QStringList out;
    for (const std::optional<QString>& address : {server.remoteAddress, server.localAddress}) {
        if (!address || address->trimmed().isEmpty())
            continue;
        for (const QString& candidate : normalizedCandidates(address->trimmed())) {
            const bool known = std::any_of(out.begin(), out.end(), [&](const QString& c) {
                return c.compare(candidate, Qt::CaseInsensitive) == 0;
            });
            if (!known)
                out.push_back(candidate);
        }
    }
    return out;
}

EmbyConnectRepository::EmbyConnectRepository(std::shared_ptr<EmbyConnectService> service,
                                             std::shared_ptr<ServerRepository> servers,
                                             std::shared_ptr<AuthenticationStore> store,
                                             std::shared_ptr<SessionRepository> sessions)
    : service_(std::move(service)), servers_(std::move(servers)), store_(std::move(store)), sessions_(std::move(sessions))
{
}

QCoro::Task<EmbyConnectRepository::AuthResult> EmbyConnectRepository::authenticateAndLoadServers(QString nameOrEmail,
                                                                                                QString password)
{
    AuthResult result;
    try {
        const EmbyConnectAuthResult auth = co_await service_->authenticate(password, nameOrEmail);
        if (auth.accessToken.isEmpty() || auth.user.id.isEmpty()) {
            result.failure = failureOf(EmbyConnectFailureReason::invalidAuthResponse);
            co_return result;
        }
        std::vector<EmbyConnectServer> servers = co_await service_->getServers(auth.accessToken, auth.user.id);
        if (servers.empty()) {
            result.failure = failureOf(EmbyConnectFailureReason::noLinkedServers);
            co_return result;
        }
        result.session = EmbyConnectAuthSession{auth.user.id, std::move(servers)};
    } catch (const HttpClientException& e) {
        if (e.status() == 400 || e.status() == 401)
            result.failure = failureOf(EmbyConnectFailureReason::invalidCredentials, e.status());
        else
            result.failure = failureOf(EmbyConnectFailureReason::network, e.status(), e.message());
    } catch (const std::exception& e) {
        result.failure = failureOf(EmbyConnectFailureReason::unknown, std::nullopt, QString::fromUtf8(e.what()));
    }
    co_return result;
}

QCoro::Task<EmbyConnectConnectionResult> EmbyConnectRepository::connectToServer(QString nameOrEmail,
                                                                                EmbyConnectServer server,
                                                                                EmbyConnectAuthSession session)
{
    EmbyConnectConnectionResult result;
    const QStringList candidates = embyConnectCandidateAddresses(server);
    if (candidates.isEmpty()) {
        result.failure = failureOf(EmbyConnectFailureReason::noReachableAddress);
        co_return result;
    }
    std::optional<EmbyConnectFailure> last;
    for (const QString& candidate : candidates) {
        try {
            const EmbyConnectExchangeResult exchanged =
                co_await service_->exchange(server.accessKey, session.connectUserId, candidate);
            if (exchanged.localUserId.isEmpty() || exchanged.accessToken.isEmpty()) {
                last = failureOf(EmbyConnectFailureReason::invalidExchangeResponse);
                continue;
            }
            const std::optional<Server> added = co_await servers_->addServer(exchanged.serverBaseUrl);
            if (!added) {
                last = failureOf(EmbyConnectFailureReason::unableToConnectServer, std::nullopt, exchanged.serverBaseUrl);
                continue;
            }
            PrivateUser user;
            user.id = exchanged.localUserId;
            user.name = nameOrEmail;
            user.serverId = added->id;
            user.accessToken = exchanged.accessToken;
            user.lastUsed = QDateTime::currentDateTime();
            co_await store_->putUser(user);
            SessionRepository::SwitchOptions options;
            options.username = nameOrEmail;
            const bool started = co_await sessions_->switchCurrentSession(added->id, user.id, options);
            result.success = EmbyConnectConnectionSuccess{added->id, started};
            co_return result;
        } catch (const HttpClientException& e) {
            if (e.status() == 404)
                last = failureOf(EmbyConnectFailureReason::exchangeUnsupported, 404);
            else
                last = failureOf(EmbyConnectFailureReason::network, e.status(), e.message());
        } catch (const std::exception& e) {
            last = failureOf(EmbyConnectFailureReason::unknown, std::nullopt, QString::fromUtf8(e.what()));
        }
    }
    result.failure = last.value_or(failureOf(EmbyConnectFailureReason::unknown));
    co_return result;
}

} // namespace orvane
