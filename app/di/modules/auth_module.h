#pragma once
// The authentication module: the credential stores, the sign-in services of every server
// type and the server, user and session repositories, all built on first use.
#include <QCoroTask>

namespace orvane {
class ServiceLocator;
void registerAuthModule(ServiceLocator& locator);
// Loads the stored servers and users (before any screen runs).
QCoro::Task<void> initAuthenticationStore(ServiceLocator& locator);
// Installs the stored client certificates for the HTTP clients; the background transfers have
// no native side on the desktop, so nothing is handed on.
QCoro::Task<void> installStoredClientCertificates(ServiceLocator& locator, bool handToBackgroundTransfers);
} // namespace orvane
