#include "app/data/models/upcoming_episode_info.h"

#include "app/l10n/app_localizations.h"
#include "app/util/time_format.h"

namespace orvane {

QString UpcomingEpisodeInfo::format(const AppLocalizations& messages, const QLocale& locale, const QDateTime& now) const
{
    const QDateTime local = airDate.toLocalTime();
    const int days = calendarDaysBetween(now.toLocalTime(), local);
    QString when;
    if (days == 0)
        when = messages.tr(u"upcomingEpisodeToday");
    else if (days == 1)
        when = messages.tr(u"upcomingEpisodeTomorrow");
    else if (days >= 2 && days <= 6)
        when = locale.toString(local.date(), QStringLiteral("dddd"));
    else
        when = locale.toString(local.date(), QStringLiteral("MMM d"));
    return messages.message(u"upcomingEpisodeNext", {when, seasonNumber, episodeNumber});
}

bool UpcomingEpisodeInfo::hasAired(const QDateTime& now) const
{
    return airDate.toLocalTime().date() < now.toLocalTime().date();
}

} // namespace orvane
