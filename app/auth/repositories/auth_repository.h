#pragma once
// AuthRepository: signs a user in on a Jellyfin or Emby server (name and password, or an
// approved Quick Connect secret) and turns the answer or the failure into a LoginState. On
// success the user is stored with its token, remembered as the last one and made current; the
// caller opens the session.
#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>

#include "app/auth/models/login_state.h"
#include "orvane_net/json_fields.h"

namespace orvane {

class AuthenticationPreferences;
class AuthenticationStore;
class HttpClientException;
class MediaServerClient;
class UserRepository;

class AuthRepository : public QObject {
    Q_OBJECT
public:
    AuthRepository(std::shared_ptr<AuthenticationStore> store, std::shared_ptr<AuthenticationPreferences> preferences,
                   std::shared_ptr<UserRepository> users, QObject* parent = nullptr);

    QCoro::Task<LoginState> authenticate(MediaServerClient& client, QString userName, QString password, QString serverId);
    QCoro::Task<LoginState> authenticateWithQuickConnect(MediaServerClient& client, QString secret, QString serverId);

    // The result a failed sign-in request gives.
    static LoginState resultForFailure(const HttpClientException& failure);

signals:
    void loginState(const orvane::LoginState& state);

private:
    QCoro::Task<LoginState> signIn(MediaServerClient& client, QString typedName, QString serverId, bool quickConnect,
                                   QString credential);
    QCoro::Task<LoginState> handleAnswer(MediaServerClient& client, Json answer, QString typedName, QString serverId);
    LoginState publish(LoginState state);

    std::shared_ptr<AuthenticationStore> store_;
    std::shared_ptr<AuthenticationPreferences> preferences_;
    std::shared_ptr<UserRepository> users_;
};

} // namespace orvane
