#include "app/di/modules/pending_registrations.h"

#include "app/di/service_locator.h"

namespace orvane {

void registerOfflineStorageServices(ServiceLocator&) {}

QCoro::Task<void> warmOfflineCatalog(ServiceLocator&)
{
    co_return;
}

void registerConnectivityService(ServiceLocator&) {}

void registerServerModuleServices(ServiceLocator&) {}

void noteServerRefusedUser(ServiceLocator&) {}

std::shared_ptr<MediaServerClient> wrapActiveServerClient(ServiceLocator&, std::shared_ptr<MediaServerClient> raw)
{
    return raw;
}

void repointActiveServerDependants(ServiceLocator&, const std::shared_ptr<MediaServerClient>&, bool) {}

void registerPlaybackServices(ServiceLocator&) {}

void registerAppModuleServices(ServiceLocator&) {}

void resetUserDataSync(ServiceLocator&) {}

void registerDiagnosticsServices(ServiceLocator&) {}

} // namespace orvane
