#pragma once
// The library data's user-scoped services, built over the active server's client on first use
// after sign-in: UserViewsRepository, LibraryScopeService, BlockedContentGate,
// ItemMutationRepository and RowDataSource.
#include <vector>

namespace orvane {

class ServiceLocator;
struct UserScopedSingleton;

std::vector<UserScopedSingleton> libraryDataSingletons();
// The row data's recommendation cache, emptied at every session switch.
void clearRecommendationCache(ServiceLocator& locator);

} // namespace orvane
