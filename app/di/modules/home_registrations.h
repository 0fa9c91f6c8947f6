#pragma once
// The home screen's user-scoped service: HomeViewModel over the active server's row data, the
// user's preferences and the home row cache.
#include <vector>

namespace orvane {

struct UserScopedSingleton;

std::vector<UserScopedSingleton> homeSingletons();

} // namespace orvane
