#pragma once
// The headless entry points a host with a background scheduler can start without a screen:
// one automatic-download check within the time the host grants, and publishing the
// continue-watching and next-up items to the host's home screen. Each talks to its host over a
// named method channel and always ends by telling the host that it has finished
// ("backgroundComplete" with "ok", and "permanent" when no stored sign-in could be restored).
// The desktop host registers neither channel and never starts them.
#include "app/di/configure_dependencies.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace orvane {

class BinaryMessenger;
class MediaServerClient;
class ServiceLocator;

inline constexpr const char* kAutoDownloadChannel = "org.orvane.androidtv/auto_download";
inline constexpr const char* kWatchNextChannel = "org.orvane.androidtv/watch_next";

struct BackgroundRun {
    ServiceLocator* locator = nullptr;    // nullptr: the process-wide locator
    BinaryMessenger* messenger = nullptr; // nullptr: the process messenger
    DependencyOptions dependencies;
    std::function<void(const QString&)> console; // empty: standard error
    // Restores the stored sign-in without a screen (the playback subsystem's headless session
    // bootstrap). `orThrow`: fail with the reason instead of answering none. Allowed even when
    // automatic sign-in is off when `ignoreAutoLogin` is set.
    std::function<QCoro::Task<std::shared_ptr<MediaServerClient>>(ServiceLocator&, bool orThrow, bool ignoreAutoLogin)>
        restoreSession;
};

// The default session restore: the headless session bootstrap is not built yet, so there is
// never a stored sign-in to restore.
QCoro::Task<std::shared_ptr<MediaServerClient>> restoreHeadlessSession(ServiceLocator& locator, bool orThrow,
                                                                       bool ignoreAutoLogin);

QCoro::Task<void> autoDownloadBackgroundMain(BackgroundRun run);
// Yields true when the check ended without error (nothing to do counts as success).
QCoro::Task<bool> runAutoDownloadBackgroundRefresh(ServiceLocator& locator, std::chrono::milliseconds budget);
QCoro::Task<void> watchNextBackgroundMain(BackgroundRun run);

} // namespace orvane
