#pragma once
// Small shared pieces: the seasonal row's holiday titles, the outline-path reader of the Seerr
// logo, the list skeletons' layout, and a review's meta line.
#include "app/ui/components/media_card_geometry.h"

#include <QDateTime>
#include <QPainterPath>
#include <QString>

#include <optional>

namespace orvane {

class AppLocalizations;

// The title of the seasonal row for a holiday key (exact keys; anything else is the generic
// "Seasonal Row").
QString seasonalHolidayTitle(const QString& holidayKey, const AppLocalizations& l10n);

// An absolute outline of M, L, C and Z commands with numbers; a bare coordinate pair continues
// the previous line. A command missing its numbers ends the path there.
QPainterPath parseOutlinePath(const QString& pathText);

// The library grid skeleton's layout for a width offered to it.
struct LibraryGridSkeletonLayout {
    double sideInset = 40;
    double cardWidth = 0;
    int columns = 2;
    double columnWidth = 0;
    double cellAspectRatio = 1; // column width over cell height (card image plus 36 of text)
};
// `navbarOnLeft` none when the preferences are not available.
double skeletonSideInset(std::optional<bool> navbarOnLeft);
// The fixed card width when given, else the poster size's base height times aspect and scale.
double skeletonCardWidth(std::optional<double> fixedWidth, PosterSize posterSize, double aspectRatio, double scale);
LibraryGridSkeletonLayout libraryGridSkeletonLayout(double offeredWidth, double sideInset, double cardWidth,
                                                    double aspectRatio);

struct MusicBrowseSkeletonSizes {
    double sideInset;
    double albumCard;
    double heroHeight;
    double heroTop;
    double heroBottom;
    bool chipStrip;
};
MusicBrowseSkeletonSizes musicBrowseSkeletonSizes(KitLayout layout);

// "7 / 10 · Mar 5, 2024": the rating (no decimals when whole) and the local creation date;
// either may be missing; empty when both are.
QString reviewMeta(std::optional<double> rating, const std::optional<QDateTime>& createdAt, const AppLocalizations& l10n);
// The avatar letter: the author's first letter in upper case, "?" when blank.
QString reviewAvatarLetter(const QString& author);

} // namespace orvane
