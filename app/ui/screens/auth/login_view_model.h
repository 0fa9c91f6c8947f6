#pragma once
// LoginViewModel: signs one user in to one stored Jellyfin or Emby server by name and password
// or, on Jellyfin, by Quick Connect (a code the user approves on another signed-in device), or,
// in tenant mode, finds the user's server through the tenant panel and signs in there. After a
// sign-in it opens the session, runs the profile-PIN check and opens "/home".
#include "sign_in_services.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <orvane_core/clock.h>

#include <memory>
#include <optional>

#include "app/auth/models/login_state.h"
#include "app/auth/models/server.h"

namespace orvane {

class MediaServerClient;

// What the login route gives the screen.
struct LoginRoute {
    QString serverId;
    std::optional<QString> username;
    bool hasPassword = true;
    bool noUsers = false;
    bool resetPin = false;
    bool tenantMode = false;
    static LoginRoute fromArgs(const QVariantMap& args);
};

// The PIN decision after a sign-in: whether the user passes. `ask` shows the PIN dialog,
// `reset` clears a forgotten PIN; `resetFailed` is set when that reset answered false.
QCoro::Task<bool> passesPinCheckAfterSignIn(PinGate* pins, QString userId, bool withPassword, bool resetAsked,
                                            bool* resetFailed);

// A six-character code as "ABC DEF"; any other code as it came.
QString formatQuickConnectCode(const QString& code);

class LoginViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool tenantMode READ tenantMode CONSTANT)
    Q_PROPERTY(bool resolving READ resolving NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool showUsernameField READ showUsernameField CONSTANT)
    Q_PROPERTY(bool showPasswordField READ showPasswordField CONSTANT)
    Q_PROPERTY(bool showBack READ showBack CONSTANT)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY credentialsChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY credentialsChanged)
    Q_PROPERTY(QStringList recentUsernames READ recentUsernames CONSTANT)
    Q_PROPERTY(bool quickConnectAvailable READ quickConnectAvailable NOTIFY changed)
    Q_PROPERTY(bool quickConnectSelected READ quickConnectSelected NOTIFY changed)
    Q_PROPERTY(QString quickConnectCode READ quickConnectCode NOTIFY changed)
    Q_PROPERTY(QString quickConnectApprovalAddress READ quickConnectApprovalAddress NOTIFY changed)
    Q_PROPERTY(bool offerSelfSigned READ offerSelfSigned NOTIFY changed)
    Q_PROPERTY(bool offerClientCertificate READ offerClientCertificate NOTIFY changed)
public:
    static constexpr std::chrono::milliseconds kQuickConnectPoll{5000};

    LoginViewModel(SignInServices services, LoginRoute route, QObject* parent = nullptr);
    ~LoginViewModel() override;

    // Resolves the server (server mode) and starts Quick Connect on Jellyfin.
    Q_INVOKABLE void start();
    Q_INVOKABLE void signIn();
    Q_INVOKABLE void selectQuickConnect();
    Q_INVOKABLE void selectPassword();
    Q_INVOKABLE void back();
    // The certificate offers: confirm or import, then sign in again.
    Q_INVOKABLE void allowSelfSignedAndRetry();
    Q_INVOKABLE void importClientCertificateAndRetry();

    bool tenantMode() const { return route_.tenantMode; }
    bool resolving() const { return !route_.tenantMode && !server_; }
    bool loading() const { return loading_; }
    QString errorMessage() const { return error_; }
    QString subtitle() const;
    bool showUsernameField() const { return !route_.username.has_value(); }
    bool showPasswordField() const { return route_.hasPassword; }
    bool showBack() const { return !route_.tenantMode; }
    QString username() const { return username_; }
    void setUsername(const QString& value);
    QString password() const { return password_; }
    void setPassword(const QString& value);
    QStringList recentUsernames() const { return recentUsernames_; }
    bool quickConnectAvailable() const { return quickConnectAvailable_; }
    bool quickConnectSelected() const { return quickConnectSelected_; }
    QString quickConnectCode() const { return formatQuickConnectCode(code_); }
    QString quickConnectApprovalAddress() const;
    bool offerSelfSigned() const { return offerSelfSigned_; }
    bool offerClientCertificate() const { return offerClientCertificate_; }
    const std::optional<Server>& server() const { return server_; }
    bool quickConnectPolling() const { return pollTimer_.isActive(); }

signals:
    void changed();
    void credentialsChanged();

private:
    QCoro::Task<void> initServer();
    QCoro::Task<void> login();
    QCoro::Task<std::optional<LoginState>> tenantAuthenticate(QString username, QString password);
    QCoro::Task<bool> tenantUseServer(QString address);
    QCoro::Task<bool> passesPinCheck(QString userId, bool withPassword);
    QCoro::Task<void> startQuickConnect(bool isInitial);
    QCoro::Task<void> pollQuickConnect();
    QCoro::Task<void> finishSignIn(LoginState result, bool withPassword, std::optional<QString> name,
                                   std::optional<QString> password);
    void stopQuickConnect();
    void finishWithError(const QString& message);
    void showClientCertificateRequired();
    void showUntrustedCertificate();
    void clearOffers();
    QCoro::Task<void> retryAfter(std::function<QCoro::Task<bool>()> fix);

    SignInServices services_;
    LoginRoute route_;
    Clock& clock_;
    std::optional<Server> server_;
    std::shared_ptr<MediaServerClient> client_;
    bool started_ = false;
    bool loading_ = false;
    bool pinResetFailed_ = false;
    bool offerSelfSigned_ = false;
    bool offerClientCertificate_ = false;
    bool quickConnectAvailable_ = false;
    bool quickConnectSelected_ = true;
    bool webLinkSupported_ = false;
    QString error_;
    QString username_;
    QString password_;
    QStringList recentUsernames_;
    QString code_;
    QString secret_;
    ScopedTimer pollTimer_;
};

} // namespace orvane
