#include "app/di/modules/home_registrations.h"

#include "app/data/repositories/media_bar_repository.h"
#include "app/data/repositories/multi_server_repository.h"
#include "app/data/repositories/user_views_repository.h"
#include "app/data/services/home_row_cache_store.h"
#include "app/data/services/row_data_source.h"
#include "app/di/modules/user_scoped_singletons.h"
#include "app/preference/user_preferences.h"
#include "app/startup/platform_detection.h"
#include "app/ui/screens/home/home_screens.h"
#include "app/ui/screens/home/home_view_model.h"
#include "server_core/api/media_server_client.h"

namespace orvane {

std::vector<UserScopedSingleton> homeSingletons()
{
    std::vector<UserScopedSingleton> entries;
    entries.push_back(userScoped<HomeViewModel>(QStringLiteral("HomeViewModel"), [](ServiceLocator& l) {
        auto client = l.getShared<MediaServerClient>();
        HomeViewModelOptions options;
        options.tvLayout = PlatformDetection::isTV();
        // One cache entry per server and user.
        options.cacheKey = client->baseUrl() + QLatin1Char('|') + client->userId().value_or(QString());
        // No Seerr server is configured until the Seerr client is part of the app.
        options.seerrAvailable = [] { return false; };
        if (l.isRegistered<MultiServerRepository>())
            options.multiServer = l.getShared<MultiServerRepository>();
        UserPreferences* prefs = l.isRegistered<UserPreferences>() ? &l.get<UserPreferences>() : nullptr;
        auto cache = std::make_shared<HomeRowCacheStore>();
        return std::make_shared<HomeViewModel>(l.getShared<RowDataSource>(), l.getShared<UserViewsRepository>(),
                                               prefs, cache, defaultClock(), options);
    }));
    // The root scene's "/home" page asks for the signed-in user's view model.
    auto registerLazy = entries.back().registerLazy;
    entries.back().registerLazy = [registerLazy](ServiceLocator& locator) {
        registerLazy(locator);
        const HomeLayout kind = PlatformDetection::isTV()          ? HomeLayout::tv
                                : PlatformDetection::useMobileUi() ? HomeLayout::phone
                                                                   : HomeLayout::desktop;
        HomeLayoutSettings layout;
        layout.layout = kind;
        if (locator.isRegistered<UserPreferences>())
            layout = homeLayoutSettings(locator.get<UserPreferences>(), kind);
        HomeScreens::setProvider(
            [&locator]() -> std::shared_ptr<HomeViewModel> {
                return locator.isRegistered<HomeViewModel>() ? locator.getShared<HomeViewModel>() : nullptr;
            },
            layout);
        HomeScreens::setMediaBarProvider([&locator]() -> std::shared_ptr<MediaBarRepository> {
            return locator.isRegistered<MediaBarRepository>() ? locator.getShared<MediaBarRepository>() : nullptr;
        });
    };
    return entries;
}

} // namespace orvane
