#pragma once
// PlexSignInViewModel: signs in to a Plex account, by the link code the user approves on
// another device (polled once a second, renewed when it expires) or by the password form (with
// a verification code when the account asks for one), then loads the account's servers and
// connects to the only one at once or to the one the user picks.
#include "sign_in_services.h"

#include <server_plex/plex_tv_service.h>

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <orvane_core/clock.h>

#include <optional>
#include <vector>

namespace orvane {

class PlexSignInViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString view READ view NOTIFY changed) // "error", "connecting", "password", "pin", "progress", "noServers", "servers"
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString code READ code NOTIFY changed)
    Q_PROPERTY(QString linkAddress READ linkAddress NOTIFY changed)
    Q_PROPERTY(QVariantList servers READ servers NOTIFY changed)
    // The password form.
    Q_PROPERTY(QString login READ login WRITE setLogin NOTIFY formChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY formChanged)
    Q_PROPERTY(QString verificationCode READ verificationCode WRITE setVerificationCode NOTIFY formChanged)
    Q_PROPERTY(bool codeAsked READ codeAsked NOTIFY changed)
    Q_PROPERTY(bool formLoading READ formLoading NOTIFY changed)
    Q_PROPERTY(QString formError READ formError NOTIFY changed)
public:
    static constexpr std::chrono::milliseconds kPollInterval{1000};

    PlexSignInViewModel(SignInServices services, std::optional<QString> address, QObject* parent = nullptr);

    Q_INVOKABLE void start();
    Q_INVOKABLE void connectTo(int index);
    Q_INVOKABLE void retry();
    Q_INVOKABLE void back();
    Q_INVOKABLE void showPasswordForm();
    Q_INVOKABLE void signInWithPassword();

    QString view() const;
    QString errorText() const { return error_; }
    QString code() const { return pin_ ? pin_->code : QString(); }
    QString linkAddress() const;
    QVariantList servers() const;
    QString login() const { return login_; }
    void setLogin(const QString& v) { login_ = v; emit formChanged(); }
    QString password() const { return password_; }
    void setPassword(const QString& v) { password_ = v; emit formChanged(); }
    QString verificationCode() const { return codeText_; }
    void setVerificationCode(const QString& v) { codeText_ = v; emit formChanged(); }
    bool codeAsked() const { return codeAsked_; }
    bool formLoading() const { return formLoading_; }
    QString formError() const { return formError_; }
    bool polling() const { return pollTimer_.isActive(); }
    bool checking() const { return inFlight_; }

signals:
    void changed();
    void formChanged();

private:
    QCoro::Task<void> requestPin();
    QCoro::Task<void> poll();
    QCoro::Task<void> signedIn(QString token);
    QCoro::Task<void> loadServers();
    QCoro::Task<void> connectToServer(PlexServer server);
    QCoro::Task<void> formSignIn();
    void showError(std::exception_ptr error);

    SignInServices services_;
    std::optional<QString> address_;
    Clock& clock_;
    bool started_ = false;
    std::optional<PlexPin> pin_;
    std::optional<QString> token_;
    std::optional<std::vector<PlexServer>> servers_;
    std::optional<QString> connecting_;
    QString error_;
    ScopedTimer pollTimer_;
    bool inFlight_ = false;
    bool passwordMode_ = false;
    QString login_;
    QString password_;
    QString codeText_;
    bool codeAsked_ = false;
    bool formLoading_ = false;
    QString formError_;
};

} // namespace orvane
