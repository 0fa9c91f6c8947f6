#pragma once
// StartupViewModel: the start-up screen's sequence. While the intro plays it waits for the
// session repository, loads the stored servers, restores the last session when the settings
// allow it, asks for the profile PIN of a restored user who has one, waits briefly for the
// network and then opens "/home"; without a session it opens the tenant sign-in (which the
// router turns into the server list when no tenant is configured). It never leaves before the
// intro has played. Every wait runs on the injectable clock.
#include "sign_in_services.h"

#include "app/auth/services/signal_latch.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <optional>

namespace orvane {

// The network answers of the connectivity service the start-up screen waits on.
struct StartupNetwork {
    std::function<bool()> isOnline = [] { return true; };
    std::function<bool()> hasActiveServerClient = [] { return false; };
    // Re-checks connectivity and server reachability; failures are ignored.
    std::function<QCoro::Task<void>()> recheckNow;
};

class StartupViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool introRunning READ introRunning NOTIFY introChanged)
    Q_PROPERTY(bool loadingBarVisible READ loadingBarVisible NOTIFY introChanged)
    Q_PROPERTY(bool secureStorageWarning READ secureStorageWarning NOTIFY secureStorageWarningChanged)
public:
    static constexpr std::chrono::milliseconds kSessionReadyLimit{15000};
    static constexpr std::chrono::milliseconds kLogoLoadLimit{2000};
    static constexpr std::chrono::milliseconds kIntroLength{2500};
    static constexpr std::chrono::milliseconds kIntroPause{600};
    static constexpr std::chrono::milliseconds kOnlineWaitLimit{5000};

    using Network = StartupNetwork;

    StartupViewModel(SignInServices services, bool bootstrap, Network network = Network(), QObject* parent = nullptr);
    ~StartupViewModel() override;

    // Starts the intro and the sequence (the screen calls it once it is shown).
    Q_INVOKABLE void start();
    // The screen has loaded the two logo images (or failed to).
    Q_INVOKABLE void logosLoaded();
    // The secure-storage warning was closed.
    Q_INVOKABLE void closeSecureStorageWarning();
    // The device came online (from the connectivity service).
    void networkCameOnline();

    bool introRunning() const { return introRunning_; }
    bool loadingBarVisible() const { return loadingBarVisible_; }
    bool secureStorageWarning() const { return secureStorageWarning_; }
    bool introFinished() const { return introFinished_.isReleased(); }

signals:
    void introChanged();
    void secureStorageWarningChanged();

private:
    QCoro::Task<void> initialize();
    QCoro::Task<void> playIntro();
    QCoro::Task<void> go(QString location);
    QCoro::Task<void> waitForNetworkSettle();
    QCoro::Task<bool> hasPin(const QString& userId);

    SignInServices services_;
    bool bootstrap_;
    Network network_;
    Clock& clock_;
    bool started_ = false;
    bool introRunning_ = false;
    bool loadingBarVisible_ = false;
    bool secureStorageWarning_ = false;
    SignalLatch logos_;
    SignalLatch introFinished_;
    SignalLatch warningClosed_;
    SignalLatch online_;
};

} // namespace orvane
