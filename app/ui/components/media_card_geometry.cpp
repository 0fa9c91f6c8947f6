#include "app/ui/components/media_card_geometry.h"

#include "app/util/episode_rules.h"

#include <algorithm>

namespace orvane {

double MediaCardGeometry::aspectRatioForType(const std::optional<QString>& type)
{
    if (!type)
        return kPoster;
    static const QString landscape[] = {QStringLiteral("Episode"), QStringLiteral("Program"), QStringLiteral("Recording"),
                                        QStringLiteral("Video"), QStringLiteral("MusicVideo")};
    static const QString square[] = {QStringLiteral("MusicAlbum"), QStringLiteral("Audio"), QStringLiteral("MusicArtist"),
                                     QStringLiteral("Playlist"), QStringLiteral("Person")};
    if (std::find(std::begin(landscape), std::end(landscape), *type) != std::end(landscape))
        return kLandscape;
    if (std::find(std::begin(square), std::end(square), *type) != std::end(square))
        return kSquare;
    return kPoster;
}

double MediaCardGeometry::focusScale(KitLayout layout)
{
    return layout == KitLayout::tv ? 1.12 : 1.05;
}

double MediaCardGeometry::focusRingOutset(KitLayout layout)
{
    return layout == KitLayout::phone ? 0.0 : focusScale(layout) * 5;
}

double MediaCardGeometry::focusGap(KitLayout layout, double width, double minimum)
{
    return minimum + width * (focusScale(layout) - 1) / 2;
}

double MediaCardGeometry::lineHeight(double textScale, std::optional<double> fontSize, std::optional<double> lineHeightFactor)
{
    return textScale * fontSize.value_or(12) * lineHeightFactor.value_or(1.2) + 2;
}

double MediaCardGeometry::layoutHeight(double aspectRatio, double width, std::optional<double> baseFontSize,
                                       std::optional<double> baseLineHeight, double textScale, bool hasSubtitle)
{
    const double titleSize = baseFontSize.value_or(12) + 1;
    double height = width / aspectRatio + 6 + lineHeight(textScale, titleSize, baseLineHeight);
    if (hasSubtitle)
        height += lineHeight(textScale, baseFontSize, baseLineHeight);
    return height;
}

double MediaCardGeometry::genreLabelFontSize(double width)
{
    return std::clamp(width * 0.07, 14.0, 24.0);
}

QString MediaCardGeometry::iconForType(const QString& type)
{
    return type == QLatin1String("Person") ? QStringLiteral("person") : QString();
}

int MediaCardGeometry::maxDecodeWidth(std::optional<double> sourceAspectRatio, double cardAspectRatio)
{
    return sourceAspectRatio.value_or(cardAspectRatio) > 1.2 ? 960 : 640;
}

bool showsSeerrStatusIndicator(std::optional<int> status)
{
    return status && *status >= 2 && *status <= 5;
}

bool showsSeerrMediaTypeBadge(const std::optional<QString>& mediaType)
{
    if (!mediaType)
        return false;
    const QString lower = mediaType->toLower();
    return lower == QLatin1String("movie") || lower == QLatin1String("tv");
}

CardCornerIndicator cardCornerIndicator(const CardIndicatorInputs& in)
{
    if (showsSeerrStatusIndicator(in.seerrStatus))
        return CardCornerIndicator::seerrStatus;
    if (!showsWatchedIndicator(in.behavior, in.played, in.type, in.unplayedCount))
        return CardCornerIndicator::none;
    if (in.played)
        return CardCornerIndicator::watched;
    if (in.unplayedCount.value_or(0) > 0)
        return CardCornerIndicator::unplayedCount;
    return CardCornerIndicator::none;
}

double watchedBadgeIconSize(double diameter)
{
    return std::clamp(diameter * 0.62, 12.0, 24.0);
}

QString unplayedBadgeLabel(std::int64_t count)
{
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

} // namespace orvane
