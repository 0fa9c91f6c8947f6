#include "app/di/modules/library_data_registrations.h"

#include "app/data/repositories/item_mutation_repository.h"
#include "app/data/repositories/user_views_repository.h"
#include "app/data/services/blocked_content_gate.h"
#include "app/data/services/library_scope_service.h"
#include "app/data/services/row_data_source.h"
#include "app/data/utils/blocked_ratings.h"
#include "app/di/modules/user_scoped_singletons.h"
#include "app/preference/user_preferences.h"
#include "app/ui/screens/home/home_view_model.h"
#include "server_core/api/media_server_client.h"

namespace orvane {
namespace {

UserPreferences* preferencesIn(ServiceLocator& locator)
{
    return locator.isRegistered<UserPreferences>() ? &locator.get<UserPreferences>() : nullptr;
}

// The block list follows the signed-in user's preferences.
void followBlockedRatings(ServiceLocator& locator)
{
    setBlockedRatingsSource([&locator]() -> QString {
        UserPreferences* prefs = preferencesIn(locator);
        return prefs ? prefs->get(UserPreferences::blockedParentalRatings()) : QString();
    });
}

} // namespace

std::vector<UserScopedSingleton> libraryDataSingletons()
{
    std::vector<UserScopedSingleton> entries;
    entries.push_back(userScoped<UserViewsRepository>(QStringLiteral("UserViewsRepository"), [](ServiceLocator& l) {
        return std::make_shared<UserViewsRepository>(l.getShared<MediaServerClient>());
    }));
    entries.push_back(userScoped<LibraryScopeService>(QStringLiteral("LibraryScopeService"), [](ServiceLocator& l) {
        return std::make_shared<LibraryScopeService>(l.getShared<MediaServerClient>(),
                                                     l.getShared<UserViewsRepository>());
    }));
    entries.push_back(userScoped<BlockedContentGate>(QStringLiteral("BlockedContentGate"), [](ServiceLocator& l) {
        followBlockedRatings(l);
        RememberedSeriesStore remembered;
        if (UserPreferences* prefs = preferencesIn(l))
            remembered = RememberedSeriesStore::fromPreferences(*prefs);
        return std::make_shared<BlockedContentGate>(l.getShared<MediaServerClient>(), remembered);
    }));
    entries.push_back(userScoped<ItemMutationRepository>(QStringLiteral("ItemMutationRepository"), [](ServiceLocator& l) {
        ItemMutationHooks hooks;
        if (UserPreferences* prefs = preferencesIn(l))
            hooks.clearStreamChoices = ItemMutationHooks::streamChoicesOf(*prefs);
        // Shown rows take over the change (home, once it exists).
        hooks.publishUserData = [&l](const QString& itemId, const Json& change) {
            if (l.isBuilt<HomeViewModel>())
                l.get<HomeViewModel>().applyUserDataChange(itemId, change);
        };
        return std::make_shared<ItemMutationRepository>(l.getShared<MediaServerClient>(), hooks);
    }));
    entries.push_back(userScoped<RowDataSource>(QStringLiteral("RowDataSource"), [](ServiceLocator& l) {
        followBlockedRatings(l);
        RowDataSourceContext context;
        context.preferences = [&l] { return preferencesIn(l); };
        context.libraryScope = [&l]() -> LibraryScopeService* {
            return l.isRegistered<LibraryScopeService>() ? &l.get<LibraryScopeService>() : nullptr;
        };
        context.userViews = [&l]() -> UserViewsRepository* {
            return l.isRegistered<UserViewsRepository>() ? &l.get<UserViewsRepository>() : nullptr;
        };
        return std::make_shared<RowDataSource>(l.getShared<MediaServerClient>(), context);
    }));
    return entries;
}

void clearRecommendationCache(ServiceLocator&)
{
    RowDataSource::clearRecommendationCache();
}

} // namespace orvane
