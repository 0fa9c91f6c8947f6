#include "startup_view_model.h"

#include "app/auth/repositories/server_repository.h"
#include "app/auth/repositories/session_repository.h"
#include "app/auth/store/authentication_preferences.h"
#include "app/auth/store/credential_store.h"

#include <orvane_core/clock.h>

namespace orvane {

StartupViewModel::StartupViewModel(SignInServices services, bool bootstrap, Network network, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      bootstrap_(bootstrap),
      network_(std::move(network)),
      clock_(services_.clock ? *services_.clock : defaultClock())
{
}

StartupViewModel::~StartupViewModel() = default;

void StartupViewModel::start()
{
    if (started_)
        return;
    started_ = true;
    playIntro();
    initialize();
}

void StartupViewModel::logosLoaded() { logos_.release(); }

void StartupViewModel::closeSecureStorageWarning()
{
    if (!secureStorageWarning_)
        return;
    secureStorageWarning_ = false;
    emit secureStorageWarningChanged();
    warningClosed_.release();
}

void StartupViewModel::networkCameOnline() { online_.release(); }

QCoro::Task<void> StartupViewModel::playIntro()
{
    QPointer<StartupViewModel> self(this);
    co_await logos_.waitWithin(clock_, kLogoLoadLimit);
    if (!self)
        co_return;
    introRunning_ = true;
    emit introChanged();
    co_await sleep(clock_, kIntroLength, this);
    if (!self)
        co_return;
    introRunning_ = false;
    co_await sleep(clock_, kIntroPause, this);
    if (!self)
        co_return;
    introFinished_.release();
    loadingBarVisible_ = true;
    emit introChanged();
}

QCoro::Task<bool> StartupViewModel::hasPin(const QString& userId)
{
    if (!services_.pins || userId.isEmpty())
        co_return false;
    co_return co_await services_.pins->hasPin(userId);
}

QCoro::Task<void> StartupViewModel::initialize()
{
    QPointer<StartupViewModel> self(this);
    SessionRepository& sessions = *services_.sessions;
    if (sessions.state() != SessionState::ready) {
        SignalLatch ready;
        const auto connection = connect(&sessions, &SessionRepository::stateChanged, &ready, [&ready](SessionState s) {
            if (s == SessionState::ready)
                ready.release();
        });
        co_await ready.waitWithin(clock_, kSessionReadyLimit);
        QObject::disconnect(connection);
        if (!self)
            co_return;
    }
    co_await services_.servers->loadStoredServers();
    if (!self)
        co_return;

    if (!(bootstrap_ && sessions.currentUserId())) {
        const AuthenticationPreferences& prefs = *services_.authPreferences;
        QString autoLoginUser;
        switch (prefs.loginBehavior()) {
        case UserSelectBehavior::lastUser:
            autoLoginUser = prefs.savedLastUserId();
            break;
        case UserSelectBehavior::currentUser:
            autoLoginUser = prefs.savedAutoLoginUserId();
            break;
        default:
            break;
        }
        const bool autoUserHasPin = co_await hasPin(autoLoginUser);
        if (!self)
            co_return;
        bool restored = false;
        if (!prefs.shouldAlwaysAuthenticate() && !autoUserHasPin) {
            restored = co_await sessions.restoreSession();
            if (!self)
                co_return;
        }
        co_await introFinished_.waitWithin(clock_, std::chrono::hours(24 * 365));
        if (!self)
            co_return;
        const bool active = restored && sessions.currentUserId().has_value();
        const bool keychainFailed = services_.credentials && services_.credentials->consumeSecureStorageUnavailable();
        if (keychainFailed && !active) {
            secureStorageWarning_ = true;
            emit secureStorageWarningChanged();
            co_await warningClosed_.waitWithin(clock_, std::chrono::hours(24 * 365));
            if (!self)
                co_return;
        }
        if (!active) {
            co_await go(QStringLiteral("/tarsel-login"));
            co_return;
        }
        const QString userId = *sessions.currentUserId();
        if (co_await hasPin(userId)) {
            if (!self)
                co_return;
            const PinGate::Entry entry = co_await services_.pins->verify(userId);
            if (!self)
                co_return;
            if (!entry.verified) {
                // Nobody reaches the user's data without the PIN; the account stays stored.
                co_await sessions.deactivateSession();
                if (!self)
                    co_return;
                co_await go(QStringLiteral("/tarsel-login"));
                co_return;
            }
        }
        if (!self)
            co_return;
    }
    co_await waitForNetworkSettle();
    if (!self)
        co_return;
    co_await go(QStringLiteral("/home"));
}

QCoro::Task<void> StartupViewModel::waitForNetworkSettle()
{
    QPointer<StartupViewModel> self(this);
    if (!network_.isOnline()) {
        co_await online_.waitWithin(clock_, kOnlineWaitLimit);
        if (!self)
            co_return;
    }
    if (network_.isOnline() && network_.hasActiveServerClient() && network_.recheckNow) {
        try {
            co_await network_.recheckNow();
        } catch (...) {
        }
    }
}

QCoro::Task<void> StartupViewModel::go(QString location)
{
    QPointer<StartupViewModel> self(this);
    co_await introFinished_.waitWithin(clock_, std::chrono::hours(24 * 365));
    if (self && services_.navigate)
        services_.navigate(location);
}

} // namespace orvane
