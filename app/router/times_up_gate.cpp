#include "times_up_gate.h"

#include "destinations.h"

namespace orvane {

std::optional<QString> timesUpResumeMessage(const std::optional<QDateTime>& nextAccessStart, const QDateTime& now,
                                            bool use24HourClock, const QLocale& locale)
{
    if (!nextAccessStart)
        return std::nullopt;
    const QDateTime next = nextAccessStart->toLocalTime();
    const QString time = locale.toString(next.time(), use24HourClock ? QStringLiteral("HH:mm") : QStringLiteral("h:mm AP"));
    const qint64 days = now.toLocalTime().date().daysTo(next.date());
    if (days < 1)
        return QStringLiteral("You can use it again today at %1.").arg(time);
    if (days == 1)
        return QStringLiteral("You can use it again tomorrow at %1.").arg(time);
    const QString day = days <= 6 ? locale.toString(next.date(), QStringLiteral("dddd"))
                                  : locale.toString(next.date(), QStringLiteral("dddd, MMMM d"));
    return QStringLiteral("You can use it again on %1 at %2.").arg(day, time);
}

TimesUpGate::TimesUpGate(AppRouter& router, Sources sources, Clock& clock, QObject* parent)
    : QObject(parent), router_(router), sources_(std::move(sources)), clock_(clock)
{
    connect(&router_, &AppRouter::changed, this, &TimesUpGate::changed);
    scheduleMidnight();
}

bool TimesUpGate::isShowing() const
{
    return !sources_.status().allowed && !Destinations::isSignedOutRoute(router_.currentPath());
}

QString TimesUpGate::resumeMessage() const
{
    return timesUpResumeMessage(sources_.status().nextAccessStart, clock_.wallNow(), sources_.use24HourClock())
        .value_or(QString());
}

void TimesUpGate::statusChanged() { emit changed(); }

void TimesUpGate::openUserPicker()
{
    const auto serverId = sources_.currentUserServerId();
    if (!serverId)
        router_.go(QStringLiteral("/server-select"));
    else
        router_.go(QStringLiteral("/server?serverId=") + encodeUriComponent(*serverId));
}

void TimesUpGate::scheduleMidnight()
{
    const QDateTime now = clock_.wallNow().toLocalTime();
    const QDateTime midnight(now.date().addDays(1), QTime(0, 0));
    const auto delay = std::chrono::milliseconds(std::max<qint64>(1, now.msecsTo(midnight)));
    midnight_ = clock_.schedule(delay, this, [this] {
        emit changed();
        scheduleMidnight();
    });
}

} // namespace orvane
