#include "seerr_row_config.h"

#include <stdexcept>

namespace orvane {
namespace {
using json = nlohmann::ordered_json;

const char* const kNames[] = {"shortcuts", "recent_requests", "watchlist", "recently_added", "trending",
                              "popular_movies", "movie_genres", "upcoming_movies", "studios", "popular_series",
                              "series_genres", "upcoming_series", "networks"};
const HomeSectionType kHomeTypes[] = {
    HomeSectionType::seerrShortcuts, HomeSectionType::seerrRecentRequests, HomeSectionType::seerrWatchlist,
    HomeSectionType::seerrRecentlyAdded, HomeSectionType::seerrTrending, HomeSectionType::seerrPopularMovies,
    HomeSectionType::seerrMovieGenres, HomeSectionType::seerrUpcomingMovies, HomeSectionType::seerrStudios,
    HomeSectionType::seerrPopularSeries, HomeSectionType::seerrSeriesGenres, HomeSectionType::seerrUpcomingSeries,
    HomeSectionType::seerrNetworks};
constexpr int kCount = 13;
} // namespace

QString serializedName(SeerrRowType type) { return QString::fromLatin1(kNames[static_cast<int>(type)]); }

SeerrRowType seerrRowTypeFromSerialized(const QString& name)
{
    for (int i = 0; i < kCount; ++i) {
        if (name == QLatin1String(kNames[i]))
            return static_cast<SeerrRowType>(i);
    }
    return SeerrRowType::trending;
}

HomeSectionType homeSectionTypeFor(SeerrRowType type) { return kHomeTypes[static_cast<int>(type)]; }

std::optional<SeerrRowType> seerrRowTypeFor(HomeSectionType type)
{
    for (int i = 0; i < kCount; ++i) {
        if (kHomeTypes[i] == type)
            return static_cast<SeerrRowType>(i);
    }
    return std::nullopt;
}

std::vector<SeerrRowConfig> SeerrRowConfig::defaults()
{
    std::vector<SeerrRowConfig> out;
    for (int i = 0; i < kCount; ++i)
        out.push_back(SeerrRowConfig{static_cast<SeerrRowType>(i), true, i});
    return out;
}

// A null is a value of the wrong type, not an absent field.
SeerrRowConfig SeerrRowConfig::fromJson(const json& object)
{
    SeerrRowConfig row;
    QString typeName = QStringLiteral("trending");
    if (auto it = object.find("type"); it != object.end()) {
        if (!it->is_string())
            throw std::invalid_argument("Seerr row \"type\" has the wrong type");
        typeName = QString::fromStdString(it->get<std::string>());
    }
    row.type = seerrRowTypeFromSerialized(typeName);
    if (auto it = object.find("enabled"); it != object.end()) {
        if (!it->is_boolean())
            throw std::invalid_argument("Seerr row \"enabled\" has the wrong type");
        row.enabled = it->get<bool>();
    }
    if (auto it = object.find("order"); it != object.end()) {
        if (!it->is_number_integer())
            throw std::invalid_argument("Seerr row \"order\" has the wrong type");
        row.order = it->get<std::int64_t>();
    }
    return row;
}

json SeerrRowConfig::toJson() const
{
    json out = json::object();
    out["type"] = serializedName(type).toStdString();
    out["enabled"] = enabled;
    out["order"] = order;
    return out;
}

std::vector<SeerrRowConfig> SeerrRowConfig::fromJsonString(const QString& text)
{
    if (text.isEmpty())
        return defaults();
    try {
        const json root = json::parse(text.toStdString());
        if (!root.is_array())
            return defaults();
        std::vector<SeerrRowConfig> rows;
        for (const json& element : root) {
            if (!element.is_object())
                return defaults();
            rows.push_back(fromJson(element));
        }
        std::int64_t next = 0;
        for (std::size_t i = 0; i < rows.size(); ++i)
            next = i == 0 ? rows[i].order + 1 : std::max(next, rows[i].order + 1);
        for (const auto& d : defaults()) {
            const bool present = std::any_of(rows.begin(), rows.end(), [&](const auto& r) { return r.type == d.type; });
            if (!present)
                rows.push_back(SeerrRowConfig{d.type, true, next++});
        }
        return rows;
    } catch (const std::exception&) {
        return defaults();
    }
}

QString SeerrRowConfig::toJsonString(const std::vector<SeerrRowConfig>& rows)
{
    json array = json::array();
    for (const auto& r : rows)
        array.push_back(r.toJson());
    return QString::fromStdString(array.dump());
}

SeerrRowConfig SeerrRowConfig::copyWith(std::optional<bool> newEnabled, std::optional<std::int64_t> newOrder) const
{
    SeerrRowConfig r = *this;
    if (newEnabled)
        r.enabled = *newEnabled;
    if (newOrder)
        r.order = *newOrder;
    return r;
}

} // namespace orvane
