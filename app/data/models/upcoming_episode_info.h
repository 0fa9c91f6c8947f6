#pragma once
// The next episode of a series that is still airing, and its "Next: ..." line.
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace orvane {

class AppLocalizations;

struct UpcomingEpisodeInfo {
    int seasonNumber = 0;
    int episodeNumber = 0;
    QDateTime airDate;

    // "Next: <when> (S<season>:E<episode>)": today, tomorrow, the weekday within a week, else
    // month and day; days count by local calendar dates from `now`.
    QString format(const AppLocalizations& messages, const QLocale& locale,
                   const QDateTime& now = QDateTime::currentDateTime()) const;
    // Aired on a local calendar day before today's.
    bool hasAired(const QDateTime& now = QDateTime::currentDateTime()) const;
};

} // namespace orvane
