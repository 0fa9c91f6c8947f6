#pragma once
// DeepLinkNavigator: decides when a deep link's route opens. It waits until start-up has
// settled and a session exists, switches to the user the link names when that needs no
// credentials (no profile PIN, no "always authenticate", not in kids mode), and otherwise opens
// the route in the current session. A link that finds no session within 300 s is dropped.
#include "app_router.h"

#include <orvane_core/clock.h>

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>

namespace orvane {

struct DeepLinkSession {
    std::function<std::optional<QString>()> currentUserId = [] { return std::optional<QString>(); };
    std::function<bool()> sessionReady = [] { return true; };
    std::function<bool()> alwaysAuthenticate = [] { return false; };
    std::function<bool()> kidsMode = [] { return false; };
    // Throws or answers true when the user has a profile PIN.
    std::function<bool(const QString& userId)> pinEnabled = [](const QString&) { return false; };
    std::function<bool(const QString& serverId)> serverKnown = [](const QString&) { return false; };
    // The stored servers that hold a stored user with this id.
    std::function<QStringList(const QString& userId)> serversWithUser = [](const QString&) { return QStringList(); };
    // Loads the stored servers and switches the session; true when it is active.
    std::function<QCoro::Task<bool>(QString serverId, QString userId)> switchSession;
};

class DeepLinkNavigator : public QObject {
    Q_OBJECT
public:
    DeepLinkNavigator(AppRouter& router, DeepLinkSession session, Clock& clock = defaultClock(),
                      QObject* parent = nullptr);

    void navigateWhenReady(const QString& route);

    // Runs the argument after the next frame (by default on the next turn of the event loop).
    void setAfterNextFrame(std::function<void(std::function<void()>)> afterNextFrame)
    {
        afterNextFrame_ = std::move(afterNextFrame);
    }

    static std::optional<QString> pinnedUserId(const QString& route);
    bool switchBlocked(const QString& userId) const;
    std::optional<QString> resolveServerIdForUser(const QString& userId, const std::optional<QString>& hint) const;

signals:
    void dropped(const QString& route);

private:
    bool isAuthenticated() const { return session_.currentUserId().has_value(); }
    QCoro::Task<bool> startupSettled();
    QCoro::Task<void> navigate(QString route, std::optional<QString> pinned);
    QCoro::Task<void> switchUserAndNavigate(QString route, QString userId);
    QCoro::Task<void> pinUserIfRequested(QString route, std::function<void()> onSwitched);
    void afterNextFrame(std::function<void()> callback);

    AppRouter& router_;
    DeepLinkSession session_;
    Clock& clock_;
    std::function<void(std::function<void()>)> afterNextFrame_;
};

} // namespace orvane
