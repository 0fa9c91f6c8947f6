#include "app_overlays.h"

namespace orvane {

OfflineBanner::OfflineBanner(std::function<bool()> tvLayout, std::function<void()> switchServer, Clock& clock,
                             QObject* parent)
    : QObject(parent), tv_(std::move(tvLayout)), switchServer_(std::move(switchServer)), clock_(clock)
{
}

void OfflineBanner::update(bool online, bool serverReachable)
{
    if (online != online_ || serverReachable != reachable_) {
        online_ = online;
        reachable_ = serverReachable;
        dismissed_ = false;
        leaving_ = false;
        ++generation_;
        autoDismiss_.cancel();
        exit_.cancel();
    }
    if (shown() && !autoDismiss_.isActive())
        autoDismiss_ = clock_.schedule(kAutoDismiss, this, [this] { dismiss(); });
    emit changed();
}

bool OfflineBanner::shown() const { return !(online_ && reachable_) && !dismissed_; }

QString OfflineBanner::title() const
{
    return serverUnreachable() ? QStringLiteral("Can't reach your server") : QStringLiteral("You're offline");
}

QString OfflineBanner::subtitle() const
{
    if (tv_())
        return {};
    return serverUnreachable() ? QStringLiteral("Playing from downloads until it's back")
                               : QStringLiteral("Showing your downloads");
}

QString OfflineBanner::actionLabel() const
{
    return serverUnreachable() && !tv_() ? QStringLiteral("Switch Server") : QString();
}

QString OfflineBanner::swipeKey() const
{
    return QStringLiteral("offline_banner_") + (serverUnreachable() ? QStringLiteral("server") : QStringLiteral("network"));
}

void OfflineBanner::dismiss()
{
    autoDismiss_.cancel();
    if (!shown() || leaving_)
        return;
    leaving_ = true;
    emit changed();
    exit_ = clock_.schedule(kExit, this, [this] {
        leaving_ = false;
        dismissed_ = true;
        emit changed();
    });
}

void OfflineBanner::swipedAway()
{
    autoDismiss_.cancel();
    exit_.cancel();
    leaving_ = false;
    dismissed_ = true;
    emit changed();
}

void OfflineBanner::switchServer()
{
    if (switchServer_)
        switchServer_();
}

FloatingNotifications::FloatingNotifications(std::function<bool()> tvLayout, Clock& clock, QObject* parent)
    : QObject(parent), tv_(std::move(tvLayout)), clock_(clock)
{
}

int FloatingNotifications::show(const QString& title, const QString& body, std::function<void()> onTap,
                                const QString& icon)
{
    const int id = nextId_++;
    Card& card = cards_[id];
    card.title = title;
    card.body = body;
    card.icon = icon;
    card.onTap = std::move(onTap);
    card.autoDismiss = clock_.schedule(kAutoDismiss, this, [this, id] { dismiss(id); });
    emit cardsChanged();
    return id;
}

QVariantList FloatingNotifications::cards() const
{
    QVariantList list;
    for (const auto& [id, card] : cards_) {
        list << QVariantMap{{QStringLiteral("id"), id},
                            {QStringLiteral("title"), card.title},
                            {QStringLiteral("body"), card.body},
                            {QStringLiteral("icon"), card.icon},
                            {QStringLiteral("tappable"), bool(card.onTap) && !tv_()},
                            {QStringLiteral("leaving"), card.leaving}};
    }
    return list;
}

void FloatingNotifications::tap(int id)
{
    const auto it = cards_.find(id);
    if (it == cards_.end() || tv_() || !it->second.onTap || it->second.leaving)
        return;
    const auto onTap = it->second.onTap;
    onTap();
    dismiss(id);
}

void FloatingNotifications::dismiss(int id)
{
    const auto it = cards_.find(id);
    if (it == cards_.end() || it->second.leaving)
        return;
    it->second.leaving = true;
    it->second.autoDismiss.cancel();
    it->second.exit = clock_.schedule(kExit, this, [this, id] {
        cards_.erase(id);
        emit cardsChanged();
    });
    emit cardsChanged();
}

int SnackBarHost::show(const QString& message, bool progress)
{
    message_ = message;
    progress_ = progress;
    token_ = next_++;
    const int token = token_;
    timeout_ = clock_.schedule(kDisplayTime, this, [this, token] { hide(token); });
    emit changed();
    return token;
}

void SnackBarHost::hide(int token)
{
    if (token == 0 || token != token_)
        return;
    token_ = 0;
    timeout_.cancel();
    emit changed();
}

} // namespace orvane
