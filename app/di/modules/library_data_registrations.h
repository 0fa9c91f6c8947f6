#pragma once
// The library data's user-scoped services, built over the active server's client on first use
// after sign-in: UserViewsRepository, LibraryScopeService, BlockedContentGate,
// ItemMutationRepository, RowDataSource, MultiServerRepository, SearchRepository and
// MediaBarRepository.
#include <vector>

namespace orvane {

class ServiceLocator;
struct UserScopedSingleton;

std::vector<UserScopedSingleton> libraryDataSingletons();
// The recent searches, one for the process over the raw preference store.
void registerRecentSearchesStore(ServiceLocator& locator);
// The row data's recommendation cache, emptied at every session switch.
void clearRecommendationCache(ServiceLocator& locator);

} // namespace orvane
