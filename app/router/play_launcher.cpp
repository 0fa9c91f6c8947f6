#include "play_launcher.h"

#include <QCoroSignal>
#include <QPointer>

namespace orvane {
namespace {

const QString kVideoRoute = QStringLiteral("/player/video");

} // namespace

bool PlaybackLaunchSession::isActive() const { return launcher_ && launcher_->isActive(this); }

void ensureLaunchStillWanted(const std::shared_ptr<PlaybackLaunchSession>& session)
{
    if (session && !session->isActive())
        throw PlaybackStartupRecoveryAbortedException();
}

PlayLauncher::PlayLauncher(AppRouter& router, PlaybackLaunchControl& playback, QObject* parent)
    : QObject(parent), router_(router), playback_(playback)
{
}

bool PlayLauncher::isActive(const PlaybackLaunchSession* session) const
{
    return session && active_.get() == session && session->routeOpen && !session->finished;
}

bool PlayLauncher::pagePresent(const QString& pageKey) const
{
    for (const RouterPage& page : router_.pages()) {
        if (page.pageKey == pageKey)
            return true;
        for (const RouterPage& inner : page.nested) {
            if (inner.pageKey == pageKey)
                return true;
        }
    }
    return false;
}

bool PlayLauncher::videoPagePresent() const
{
    for (const RouterPage& page : router_.pages()) {
        if (page.path == kVideoRoute)
            return true;
    }
    return false;
}

QCoro::Task<void> PlayLauncher::waitUntilClosed(QString pageKey)
{
    QPointer<PlayLauncher> self(this);
    while (self && pagePresent(pageKey))
        co_await qCoro(&router_, &AppRouter::changed);
}

void PlayLauncher::release(const std::shared_ptr<PlaybackLaunchSession>& session)
{
    session->finished = true;
    if (active_ == session)
        active_.reset();
}

void PlayLauncher::closePlayerPage(const QString& pageKey)
{
    // Only while the player still covers the page that started it.
    if (router_.top() && router_.top()->pageKey == pageKey && router_.canPop())
        router_.pop();
}

QCoro::Task<bool> PlayLauncher::launchPlayerWhilePreparing(QString route, Start start)
{
    QPointer<PlayLauncher> self(this);
    if (route != kVideoRoute) {
        if (!co_await start(nullptr) || !self)
            co_return false;
        router_.push(route);
        if (!router_.top())
            co_return false;
        co_await waitUntilClosed(router_.top()->pageKey);
        co_return true;
    }

    if (active_) {
        if (videoPagePresent())
            co_return false; // a double press does not stack two players
        active_->finished = true;
        active_.reset();
    }
    auto session = std::make_shared<PlaybackLaunchSession>();
    session->launcher_ = this;
    active_ = session;

    QString pageKey;
    try {
        playback_.beginPlaybackPreparation();
        playback_.skipExternalRoutingOnce();
        router_.push(kVideoRoute);
        if (!router_.top() || router_.top()->path != kVideoRoute)
            throw std::runtime_error("the player page did not open");
        pageKey = router_.top()->pageKey;
    } catch (...) {
        active_.reset();
        playback_.consumeSkipExternalRoutingOnce();
        playback_.cancelPlaybackPreparation();
        throw;
    }

    auto watch = std::make_shared<QMetaObject::Connection>();
    *watch = connect(&router_, &AppRouter::changed, this, [this, session, pageKey, watch] {
        if (pagePresent(pageKey))
            return;
        disconnect(*watch);
        session->routeOpen = false;
        if (session->started)
            return;
        session->finished = true;
        playback_.cancelPlaybackPreparation();
        if (active_ == session)
            active_.reset();
    });

    try {
        if (endOfFrame_)
            co_await endOfFrame_();
        else
            co_await sleep(std::chrono::milliseconds(0));
        if (!self)
            co_return false;
        if (!isActive(session.get())) {
            release(session);
            co_return false;
        }
        bool ok = co_await start(session);
        if (!self)
            co_return false;
        if (ok && playback_.preparing()) {
            emit warning(QStringLiteral("Bringup: start reported success without starting playback, closing the player"));
            ok = false;
            closePlayerPage(pageKey);
            playback_.cancelPlaybackPreparation();
            release(session);
            co_return false;
        }
        if (ok && playback_.playbackStarted() && isActive(session.get())) {
            session->started = true;
            if (playback_.consumePendingExternalHandoff()) {
                closePlayerPage(pageKey);
                co_await waitUntilClosed(pageKey);
                if (!self)
                    co_return false;
                router_.push(QStringLiteral("/player/external"));
                if (router_.top())
                    co_await waitUntilClosed(router_.top()->pageKey);
            } else {
                co_await waitUntilClosed(pageKey);
            }
            if (self)
                release(session);
            co_return true;
        }
        if (playback_.playbackStarted() && !isActive(session.get()))
            co_await playback_.stop(true);
        if (!self)
            co_return false;
        closePlayerPage(pageKey);
        playback_.cancelPlaybackPreparation();
        release(session);
        co_return false;
    } catch (const PlaybackLaunchCanceled&) {
        if (self) {
            playback_.cancelPlaybackPreparation();
            release(session);
        }
        co_return false;
    } catch (...) {
        if (self) {
            closePlayerPage(pageKey);
            playback_.cancelPlaybackPreparation();
            release(session);
        }
        throw;
    }
}

} // namespace orvane
