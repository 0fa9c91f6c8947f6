#pragma once
// The play launcher opens the video player page at once, so that the user sees the player in its
// preparing state from the first frame, and runs the caller's start action behind it. At most one
// launch is alive; a launch whose player page was closed or replaced stops doing work; the player
// page closes when the start fails; playback that began for an abandoned launch is stopped again.
#include "app_router.h"

#include <orvane_core/clock.h>

#include <QCoroTask>
#include <QObject>

#include <exception>
#include <functional>
#include <memory>

namespace orvane {

// What the launcher asks of the playback manager.
class PlaybackLaunchControl {
public:
    virtual ~PlaybackLaunchControl() = default;
    virtual void beginPlaybackPreparation() = 0;
    virtual void cancelPlaybackPreparation() = 0;
    virtual void skipExternalRoutingOnce() = 0;
    virtual bool consumeSkipExternalRoutingOnce() = 0;
    // The bring-up phase is still "preparing".
    virtual bool preparing() const = 0;
    virtual bool playbackStarted() const = 0;
    // The start handed the queue to the external player (read and cleared).
    virtual bool consumePendingExternalHandoff() = 0;
    virtual QCoro::Task<void> stop(bool userInitiated) = 0;
};

// Thrown into a start action that continues after its launch stopped being wanted.
struct PlaybackStartupRecoveryAbortedException : std::exception {
    const char* what() const noexcept override
    {
        return "PlaybackStartupRecoveryAbortedException: startup fallback canceled by user";
    }
};
struct PlaybackLaunchCanceled : std::exception {
    const char* what() const noexcept override { return "playback launch canceled"; }
};

class PlaybackLaunchSession {
public:
    bool routeOpen = true;
    bool started = false;
    bool finished = false;
    bool isActive() const;

    // Runs the action while the launch is active; otherwise throws PlaybackLaunchCanceled.
    template <typename T>
    QCoro::Task<T> runIfActive(std::function<QCoro::Task<T>()> action)
    {
        if (!isActive())
            throw PlaybackLaunchCanceled();
        co_return co_await action();
    }

private:
    friend class PlayLauncher;
    class PlayLauncher* launcher_ = nullptr;
};

// Throws PlaybackStartupRecoveryAbortedException when the launch is no longer wanted.
void ensureLaunchStillWanted(const std::shared_ptr<PlaybackLaunchSession>& session);

class PlayLauncher : public QObject {
    Q_OBJECT
public:
    using Start = std::function<QCoro::Task<bool>(std::shared_ptr<PlaybackLaunchSession>)>;

    PlayLauncher(AppRouter& router, PlaybackLaunchControl& playback, QObject* parent = nullptr);

    // Waits for the end of the current frame (by default the next turn of the event loop).
    void setEndOfFrame(std::function<QCoro::Task<void>()> endOfFrame) { endOfFrame_ = std::move(endOfFrame); }

    // True when playback started and its player page has since been closed again.
    QCoro::Task<bool> launchPlayerWhilePreparing(QString route, Start start);

    const std::shared_ptr<PlaybackLaunchSession>& activeLaunch() const { return active_; }
    bool isActive(const PlaybackLaunchSession* session) const;

signals:
    void warning(const QString& message);

private:
    bool pagePresent(const QString& pageKey) const;
    bool videoPagePresent() const;
    QCoro::Task<void> waitUntilClosed(QString pageKey);
    void release(const std::shared_ptr<PlaybackLaunchSession>& session);
    void closePlayerPage(const QString& pageKey);

    AppRouter& router_;
    PlaybackLaunchControl& playback_;
    std::shared_ptr<PlaybackLaunchSession> active_;
    std::function<QCoro::Task<void>()> endOfFrame_;
};

} // namespace orvane
