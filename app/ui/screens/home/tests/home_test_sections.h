#pragma once
// The home sections the tests and the benchmark configure, and look-ups over loaded rows.
#include "app/data/models/home_row.h"
#include "app/preference/home_section_config.h"

#include <QString>

#include <initializer_list>
#include <optional>
#include <vector>

namespace orvane::testing {

// Built-in sections of these types, enabled, in this order.
inline std::vector<HomeSectionConfig> homeSections(std::initializer_list<HomeSectionType> types)
{
    std::vector<HomeSectionConfig> out;
    int order = 0;
    for (auto type : types)
        out.push_back(HomeSectionConfig::builtinSection(type, true, order++));
    return out;
}

// Continue watching, next up, continue listening and the latest items of each library.
inline std::vector<HomeSectionConfig> standardHomeSections()
{
    return homeSections({HomeSectionType::resume, HomeSectionType::nextUp, HomeSectionType::resumeAudio,
                         HomeSectionType::latestMedia});
}

inline std::vector<QString> rowIds(const std::vector<HomeRow>& rows)
{
    std::vector<QString> out;
    for (const auto& row : rows)
        out.push_back(row.id);
    return out;
}

inline std::optional<HomeRow> rowNamed(const std::vector<HomeRow>& rows, const QString& id)
{
    for (const auto& row : rows)
        if (row.id == id)
            return row;
    return std::nullopt;
}

} // namespace orvane::testing
