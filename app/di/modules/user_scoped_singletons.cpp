#include "app/di/modules/user_scoped_singletons.h"

#include "app/di/modules/home_registrations.h"
#include "app/di/modules/library_data_registrations.h"
#include "app/di/modules/pending_registrations.h"

#include <algorithm>

namespace orvane {
namespace {

std::vector<QString> names(std::initializer_list<const char*> list)
{
    std::vector<QString> out;
    for (const char* name : list)
        out.push_back(QString::fromLatin1(name));
    return out;
}

std::size_t rankIn(const std::vector<QString>& order, const QString& name)
{
    const auto it = std::find(order.begin(), order.end(), name);
    return static_cast<std::size_t>(it - order.begin());
}

std::vector<const UserScopedSingleton*> sortedBy(const std::vector<UserScopedSingleton>& entries,
                                                 const std::vector<QString>& order)
{
    std::vector<const UserScopedSingleton*> sorted;
    for (const auto& entry : entries)
        sorted.push_back(&entry);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const auto* a, const auto* b) { return rankIn(order, a->name) < rankIn(order, b->name); });
    return sorted;
}

} // namespace

const std::vector<QString>& userScopedRegistrationOrder()
{
    static const std::vector<QString> order = names(
        {"MultiServerRepository", "UserViewsRepository", "LibraryScopeService", "BlockedContentGate",
         "GameLibraryRegistry", "SearchRepository", "ItemMutationRepository", "RowDataSource",
         "UpcomingEpisodeService", "MdbListRepository", "TmdbRepository", "AnimeMarkerRepository",
         "MediaBarRepository", "MediaBarViewModel", "HomeViewModel", "ThemeMusicService", "SeerrRepository",
         "SeerrDiscoverViewModel"});
    return order;
}

const std::vector<QString>& userScopedResetOrder()
{
    static const std::vector<QString> order = names(
        {"SeerrDiscoverViewModel", "SeerrRepository", "HomeViewModel", "MediaBarViewModel", "MultiServerRepository",
         "ThemeMusicService", "MediaBarRepository", "TmdbRepository", "MdbListRepository", "AnimeMarkerRepository",
         "RowDataSource", "ItemMutationRepository", "SearchRepository", "UserViewsRepository",
         "LibraryScopeService", "BlockedContentGate", "GameLibraryRegistry", "UpcomingEpisodeService"});
    return order;
}

std::vector<UserScopedSingleton> userScopedSingletons()
{
    // The external services, media bar and Seerr subsystems add theirs when built.
    std::vector<UserScopedSingleton> entries = libraryDataSingletons();
    for (auto& entry : homeSingletons())
        entries.push_back(std::move(entry));
    return entries;
}

void registerUserScopedSingletons(ServiceLocator& locator, const std::vector<UserScopedSingleton>& entries)
{
    for (const auto* entry : sortedBy(entries, userScopedRegistrationOrder()))
        entry->registerLazy(locator);
}

void registerUserScopedSingletons(ServiceLocator& locator)
{
    registerUserScopedSingletons(locator, userScopedSingletons());
}

void resetUserScopedSingletons(ServiceLocator& locator, const std::vector<UserScopedSingleton>& entries,
                               const UserScopedResetHooks& hooks)
{
    const auto& order = userScopedResetOrder();
    const std::vector<const UserScopedSingleton*> ordered = sortedBy(entries, order);
    const std::size_t cacheRank = rankIn(order, QStringLiteral("RowDataSource"));
    bool cacheCleared = false;
    auto clearCache = [&] {
        if (!cacheCleared && hooks.afterRowDataSource)
            hooks.afterRowDataSource(locator);
        cacheCleared = true;
    };
    for (const auto* entry : ordered) {
        if (rankIn(order, entry->name) > cacheRank)
            clearCache();
        entry->unregister(locator);
    }
    clearCache();
    if (hooks.afterDrop)
        hooks.afterDrop(locator);
    registerUserScopedSingletons(locator, entries);
}

void resetUserScopedSingletons(ServiceLocator& locator)
{
    resetUserScopedSingletons(locator, userScopedSingletons(),
                              UserScopedResetHooks{&clearRecommendationCache, &resetUserDataSync});
}

} // namespace orvane
