#pragma once
// Media card geometry: what rows and grids need to size themselves before any card exists
// (aspect ratio per item type, the height of a card with its labels, the focus scale and the
// gaps that keep a scaled card clear of its neighbours), and the rules of what the card image
// shows in its corners. Pure functions of their arguments and of the interface layout.
#include <QString>

#include <cstdint>
#include <optional>

#include "app/preference_constants/preference_constants.h"

namespace orvane {

// The three interface layouts a component tells apart.
enum class KitLayout { desktop, tv, phone };

struct MediaCardGeometry {
    static constexpr double kLandscape = 16.0 / 9.0;
    static constexpr double kSquare = 1.0;
    static constexpr double kPoster = 2.0 / 3.0;

    // Width over height of the card image for a server item type (exact, case-sensitive).
    static double aspectRatioForType(const std::optional<QString>& type);
    static double focusScale(KitLayout layout);
    // How far the focus ring reaches beyond a scaled card: rows add it to their padding.
    static double focusRingOutset(KitLayout layout);
    // The gap between neighbouring cards of `width` that a focused, scaled card does not cover.
    static double focusGap(KitLayout layout, double width, double minimum = 12);
    // Line height of a text of `fontSize` (12 when none) at `lineHeightFactor` (1.2 when none).
    static double lineHeight(double textScale, std::optional<double> fontSize, std::optional<double> lineHeightFactor);
    // A card's total height: image, 6, the title line (base size + 1) and, with a subtitle, a
    // line of the base style.
    static double layoutHeight(double aspectRatio, double width, std::optional<double> baseFontSize,
                               std::optional<double> baseLineHeight, double textScale, bool hasSubtitle);
    // 7 % of the width, within 14 and 24.
    static double genreLabelFontSize(double width);
    // The icon name standing for an item type: the person icon for "Person", none otherwise.
    static QString iconForType(const QString& type);
    // The widest decode the card asks for: 960 for landscape artwork, 640 otherwise.
    static int maxDecodeWidth(std::optional<double> sourceAspectRatio, double cardAspectRatio);
};

// What sits in the card's top-right corner.
enum class CardCornerIndicator { none, seerrStatus, watched, unplayedCount };

struct CardIndicatorInputs {
    WatchedIndicatorBehavior behavior = WatchedIndicatorBehavior::always;
    bool played = false;
    std::optional<QString> type;
    std::optional<std::int64_t> unplayedCount;
    std::optional<int> seerrStatus;
};

bool showsSeerrStatusIndicator(std::optional<int> status);
bool showsSeerrMediaTypeBadge(const std::optional<QString>& mediaType);
// The Seerr dot wins over the watched indicator; a played item shows the check, otherwise an
// unplayed count above 0 shows the count.
CardCornerIndicator cardCornerIndicator(const CardIndicatorInputs& in);

// The watched badge's check mark: 0.62 of the diameter within 12 and 24.
double watchedBadgeIconSize(double diameter);
// The count as the unplayed badge writes it: the number up to 99, "99+" beyond.
QString unplayedBadgeLabel(std::int64_t count);

} // namespace orvane
