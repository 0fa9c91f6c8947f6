#pragma once
// The user-scoped singletons: the repositories and view models that hold one signed-in user's
// data on one server. They are registered lazily, built on their first lookup over the client
// active then, and dropped and registered afresh at every session switch
// (resetUserScopedSingletons), so that each is rebuilt over the new client. Anything still
// holding a dropped instance keeps it.
#include "app/di/service_locator.h"

#include <QString>

#include <functional>
#include <vector>

namespace orvane {

// One user-scoped registration: its type name (as the registration order and the reset order
// name it) and how to register and drop it.
struct UserScopedSingleton {
    QString name;
    std::function<void(ServiceLocator&)> registerLazy;
    std::function<bool(ServiceLocator&)> unregister; // runs the dispose action on a built instance
};

template <typename T>
UserScopedSingleton userScoped(QString name, std::function<std::shared_ptr<T>(ServiceLocator&)> factory,
                               std::function<void(T&)> dispose = {})
{
    UserScopedSingleton entry;
    entry.name = std::move(name);
    entry.registerLazy = [factory, dispose](ServiceLocator& locator) {
        locator.registerLazySingleton<T>([factory, &locator] { return factory(locator); }, dispose);
    };
    entry.unregister = [](ServiceLocator& locator) { return locator.unregister<T>(); };
    return entry;
}

template <typename T>
UserScopedSingleton userScopedAsync(QString name,
                                    std::function<QCoro::Task<std::shared_ptr<T>>(ServiceLocator&)> factory,
                                    std::function<void(T&)> dispose = {})
{
    UserScopedSingleton entry;
    entry.name = std::move(name);
    entry.registerLazy = [factory, dispose](ServiceLocator& locator) {
        locator.registerSingletonAsync<T>([factory, &locator] { return factory(locator); }, dispose);
    };
    entry.unregister = [](ServiceLocator& locator) { return locator.unregister<T>(); };
    return entry;
}

// The eighteen names in registration order, and in the order the reset drops them.
const std::vector<QString>& userScopedRegistrationOrder();
const std::vector<QString>& userScopedResetOrder();

// The user-scoped singletons that exist in this build, in registration order. Each owning
// subsystem adds its entries here when it is built (the library data's are).
std::vector<UserScopedSingleton> userScopedSingletons();

// Registers `entries` in the registration order above (entries with other names last).
void registerUserScopedSingletons(ServiceLocator& locator, const std::vector<UserScopedSingleton>& entries);
void registerUserScopedSingletons(ServiceLocator& locator);

struct UserScopedResetHooks {
    std::function<void(ServiceLocator&)> afterRowDataSource; // the recommendation cache
    std::function<void(ServiceLocator&)> afterDrop;          // the user-data fan-out
};

// Drops every registered user-scoped singleton in the reset order (disposing only built
// instances), runs the hooks, then registers fresh factories.
void resetUserScopedSingletons(ServiceLocator& locator, const std::vector<UserScopedSingleton>& entries,
                               const UserScopedResetHooks& hooks);
void resetUserScopedSingletons(ServiceLocator& locator);

} // namespace orvane
