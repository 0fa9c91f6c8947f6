#pragma once
// The app module: the application-wide services the screens use, the state providers, and
// then the user-scoped singletons.
namespace orvane {
class ServiceLocator;
void registerAppModule(ServiceLocator& locator);
} // namespace orvane
