#include "home_section_settings.h"

#include <algorithm>

namespace orvane {

HomeSectionSettings::HomeSectionSettings(UserPreferences& prefs) : prefs_(prefs) {}

std::shared_ptr<const std::vector<HomeSectionConfig>> HomeSectionSettings::homeSectionsConfig() const
{
    const QString text = prefs_.get(UserPreferences::homeSectionsJson());
    if (cache_ && text == cacheText_)
        return cache_;
    cache_ = std::make_shared<const std::vector<HomeSectionConfig>>(HomeSectionConfig::fromJsonString(text));
    cacheText_ = text;
    return cache_;
}

QCoro::Task<void> HomeSectionSettings::setHomeSectionsConfig(const std::vector<HomeSectionConfig>& list)
{
    return prefs_.set(UserPreferences::homeSectionsJson(), HomeSectionConfig::toJsonString(list));
}

std::vector<HomeSectionConfig> HomeSectionSettings::activeHomeSectionConfigs() const
{
    std::vector<HomeSectionConfig> out;
    for (const auto& c : *homeSectionsConfig()) {
        if (c.enabled && !(c.kind == HomeSectionKind::builtin && c.type == HomeSectionType::none))
            out.push_back(c);
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
    return prefs_.forKidsMode(std::move(out));
}

std::vector<HomeSectionType> HomeSectionSettings::activeHomeSections() const
{
    std::vector<HomeSectionType> out;
    for (const auto& c : activeHomeSectionConfigs()) {
        if (c.kind == HomeSectionKind::builtin && c.type != HomeSectionType::none)
            out.push_back(c.type);
    }
    return out;
}

} // namespace orvane
