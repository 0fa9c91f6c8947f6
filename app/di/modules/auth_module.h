#pragma once
// The authentication module: the credential stores, the sign-in services of every server
// type and the server, user and session repositories, all built on first use.
namespace orvane {
class ServiceLocator;
void registerAuthModule(ServiceLocator& locator);
} // namespace orvane
