#pragma once
// The home sections the screen tests and the benchmark show: continue watching, next up,
// continue listening and the latest items of each library.
#include "app/preference/home_section_config.h"

#include <vector>

namespace orvane::testing {

inline std::vector<HomeSectionConfig> standardHomeSections()
{
    std::vector<HomeSectionConfig> out;
    int order = 0;
    for (auto type : {HomeSectionType::resume, HomeSectionType::nextUp, HomeSectionType::resumeAudio,
                      HomeSectionType::latestMedia})
        out.push_back(HomeSectionConfig::builtinSection(type, true, order++));
    return out;
}

} // namespace orvane::testing
