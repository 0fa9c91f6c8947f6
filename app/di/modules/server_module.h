#pragma once
// The server module: the services that exist once per process and serve whichever server is
// active (first of all the server-client factory), and the active-server switch.
#include <QString>

#include <functional>
#include <memory>

namespace orvane {

class MediaServerClient;
class ServiceLocator;
struct DeviceInfo;
enum class ServerType;

// The raw client of a server kind: Jellyfin clients carry the refusal interceptor that runs
// `onRefused` when the server answers 403.
std::shared_ptr<MediaServerClient> createRawServerClient(const QString& baseUrl, ServerType type,
                                                         const DeviceInfo& device,
                                                         const std::function<void()>& onRefused);

void registerServerModule(ServiceLocator& locator);

// Makes `client` the active server client: registers it (wrapped for offline use) as the
// MediaServerClient, re-points the services that follow the active server, and publishes it in
// the state providers. A background switch does not notify the connectivity service.
void setActiveServerClient(ServiceLocator& locator, std::shared_ptr<MediaServerClient> client,
                           bool background = false);

// Removes the automatic-download service at sign-out (none exists on the desktop).
void clearAutoDownloadForSignOut(ServiceLocator& locator);

// What sign-out undoes of the switch: the automatic downloads, the active client published in
// the state providers and the client the stream resolver pair was built for. The registered
// MediaServerClient stays until the next switch replaces it.
void clearActiveServerForSignOut(ServiceLocator& locator);

} // namespace orvane
