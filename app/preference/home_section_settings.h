#pragma once
// HomeSectionSettings: the profile's list of home sections, decoded once per stored text, and
// the sections the home screen shows (enabled, in order, narrowed by kids mode).
#include "user_preferences.h"

namespace orvane {

class HomeSectionSettings {
public:
    explicit HomeSectionSettings(UserPreferences& prefs);

    std::shared_ptr<const std::vector<HomeSectionConfig>> homeSectionsConfig() const;
    QCoro::Task<void> setHomeSectionsConfig(const std::vector<HomeSectionConfig>& list);
    std::vector<HomeSectionConfig> activeHomeSectionConfigs() const;
    std::vector<HomeSectionType> activeHomeSections() const;

private:
    UserPreferences& prefs_;
    mutable QString cacheText_;
    mutable std::shared_ptr<const std::vector<HomeSectionConfig>> cache_;
};

} // namespace orvane
