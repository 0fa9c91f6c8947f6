#include "app/auth/repositories/auth_repository.h"

#include "app/auth/repositories/user_repository.h"
#include "app/auth/store/authentication_preferences.h"
#include "app/auth/store/authentication_store.h"

#include <server_core/api/media_server_client.h>
#include <server_core/network/client_certificates_io.h>

#include <QLoggingCategory>

#include <nlohmann/json.hpp>

namespace orvane {
namespace {
Q_LOGGING_CATEGORY(lcAuth, "orvane.auth")
}

AuthRepository::AuthRepository(std::shared_ptr<AuthenticationStore> store,
                               std::shared_ptr<AuthenticationPreferences> preferences,
                               std::shared_ptr<UserRepository> users, QObject* parent)
    : QObject(parent), store_(std::move(store)), preferences_(std::move(preferences)), users_(std::move(users))
{
}

LoginState AuthRepository::publish(LoginState state)
{
    emit loginState(state);
    return state;
}

LoginState AuthRepository::resultForFailure(const HttpClientException& failure)
{
    using K = LoginState::Kind;
    if (isClientCertificateRejected(failure))
        return LoginState::of(K::ClientCertificateRequired);
    if (isUntrustedCertificate(failure))
        return LoginState::of(K::UntrustedCertificate);
    const std::optional<int> status = failure.status();
    const QString kind = httpErrorKindName(failure.kind());
    if (status == 403)
        return LoginState::of(K::SignInForbidden);
    if (status == 401)
        return LoginState::apiClientError(QStringLiteral("Invalid username or password"), kind, 401);
    if (status == 500)
        return LoginState::apiClientError(QStringLiteral("Server error (500) - authentication failed"),
                                          QStringLiteral("badResponse"), 500);
    if (failure.kind() == HttpErrorKind::connectionTimeout || failure.kind() == HttpErrorKind::receiveTimeout)
        return LoginState::of(K::ServerUnavailable);
    const QString detail = status ? QStringLiteral("HTTP ") + QString::number(*status) : kind;
    return LoginState::apiClientError(QStringLiteral("Connection failed (") + kind + QStringLiteral("): ") + detail, kind,
                                      status);
}

QCoro::Task<LoginState> AuthRepository::authenticate(MediaServerClient& client, QString userName, QString password,
                                                     QString serverId)
{
    return signIn(client, std::move(userName), std::move(serverId), false, std::move(password));
}

QCoro::Task<LoginState> AuthRepository::authenticateWithQuickConnect(MediaServerClient& client, QString secret,
                                                                     QString serverId)
{
    return signIn(client, QString(), std::move(serverId), true, std::move(secret));
}

QCoro::Task<LoginState> AuthRepository::signIn(MediaServerClient& client, QString typedName, QString serverId,
                                               bool quickConnect, QString credential)
{
    publish(LoginState::of(LoginState::Kind::Authenticating));
    Json answer;
    try {
        // (co_await in both arms of a conditional is miscompiled by g++ 12.)
        if (quickConnect)
            answer = co_await client.authApi().authenticateWithQuickConnect(credential);
        else
            answer = co_await client.authApi().authenticateByName(typedName, credential);
    } catch (const HttpClientException& e) {
        co_return publish(resultForFailure(e));
    } catch (const std::exception& e) {
        qCCritical(lcAuth) << "Sign-in failed:" << e.what();
        co_return publish(LoginState::apiClientError(QString::fromUtf8(e.what()), QStringLiteral("exception"), std::nullopt));
    }
    co_return co_await handleAnswer(client, std::move(answer), std::move(typedName), std::move(serverId));
}

QCoro::Task<LoginState> AuthRepository::handleAnswer(MediaServerClient& client, Json answer, QString typedName,
                                                      QString serverId)
{
    const std::optional<QString> token = jsonText(answer, "AccessToken");
    const Json* user = jsonObject(answer, "User");
    std::optional<QString> userId = user ? jsonTextForm(*user, "Id") : std::nullopt;
    if (!userId)
        userId = jsonTextForm(answer, "UserId");
    if (!token || !userId)
        co_return publish(LoginState::invalidAuthResponse());

    client.setAccessToken(*token);
    client.setUserId(*userId);

    PrivateUser stored;
    stored.id = *userId;
    stored.serverId = serverId;
    stored.name = (user ? jsonText(*user, "Name") : std::nullopt).value_or(typedName);
    stored.accessToken = *token;
    stored.lastUsed = QDateTime::currentDateTime();
    if (user) {
        stored.imageTag = jsonText(*user, "PrimaryImageTag");
        if (!stored.imageTag) {
            if (const Json* tags = jsonObject(*user, "ImageTags"))
                stored.imageTag = jsonText(*tags, "Primary");
        }
    }
    const UserRights rights = UserRights::fromPolicyJson(user ? jsonObject(*user, "Policy") : nullptr);
    stored = stored.copyWith(rights);

    co_await store_->putUser(stored);
    co_await preferences_->setLastServerId(serverId);
    co_await preferences_->setLastUserId(*userId);
    users_->setCurrentUser(stored);
    co_return publish(LoginState::authenticated(*userId, serverId));
}

} // namespace orvane
