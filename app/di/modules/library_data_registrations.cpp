#include "app/di/modules/library_data_registrations.h"

#include "app/auth/repositories/session_repository.h"
#include "app/auth/store/authentication_store.h"
#include "app/auth/store/credential_store.h"
#include "app/data/repositories/item_mutation_repository.h"
#include "app/data/repositories/media_bar_repository.h"
#include "app/data/repositories/multi_server_repository.h"
#include "app/data/repositories/recent_searches_store.h"
#include "app/data/repositories/search_repository.h"
#include "app/data/repositories/user_views_repository.h"
#include "app/data/services/blocked_content_gate.h"
#include "app/data/services/library_scope_service.h"
#include "app/data/services/row_data_source.h"
#include "app/data/utils/blocked_ratings.h"
#include "app/di/modules/user_scoped_singletons.h"
#include "app/preference/user_preferences.h"
#include "jellyfin_preference/store/preference_store.h"
#include "orvane_net/server_url.h"
#include "app/ui/screens/home/home_view_model.h"
#include "server_core/api/media_server_client.h"
#include "server_core/client/media_server_client_factory.h"

#include <orvane_core/clock.h>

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

MultiServerSources multiServerSources(ServiceLocator& l)
{
    auto store = l.getShared<AuthenticationStore>();
    auto credentials = l.getShared<CredentialStore>();
    auto factory = l.getShared<MediaServerClientFactory>();
    auto sessions = l.getShared<SessionRepository>();
    MultiServerSources sources;
    sources.servers = [store] { return store->getServers(); };
    sources.users = [store](const QString& serverId) { return store->getUsers(serverId); };
    sources.credentialToken = [credentials](QString serverId) { return credentials->getToken(serverId); };
    sources.currentServerId = [sessions] { return sessions->currentServerId(); };
    sources.currentUserId = [sessions] { return sessions->currentUserId(); };
    sources.clientFor = [factory](const Server& server) {
        return factory->getClient(normalizeServerBaseUrl(server.address), server.id, server.serverType);
    };
    sources.preferences = [&l] { return preferencesIn(l); };
    sources.clientForServerOrActive = [factory](const QString& serverId) {
        return factory->clientForServerOrActive(serverId);
    };
    return sources;
}

} // namespace

void registerRecentSearchesStore(ServiceLocator& locator)
{
    locator.registerLazySingleton<RecentSearchesStore>(
        [&locator] { return std::make_shared<RecentSearchesStore>(locator.getShared<PreferenceStore>()); });
}
std::vector<UserScopedSingleton> libraryDataSingletons()
{
    std::vector<UserScopedSingleton> entries;
    entries.push_back(userScoped<MultiServerRepository>(QStringLiteral("MultiServerRepository"), [](ServiceLocator& l) {
        return std::make_shared<MultiServerRepository>(multiServerSources(l), defaultClock());
    }));
    entries.push_back(userScoped<SearchRepository>(QStringLiteral("SearchRepository"), [](ServiceLocator& l) {
        return std::make_shared<SearchRepository>(l.getShared<MediaServerClient>());
    }));
    entries.push_back(userScoped<MediaBarRepository>(QStringLiteral("MediaBarRepository"), [](ServiceLocator& l) {
        auto repository = std::make_shared<MediaBarRepository>(
            l.getShared<MediaServerClient>(),
            MediaBarRepository::userPreferenceReader([&l] { return preferencesIn(l); }), defaultClock());
        repository->setRegistrationCheck([&l](const MediaBarRepository* instance) {
            return l.isRegistered<MediaBarRepository>() && l.isBuilt<MediaBarRepository>() &&
                   l.tryGet<MediaBarRepository>().get() == instance;
        });
        repository->setLibraryScope([&l]() -> LibraryScopeService* {
            return l.isRegistered<LibraryScopeService>() ? &l.get<LibraryScopeService>() : nullptr;
        });
        return repository;
    }));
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
