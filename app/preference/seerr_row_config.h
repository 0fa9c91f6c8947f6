#pragma once
// One discovery row of the Seerr screens and its JSON form {"type","enabled","order"}; a row
// list is stored as a JSON array and read back without ever failing.
#include "home_section_config.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace orvane {

enum class SeerrRowType {
    shortcuts, recentRequests, yourWatchlist, recentlyAdded, trending, popularMovies, movieGenres, upcomingMovies,
    studios, popularSeries, seriesGenres, upcomingSeries, networks,
};

QString serializedName(SeerrRowType type);
// No match gives `trending`.
SeerrRowType seerrRowTypeFromSerialized(const QString& name);
// The Seerr home-section type of a row type, and back (nothing for other section types).
HomeSectionType homeSectionTypeFor(SeerrRowType type);
std::optional<SeerrRowType> seerrRowTypeFor(HomeSectionType type);

struct SeerrRowConfig {
    SeerrRowType type = SeerrRowType::trending;
    bool enabled = true;
    std::int64_t order = 0;

    static std::vector<SeerrRowConfig> defaults();
    // Throws std::invalid_argument when a field has the wrong JSON type.
    static SeerrRowConfig fromJson(const nlohmann::ordered_json& object);
    nlohmann::ordered_json toJson() const;
    // Never throws: malformed text gives the defaults; missing default rows are appended.
    static std::vector<SeerrRowConfig> fromJsonString(const QString& text);
    static QString toJsonString(const std::vector<SeerrRowConfig>& rows);
    SeerrRowConfig copyWith(std::optional<bool> enabled = {}, std::optional<std::int64_t> order = {}) const;

    bool operator==(const SeerrRowConfig&) const = default;
};

} // namespace orvane
