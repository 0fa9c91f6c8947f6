#include "app/util/parental_rating_severity.h"

#include <QHash>
#include <QRegularExpression>

namespace orvane {
namespace {

const QHash<QString, int>& table()
{
    static const QHash<QString, int> t = [] {
        QHash<QString, int> m;
        auto add = [&](int severity, std::initializer_list<const char*> texts) {
            for (const char* text : texts)
                m.insert(QString::fromLatin1(text), severity);
        };
        add(999, {"UNRATED", "NOT RATED", "NR", "UR", "UNKNOWN", "OTHER"});
        add(10, {"G", "TV-G", "TV-Y", "Y", "E", "EC", "U", "AL", "APPROVED", "PASSED"});
        add(20, {"PG", "TV-Y7", "TV-Y7-FV", "E10+", "6", "7"});
        add(30, {"TV-PG", "PG-12", "10", "12", "12A"});
        add(40, {"PG-13", "TV-14", "T", "13", "14", "14A", "15", "15A", "16"});
        add(50, {"R", "TV-MA", "M", "MA", "MA15+", "18", "18+", "R18"});
        add(60, {"NC-17", "R-18", "AO", "X", "XXX"});
        return m;
    }();
    return t;
}

} // namespace

int parentalRatingSeverity(const QString& rating)
{
    const QString text = rating.toUpper().trimmed();
    if (text.isEmpty())
        return kSeverityUnrated;
    if (const auto it = table().constFind(text); it != table().cend())
        return *it;
    if (text.contains(QLatin1String("Y7")))
        return 20;
    if (text.contains(QLatin1String("TV-Y")))
        return 10;
    if (text.contains(QLatin1String("TV-MA")))
        return 50;
    if (text.contains(QLatin1String("RESTRICTED")))
        return 50;
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    const auto m = digits.match(text);
    if (!m.hasMatch())
        return kSeverityUnrecognised;
    bool ok = false;
    const qlonglong age = m.captured(0).toLongLong(&ok, 10);
    if (!ok)
        return kSeverityUnrecognised;
    if (age <= 6)
        return 15;
    if (age <= 10)
        return 25;
    if (age <= 12)
        return 32;
    if (age <= 15)
        return 42;
    if (age <= 17)
        return 52;
    return 62;
}

const ParentalFilter& ParentalFilter::empty()
{
    static const ParentalFilter filter;
    return filter;
}

ParentalFilter ParentalFilter::fromCsv(const QString& csv)
{
    return fromRatings(csv.split(QLatin1Char(',')));
}

ParentalFilter ParentalFilter::fromRatings(const QStringList& ratings)
{
    ParentalFilter f;
    for (const QString& raw : ratings) {
        const QString text = raw.trimmed().toUpper();
        if (text.isEmpty())
            continue;
        f.blocked_.insert(text);
        const int severity = parentalRatingSeverity(text);
        if (isKnownSeverity(severity))
            f.cap_ = f.cap_ ? std::min(*f.cap_, severity) : severity;
    }
    if (f.blocked_.isEmpty())
        return empty();
    return f;
}

bool ParentalFilter::isBlockedRating(const std::optional<QString>& rating) const
{
    const QString text = rating.value_or(QString()).trimmed().toUpper();
    if (text.isEmpty())
        return false;
    if (blocked_.contains(text))
        return true;
    const int severity = parentalRatingSeverity(text);
    return isKnownSeverity(severity) && cap_ && severity >= *cap_;
}

bool ParentalFilter::isBlockedRaw(const Json& item) const
{
    return isBlockedRating(jsonTextForm(item, "OfficialRating"));
}

bool ParentalFilter::operator==(const ParentalFilter& other) const
{
    return cap_ == other.cap_ && blocked_ == other.blocked_;
}

size_t ParentalFilter::hash() const
{
    return qHashMulti(0, cap_.value_or(-1), blocked_.size());
}

bool exceedsRatingCap(const std::optional<QString>& candidate, const std::optional<QString>& cap)
{
    const int capSeverity = parentalRatingSeverity(cap.value_or(QString()));
    if (!isKnownSeverity(capSeverity))
        return false;
    const int severity = parentalRatingSeverity(candidate.value_or(QString()));
    return !isKnownSeverity(severity) || severity > capSeverity;
}

} // namespace orvane
