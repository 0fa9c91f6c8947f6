#pragma once
// The facts of an item in one line (episode lead, year, rating, runtime, resolution, genres),
// the rating-source name rules, and the sizes of the home info area and of modern-card
// metadata. Items come as a map of the item record's fields under the server's names ("Type",
// "Name", "ParentIndexNumber", "IndexNumber", "ProductionYear", "OfficialRating",
// "RunTimeTicks", "Genres"), plus "ResolutionLabel", the record's video resolution label.
#include "app/ui/components/media_card_geometry.h"

#include <QString>
#include <QVariantMap>

#include <vector>

namespace orvane {

struct InfoRowPart {
    enum class Kind { lead, text, pill };
    Kind kind = Kind::text;
    QString text;
    bool operator==(const InfoRowPart&) const = default;
};

struct SimpleInfoRow {
    static constexpr const char* kSeparator = " • ";
    // "S2:E5 - Pilot"; parts that are missing are left out.
    static QString episodeLead(const QVariantMap& item);
    // The parts in order: from the pre-formatted text when it is not empty, else from the item.
    static std::vector<InfoRowPart> parts(const QVariantMap& item, const QString& preformatted = {});
    // "45m", "1h 35m"; none below one whole minute.
    static std::optional<QString> runtimeText(qint64 runTimeTicks);
};

// The audience score's older name selects the current one.
QString normalizeRatingSource(const QString& source);
// An episode's TMDB rating follows the TMDB setting and position.
QString ratingSelectionSource(const QString& source);

double smoothstep(double edge0, double edge1, double x);
// Opacity of a modern card's details at an expansion progress (0 collapsed, 1 expanded).
double modernDetailsOpacity(double progress);
// Height reserved for the metadata of modern-style cards.
double modernMetadataBudget(KitLayout layout, bool hideHomeMediaDescription, bool additionalRatings);
// Height of the info area above the home rows.
double infoAreaHeight(KitLayout layout, double desktopScale);

} // namespace orvane
