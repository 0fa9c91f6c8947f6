#include "app/util/time_format.h"

#include <QHash>
#include <QRegularExpression>

namespace orvane {

QString formatClockTime(const QTime& time, bool use24h)
{
    const QString minute = QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0'));
    const int hour = time.hour();
    if (use24h)
        return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute);
    const int h12 = hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour);
    return QStringLiteral("%1:%2 %3").arg(h12).arg(minute, hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString relativeTimeLabel(const UtilMessages& messages, const QDateTime& past, const QDateTime& now)
{
    const qint64 seconds = past.secsTo(now);
    const qint64 minutes = seconds / 60;
    const qint64 hours = seconds / 3600;
    const qint64 days = seconds / 86400;
    if (minutes < 1)
        return messages.text(QStringLiteral("justNow"));
    if (hours < 1)
        return messages.text(QStringLiteral("minutesAgo"), {QString::number(minutes)});
    if (days > 0)
        return messages.text(QStringLiteral("daysAgo"), {QString::number(days)});
    return messages.text(QStringLiteral("hoursAgo"), {QString::number(hours)});
}

int calendarDaysBetween(const QDateTime& from, const QDateTime& to)
{
    return int(from.date().daysTo(to.date()));
}

QString cleanOverview(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return QString(QLatin1String(""));
    static const QRegularExpression tag(QStringLiteral("<\\/?[a-z0-9]*\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression entity(QStringLiteral("&(#x?[0-9a-f]+|[a-z][a-z0-9]*);"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString stripped = *text;
    stripped.remove(tag);
    QString out;
    qsizetype last = 0;
    auto it = entity.globalMatch(stripped);
    while (it.hasNext()) {
        const auto m = it.next();
        out += stripped.mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        const QString body = m.captured(1).toLower();
        QString replacement = m.captured(0);
        auto codePoint = [&](const QString& digits, int base) {
            bool ok = false;
            const uint cp = digits.toUInt(&ok, base);
            // Values that are not Unicode scalar values stay as written.
            if (ok && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) {
                const char32_t c = cp;
                replacement = QString::fromUcs4(&c, 1);
            }
        };
        if (body.startsWith(QLatin1String("#x")))
            codePoint(body.mid(2), 16);
        else if (body.startsWith(QLatin1Char('#')))
            codePoint(body.mid(1), 10);
        else if (body == QLatin1String("amp"))
            replacement = QStringLiteral("&");
        else if (body == QLatin1String("lt"))
            replacement = QStringLiteral("<");
        else if (body == QLatin1String("gt"))
            replacement = QStringLiteral(">");
        else if (body == QLatin1String("quot"))
            replacement = QStringLiteral("\"");
        else if (body == QLatin1String("apos"))
            replacement = QStringLiteral("'");
        else if (body == QLatin1String("nbsp"))
            replacement = QStringLiteral(" ");
        out += replacement;
    }
    out += stripped.mid(last);
    return out;
}

bool hidesMediaDescription(bool hide, const std::optional<QString>& type)
{
    return hide && (type == QStringLiteral("Movie") || type == QStringLiteral("Episode"));
}

namespace {
const QHash<char32_t, QChar>& foldingTable()
{
    static const QHash<char32_t, QChar> table = [] {
        QHash<char32_t, QChar> t;
        const std::pair<char, const char*> rows[] = {
            {'A', "ÀÁÂÃÄÅĀĂĄÆ"}, {'C', "ÇĆČ"}, {'D', "ÐĎĐ"}, {'E', "ÈÉÊËĒĖĘĚ"}, {'I', "ÌÍÎÏĪĮ"},
            {'L', "Ł"}, {'N', "ÑŃŇ"}, {'O', "ÒÓÔÕÖØŌŐ"}, {'S', "ŚŠŞ"}, {'T', "Þ"}, {'U', "ÙÚÛÜŪŮŰ"},
            {'Y', "ÝŸ"}, {'Z', "ŹŽŻ"},
        };
        for (const auto& [base, letters] : rows)
            for (char32_t c : QString::fromUtf8(letters).toUcs4())
                t.insert(c, QLatin1Char(base));
        return t;
    }();
    return table;
}
} // namespace

QString foldAccents(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (char32_t c : text.toUcs4()) {
        const QList<uint> upper = QString::fromUcs4(&c, 1).toUpper().toUcs4();
        if (upper.size() == 1) {
            const auto it = foldingTable().constFind(char32_t(upper.first()));
            if (it != foldingTable().cend()) {
                out += *it;
                continue;
            }
        }
        out += QString::fromUcs4(&c, 1);
    }
    return out;
}

QString foldForSearch(const QString& text)
{
    return foldAccents(text).toLower();
}

} // namespace orvane
