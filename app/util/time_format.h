#pragma once
// Clock times, relative times, calendar days, overview cleaning and accent folding.
#include <QDateTime>
#include <QString>
#include <optional>

#include "app/util/util_messages.h"

namespace orvane {

QString formatClockTime(const QTime& time, bool use24h);
inline QString formatClockTime(const QDateTime& t, bool use24h)
{
    return formatClockTime(t.time(), use24h);
}
QString relativeTimeLabel(const UtilMessages& messages, const QDateTime& past,
                          const QDateTime& now = QDateTime::currentDateTime());
int calendarDaysBetween(const QDateTime& from, const QDateTime& to);
QString cleanOverview(const std::optional<QString>& text);
bool hidesMediaDescription(bool hide, const std::optional<QString>& type);
QString foldAccents(const QString& text);
QString foldForSearch(const QString& text);

} // namespace orvane
