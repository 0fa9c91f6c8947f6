#pragma once
// The application's lifecycle states and the four observers start-up adds, in this order:
// flushing pending preference writes before the application may be suspended or ended,
// keeping the image disk cache within its budget, refreshing device capabilities on return (at
// most every 30 s), and waking the automatic downloads on return (none exist on the desktop).
#include <orvane_core/clock.h>

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QGuiApplication;

namespace orvane {

class ServiceLocator;
class UserPreferences;

enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

class LifecycleObserver {
public:
    virtual ~LifecycleObserver() = default;
    virtual void didChangeAppLifecycleState(AppLifecycleState state) = 0;
};

// The image disk cache's operations the sweep uses.
struct ImageCacheMaintenance {
    std::function<void(std::int64_t budgetBytes, bool throttle)> enforceImageCacheBudget;
    std::function<void(bool throttle)> enforceGameArtworkCacheBudget;
    std::function<void()> flushImageCacheIndex;
    // The component kit's disk cache and game artwork folders under `cacheRoot` (the private
    // cache root when empty).
    static ImageCacheMaintenance diskCache(const QString& cacheRoot = {});
};

// Starts both budget enforcements with "image_cache_limit_mb" mebibytes; waits for neither.
void sweepImageCache(const UserPreferences& preferences, const ImageCacheMaintenance& cache, bool throttle = false);

class PreferenceWriteFlushObserver : public LifecycleObserver {
public:
    explicit PreferenceWriteFlushObserver(UserPreferences& preferences) : preferences_(preferences) {}
    void didChangeAppLifecycleState(AppLifecycleState state) override;
    QCoro::Task<void> flushPendingWrites();
    bool flushing() const { return flushing_; }

private:
    UserPreferences& preferences_;
    bool flushing_ = false;
};

class ImageCacheSweepObserver : public LifecycleObserver {
public:
    ImageCacheSweepObserver(UserPreferences& preferences, ImageCacheMaintenance cache)
        : preferences_(preferences), cache_(std::move(cache)) {}
    void didChangeAppLifecycleState(AppLifecycleState state) override;

private:
    UserPreferences& preferences_;
    ImageCacheMaintenance cache_;
};

class CapabilityRefreshObserver : public LifecycleObserver {
public:
    static constexpr std::chrono::seconds kMinInterval{30};
    // `refresh` is the capability refresh (no work on this platform).
    explicit CapabilityRefreshObserver(Clock& clock, std::function<void()> refresh = {})
        : clock_(clock), refresh_(std::move(refresh)) {}
    void didChangeAppLifecycleState(AppLifecycleState state) override;

private:
    Clock& clock_;
    std::function<void()> refresh_;
    std::optional<Clock::TimePoint> last_;
};

class AutoDownloadResumeObserver : public LifecycleObserver {
public:
    explicit AutoDownloadResumeObserver(ServiceLocator& locator) : locator_(locator) {}
    void didChangeAppLifecycleState(AppLifecycleState state) override;

private:
    ServiceLocator& locator_;
};

// The observers in registration order, notified in that order. Follows the application's state
// (active: resumed, inactive, hidden, suspended: paused) and its end (detached).
class AppLifecycle : public QObject {
    Q_OBJECT
public:
    explicit AppLifecycle(QObject* parent = nullptr) : QObject(parent) {}
    void addObserver(std::unique_ptr<LifecycleObserver> observer);
    void notify(AppLifecycleState state);
    void follow(QGuiApplication& application);

private:
    std::vector<std::unique_ptr<LifecycleObserver>> observers_;
};

} // namespace orvane
