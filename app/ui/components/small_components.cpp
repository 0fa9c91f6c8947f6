#include "app/ui/components/small_components.h"

#include "app/l10n/app_localizations.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvane {

QString seasonalHolidayTitle(const QString& holidayKey, const AppLocalizations& l10n)
{
    static const std::pair<const char*, const char16_t*> titles[] = {
        {"newYear", u"holidayNewYear"},         {"valentines", u"holidayValentines"},
        {"easter", u"holidayEaster"},           {"pride", u"holidayPride"},
        {"halloween", u"holidayHalloween"},     {"thanksgiving", u"holidayThanksgiving"},
        {"christmas", u"holidayChristmas"},     {"lunarNewYear", u"holidayLunarNewYear"},
        {"diwali", u"holidayDiwali"},
    };
    for (const auto& [key, message] : titles)
        if (holidayKey == QLatin1String(key))
            return l10n.tr(message);
    return l10n.tr(u"seasonalRow");
}

QPainterPath parseOutlinePath(const QString& pathText)
{
    static const QRegularExpression token(QStringLiteral(R"([MLCZ]|-?\d+(?:\.\d*)?)"));
    std::vector<QString> tokens;
    for (auto it = token.globalMatch(pathText); it.hasNext();)
        tokens.push_back(it.next().captured(0));
    const auto n = tokens.size();
    auto number = [&](std::size_t i) { return tokens[i].toDouble(); };
    auto hasNumbers = [&](std::size_t from, std::size_t count) {
        if (from + count > n)
            return false;
        for (std::size_t k = from; k < from + count; ++k)
            if (tokens[k].front().isLetter())
                return false;
        return true;
    };
    QPainterPath path;
    std::size_t i = 0;
    while (i < n) {
        const QString& t = tokens[i];
        if (t == QLatin1String("M") || t == QLatin1String("L")) {
            if (!hasNumbers(i + 1, 2))
                break;
            const QPointF p(number(i + 1), number(i + 2));
            t == QLatin1String("M") ? path.moveTo(p) : path.lineTo(p);
            i += 3;
        } else if (t == QLatin1String("C")) {
            if (!hasNumbers(i + 1, 6))
                break;
            path.cubicTo(number(i + 1), number(i + 2), number(i + 3), number(i + 4), number(i + 5), number(i + 6));
            i += 7;
        } else if (t == QLatin1String("Z")) {
            path.closeSubpath();
            i += 1;
        } else {
            if (!hasNumbers(i, 2))
                break;
            path.lineTo(number(i), number(i + 1));
            i += 2;
        }
    }
    return path;
}

double skeletonSideInset(std::optional<bool> navbarOnLeft)
{
    return navbarOnLeft.value_or(false) ? 120 : 40;
}

double skeletonCardWidth(std::optional<double> fixedWidth, PosterSize posterSize, double aspectRatio, double scale)
{
    if (fixedWidth)
        return *fixedWidth;
    const PosterSize size = posterSize == PosterSize::grandparents ? PosterSize::extraLarge : posterSize;
    return posterSizeHeights(size).first * aspectRatio * scale;
}

LibraryGridSkeletonLayout libraryGridSkeletonLayout(double offeredWidth, double sideInset, double cardWidth,
                                                    double aspectRatio)
{
    LibraryGridSkeletonLayout layout;
    layout.sideInset = sideInset;
    layout.cardWidth = cardWidth;
    const double available = offeredWidth - 2 * sideInset;
    layout.columns = std::clamp(static_cast<int>(std::floor((available + 16) / (cardWidth + 16))), 2, 20);
    layout.columnWidth = (available - (layout.columns - 1) * 16) / layout.columns;
    layout.cellAspectRatio = layout.columnWidth / (layout.columnWidth / aspectRatio + 36);
    return layout;
}

MusicBrowseSkeletonSizes musicBrowseSkeletonSizes(KitLayout layout)
{
    switch (layout) {
    case KitLayout::phone: return {20, 112, 108, 4, 8, true};
    case KitLayout::tv: return {60, 168, 220, 8, 12, true};
    case KitLayout::desktop: return {60, 148, 168, 8, 12, false};
    }
    return {60, 148, 168, 8, 12, false};
}

QString reviewMeta(std::optional<double> rating, const std::optional<QDateTime>& createdAt, const AppLocalizations& l10n)
{
    QStringList parts;
    if (rating) {
        const bool whole = std::floor(*rating) == *rating;
        const QString value = whole ? QString::number(static_cast<qint64>(*rating)) : QString::number(*rating, 'f', 1);
        parts << l10n.message(u"personalRatingOutOfTen", {value});
    }
    if (createdAt && createdAt->isValid())
        parts << QLocale(l10n.localeName()).toString(createdAt->toLocalTime().date(), QStringLiteral("MMM d, yyyy"));
    return parts.join(QStringLiteral(" · "));
}

QString reviewAvatarLetter(const QString& author)
{
    const QString trimmed = author.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1).toUpper();
}

} // namespace orvane
