#include "app/ui/components/item_info_row.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>

namespace orvane {

namespace {

std::optional<qint64> wholeNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        if (!std::isfinite(value.toDouble()))
            return std::nullopt;
        return static_cast<qint64>(std::trunc(value.toDouble()));
    case QMetaType::QString: {
        bool ok = false;
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QString> nonEmptyText(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString().trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

QString SimpleInfoRow::episodeLead(const QVariantMap& item)
{
    QStringList pieces;
    const auto season = wholeNumber(item.value(QStringLiteral("ParentIndexNumber")));
    const auto episode = wholeNumber(item.value(QStringLiteral("IndexNumber")));
    if (season && episode)
        pieces << QStringLiteral("S%1:E%2").arg(*season).arg(*episode);
    if (const auto name = nonEmptyText(item.value(QStringLiteral("Name"))))
        pieces << *name;
    return pieces.join(QStringLiteral(" - "));
}

std::optional<QString> SimpleInfoRow::runtimeText(qint64 runTimeTicks)
{
    const qint64 minutes = runTimeTicks / 10'000'000 / 60;
    if (minutes < 1)
        return std::nullopt;
    const qint64 hours = minutes / 60;
    if (hours == 0)
        return QStringLiteral("%1m").arg(minutes);
    return QStringLiteral("%1h %2m").arg(hours).arg(minutes - hours * 60);
}

std::vector<InfoRowPart> SimpleInfoRow::parts(const QVariantMap& item, const QString& preformatted)
{
    std::vector<InfoRowPart> out;
    if (!preformatted.trimmed().isEmpty()) {
        for (const QString& piece : preformatted.split(QString::fromUtf8(kSeparator))) {
            const QString trimmed = piece.trimmed();
            if (!trimmed.isEmpty())
                out.push_back({InfoRowPart::Kind::text, trimmed});
        }
        return out;
    }
    const QString type = item.value(QStringLiteral("Type")).toString();
    if (type == QLatin1String("Episode")) {
        const QString lead = episodeLead(item);
        if (!lead.isEmpty())
            out.push_back({InfoRowPart::Kind::lead, lead});
    }
    if (const auto year = wholeNumber(item.value(QStringLiteral("ProductionYear"))))
        out.push_back({InfoRowPart::Kind::text, QString::number(*year)});
    if (const auto rating = nonEmptyText(item.value(QStringLiteral("OfficialRating"))))
        out.push_back({InfoRowPart::Kind::pill, *rating});
    if (type != QLatin1String("Series")) {
        if (const auto ticks = wholeNumber(item.value(QStringLiteral("RunTimeTicks"))))
            if (const auto runtime = runtimeText(*ticks))
                out.push_back({InfoRowPart::Kind::text, *runtime});
    }
    if (const auto resolution = nonEmptyText(item.value(QStringLiteral("ResolutionLabel"))))
        out.push_back({InfoRowPart::Kind::pill, *resolution});
    QStringList genres;
    for (const QVariant& g : item.value(QStringLiteral("Genres")).toList())
        if (const auto name = nonEmptyText(g))
            genres << *name;
    if (!genres.isEmpty())
        out.push_back({InfoRowPart::Kind::text, genres.mid(0, 3).join(QStringLiteral(", "))});
    return out;
}

QString normalizeRatingSource(const QString& source)
{
    return source == QLatin1String("popcorn") ? QStringLiteral("tomatoes_audience") : source;
}

QString ratingSelectionSource(const QString& source)
{
    return source == QLatin1String("tmdb_episode") ? QStringLiteral("tmdb") : source;
}

double smoothstep(double edge0, double edge1, double x)
{
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

double modernDetailsOpacity(double progress)
{
    return smoothstep(0.72, 1.0, progress);
}

double modernMetadataBudget(KitLayout layout, bool hideHomeMediaDescription, bool additionalRatings)
{
    if (layout == KitLayout::phone)
        return hideHomeMediaDescription ? 90 : 130;
    return 175 + (additionalRatings ? 8 : 0);
}

double infoAreaHeight(KitLayout layout, double desktopScale)
{
    return (layout == KitLayout::phone ? 184 : 198) * desktopScale;
}

} // namespace orvane
