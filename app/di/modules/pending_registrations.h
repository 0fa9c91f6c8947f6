#pragma once
// Registration points of services whose subsystems are not built yet. Each function is called
// by its module at the place its services take in the registration order, and registers
// nothing until the subsystem that owns those services fills it in. Nothing here pretends to
// register a service: a lookup of one of these types fails until then.
#include <QCoroTask>

#include <memory>

namespace orvane {

class ServiceLocator;
class MediaServerClient;

// Preference module: nothing pending.

// Offline storage (downloads and offline store): StoragePathService, OfflineDatabase,
// OfflineRepository, OfflineCatalog, PendingRatingStore; then warming the offline catalogue.
void registerOfflineStorageServices(ServiceLocator& locator);
QCoro::Task<void> warmOfflineCatalog(ServiceLocator& locator);

// Connectivity (live server session): ConnectivityService, created, initialised and registered.
void registerConnectivityService(ServiceLocator& locator);

// Server module rows 2 to 6: DownloadNotificationService, BackgroundDownloadCoordinator,
// SeerrNotificationService, PushMessagingService, ServerTranscodeCapabilities (each only if
// absent).
void registerServerModuleServices(ServiceLocator& locator);
// The 403 hook of Jellyfin clients: AccessScheduleService.noteRefused on the registered
// access-schedule service.
void noteServerRefusedUser(ServiceLocator& locator);
// The active-server switch's dependants: wraps the raw client for offline use (the raw client
// itself until the offline catalogue exists), and re-points the download service, the saved
// media presence, the transcode capabilities and the connectivity service.
std::shared_ptr<MediaServerClient> wrapActiveServerClient(ServiceLocator& locator,
                                                           std::shared_ptr<MediaServerClient> raw);
void repointActiveServerDependants(ServiceLocator& locator, const std::shared_ptr<MediaServerClient>& raw,
                                   bool background);

// Playback module after PipService: NimbraBackend/PlayerBackend, PlaybackManager with its
// hooks, PlaybackArbiter and the lazy playback services.
void registerPlaybackServices(ServiceLocator& locator);

// App module rows 1 to 23.
void registerAppModuleServices(ServiceLocator& locator);
// The user-data fan-out, dropped with the user-scoped singletons (at the end).
void resetUserDataSync(ServiceLocator& locator);

// Diagnostics (live server session): LogService, then CrashReportService.
void registerDiagnosticsServices(ServiceLocator& locator);

} // namespace orvane
