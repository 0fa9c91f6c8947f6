#include "app/startup/lifecycle_observers.h"

#include "app/di/service_locator.h"
#include "app/preference/user_preferences.h"
#include "app/ui/components/image_cache_budget.h"
#include "app/ui/components/image_cache_index.h"

#include <QGuiApplication>

namespace orvane {

ImageCacheMaintenance ImageCacheMaintenance::diskCache(const QString& cacheRoot)
{
    auto root = [cacheRoot] { return cacheRoot.isEmpty() ? orvaneCacheRoot() : cacheRoot; };
    return ImageCacheMaintenance{
        [root](std::int64_t budget, bool throttle) { CacheSweeps::enforceImageCacheBudget(root(), budget, throttle); },
        [root](bool throttle) { CacheSweeps::enforceGameArtworkCacheBudget(root(), throttle); },
        [] { orvane::flushImageCacheIndex(); }};
}

void sweepImageCache(const UserPreferences& preferences, const ImageCacheMaintenance& cache, bool throttle)
{
    const std::int64_t budget = preferences.get(UserPreferences::imageCacheLimitMb()) * 1048576;
    if (cache.enforceImageCacheBudget)
        cache.enforceImageCacheBudget(budget, throttle);
    if (cache.enforceGameArtworkCacheBudget)
        cache.enforceGameArtworkCacheBudget(throttle);
}

void PreferenceWriteFlushObserver::didChangeAppLifecycleState(AppLifecycleState state)
{
    if (state == AppLifecycleState::paused || state == AppLifecycleState::detached)
        flushPendingWrites();
}

QCoro::Task<void> PreferenceWriteFlushObserver::flushPendingWrites()
{
    if (flushing_)
        co_return;
    flushing_ = true;
    try {
        co_await preferences_.flushPendingWrites();
    } catch (...) {
    }
    flushing_ = false;
}

void ImageCacheSweepObserver::didChangeAppLifecycleState(AppLifecycleState state)
{
    if (state == AppLifecycleState::resumed)
        sweepImageCache(preferences_, cache_, true);
    else if ((state == AppLifecycleState::paused || state == AppLifecycleState::detached) && cache_.flushImageCacheIndex)
        cache_.flushImageCacheIndex();
}

void CapabilityRefreshObserver::didChangeAppLifecycleState(AppLifecycleState state)
{
    if (state != AppLifecycleState::resumed)
        return;
    const Clock::TimePoint now = clock_.now();
    if (last_ && now - *last_ < kMinInterval)
        return;
    last_ = now;
    if (refresh_)
        refresh_();
}

void AutoDownloadResumeObserver::didChangeAppLifecycleState(AppLifecycleState)
{
    // The automatic-download service is not registered on the desktop; when a build registers
    // one, its onAppResumed is called here on `resumed`.
    (void)locator_;
}

void AppLifecycle::addObserver(std::unique_ptr<LifecycleObserver> observer)
{
    observers_.push_back(std::move(observer));
}

void AppLifecycle::notify(AppLifecycleState state)
{
    for (const auto& observer : observers_)
        observer->didChangeAppLifecycleState(state);
}

void AppLifecycle::follow(QGuiApplication& application)
{
    connect(&application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        switch (state) {
        case Qt::ApplicationActive: notify(AppLifecycleState::resumed); break;
        case Qt::ApplicationInactive: notify(AppLifecycleState::inactive); break;
        case Qt::ApplicationHidden: notify(AppLifecycleState::hidden); break;
        case Qt::ApplicationSuspended: notify(AppLifecycleState::paused); break;
        }
    });
    connect(&application, &QCoreApplication::aboutToQuit, this, [this] { notify(AppLifecycleState::detached); });
}

} // namespace orvane
