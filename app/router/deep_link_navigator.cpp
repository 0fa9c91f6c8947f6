#include "deep_link_navigator.h"

#include <QPointer>
#include <QTimer>

#include <memory>

namespace orvane {
namespace {

constexpr int kSettlePolls = 60;
constexpr auto kSettleInterval = std::chrono::milliseconds(500);
constexpr auto kLinkLifetime = std::chrono::seconds(300);
constexpr auto kReadyWait = std::chrono::seconds(10);

} // namespace

DeepLinkNavigator::DeepLinkNavigator(AppRouter& router, DeepLinkSession session, Clock& clock, QObject* parent)
    : QObject(parent), router_(router), session_(std::move(session)), clock_(clock)
{
}

void DeepLinkNavigator::afterNextFrame(std::function<void()> callback)
{
    if (afterNextFrame_)
        afterNextFrame_(std::move(callback));
    else
        QTimer::singleShot(0, this, std::move(callback));
}

std::optional<QString> DeepLinkNavigator::pinnedUserId(const QString& route)
{
    const auto value = Location::parse(route).queryValue(QStringLiteral("userId"));
    if (!value || value->isEmpty())
        return std::nullopt;
    return value;
}

bool DeepLinkNavigator::switchBlocked(const QString& userId) const
{
    try {
        if (session_.alwaysAuthenticate())
            return true;
        return session_.pinEnabled(userId);
    } catch (...) {
        return true;
    }
}

std::optional<QString> DeepLinkNavigator::resolveServerIdForUser(const QString& userId,
                                                                 const std::optional<QString>& hint) const
{
    if (hint && !hint->isEmpty() && session_.serverKnown(*hint))
        return hint;
    const QStringList servers = session_.serversWithUser(userId);
    if (servers.size() == 1)
        return servers.front();
    return std::nullopt;
}

void DeepLinkNavigator::navigateWhenReady(const QString& route)
{
    const auto pinned = pinnedUserId(route);
    if (isAuthenticated()) {
        navigate(route, pinned);
        return;
    }
    struct Wait {
        bool done = false;
        QMetaObject::Connection listener;
    };
    auto wait = std::make_shared<Wait>();
    QPointer<DeepLinkNavigator> self(this);
    auto finish = [self, wait, route, pinned](bool go) {
        if (wait->done || !self)
            return;
        wait->done = true;
        QObject::disconnect(wait->listener);
        if (!go) {
            emit self->dropped(route);
            return;
        }
        self->afterNextFrame([self, route, pinned] {
            if (self)
                self->navigate(route, pinned);
        });
    };
    wait->listener = connect(&router_, &AppRouter::changed, this, [this, finish] {
        if (isAuthenticated() && router_.currentPath() == QLatin1String("/home"))
            finish(true);
    });
    clock_.schedule(kLinkLifetime, this, [finish] { finish(false); });
    pinUserIfRequested(route, [finish] { finish(true); });
}

QCoro::Task<bool> DeepLinkNavigator::startupSettled()
{
    QPointer<DeepLinkNavigator> self(this);
    for (int i = 0; i < kSettlePolls; ++i) {
        if (!self)
            co_return true;
        if (router_.currentPath() != QLatin1String("/"))
            co_return true;
        co_await sleep(clock_, kSettleInterval);
    }
    co_return !self || router_.currentPath() != QLatin1String("/");
}

QCoro::Task<void> DeepLinkNavigator::navigate(QString route, std::optional<QString> pinned)
{
    QPointer<DeepLinkNavigator> self(this);
    co_await startupSettled();
    if (!self)
        co_return;
    if (pinned && session_.currentUserId() != pinned) {
        co_await switchUserAndNavigate(route, *pinned);
        co_return;
    }
    router_.go(route);
}

QCoro::Task<void> DeepLinkNavigator::switchUserAndNavigate(QString route, QString userId)
{
    QPointer<DeepLinkNavigator> self(this);
    try {
        const auto serverId = resolveServerIdForUser(userId, Location::parse(route).queryValue(QStringLiteral("serverId")));
        if (serverId && !switchBlocked(userId) && !session_.kidsMode() && session_.switchSession) {
            const bool switched = co_await session_.switchSession(*serverId, userId);
            if (!self)
                co_return;
            if (switched) {
                afterNextFrame([self, route] {
                    if (self)
                        self->router_.go(route);
                });
                co_return;
            }
        }
    } catch (...) {
        // Opens in the current session below.
    }
    if (self)
        router_.go(route);
}

QCoro::Task<void> DeepLinkNavigator::pinUserIfRequested(QString route, std::function<void()> onSwitched)
{
    QPointer<DeepLinkNavigator> self(this);
    const auto userId = pinnedUserId(route);
    if (!userId || switchBlocked(*userId))
        co_return;
    if (!co_await startupSettled() || !self)
        co_return;
    if (isAuthenticated())
        co_return;
    if (!session_.sessionReady()) {
        const auto start = clock_.now();
        while (self && !session_.sessionReady() && clock_.now() - start < kReadyWait)
            co_await sleep(clock_, std::chrono::milliseconds(100));
        if (!self)
            co_return;
    }
    const auto serverId = resolveServerIdForUser(*userId, Location::parse(route).queryValue(QStringLiteral("serverId")));
    if (!serverId || !session_.switchSession)
        co_return;
    try {
        const bool switched = co_await session_.switchSession(*serverId, *userId);
        if (!self || !switched)
            co_return;
    } catch (...) {
        co_return;
    }
    if (isAuthenticated())
        onSwitched();
}

} // namespace orvane
