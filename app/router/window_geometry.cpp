#include "window_geometry.h"

#include "app/preference/user_preferences.h"


#include <algorithm>

namespace orvane {

QRectF fitBoundsToWorkAreas(const QRectF& bounds, const std::vector<QRectF>& workAreas)
{
    if (workAreas.empty())
        return bounds;
    const QRectF* best = &workAreas.front();
    double bestOverlap = -1.0;
    for (const QRectF& area : workAreas) {
        const QRectF overlap = area.intersected(bounds);
        const double size = overlap.width() > 0 && overlap.height() > 0 ? overlap.width() * overlap.height() : 0.0;
        if (size > bestOverlap) {
            bestOverlap = size;
            best = &area;
        }
    }
    const QRectF& area = *best;
    const double width = std::min(bounds.width(), area.width());
    const double height = std::min(bounds.height(), area.height());
    const double left = std::clamp(bounds.left(), area.left(), std::max(area.left(), area.right() - width));
    const double top = std::clamp(bounds.top(), area.top(), std::max(area.top(), area.bottom() - height));
    return QRectF(left, top, width, height);
}

WindowRestorePlan planWindowRestore(const UserPreferences& prefs, const std::vector<QRectF>& workAreas)
{
    const double width = prefs.get(UserPreferences::windowWidth());
    const double height = prefs.get(UserPreferences::windowHeight());
    const double x = prefs.get(UserPreferences::windowX());
    const double y = prefs.get(UserPreferences::windowY());
    const bool fullScreen = prefs.get(UserPreferences::windowFullscreen());
    const bool maximized = prefs.get(UserPreferences::windowMaximized());

    WindowRestorePlan plan;
    plan.fullScreen = fullScreen;
    plan.maximize = maximized && !fullScreen;
    const bool saved = width >= kMinimumRestorableWindowSize.width() && height >= kMinimumRestorableWindowSize.height();
    if (saved)
        plan.bounds = fitBoundsToWorkAreas(QRectF(x, y, width, height), workAreas);
    plan.size = plan.bounds ? plan.bounds->size() : kDefaultWindowSize;
    plan.center = !saved && !plan.maximize;
    return plan;
}

void restoreWindowGeometry(const UserPreferences& prefs, WindowManager& window,
                           const std::function<void(std::function<void()>)>& afterFirstFrame)
{
    const WindowRestorePlan plan = planWindowRestore(prefs, window.workAreas());
    window.setMinimumSize(kMinimumWindowSize);
    window.setSize(plan.size);
    if (plan.center)
        window.center();
    if (plan.bounds)
        window.setPosition(plan.bounds->topLeft());
    if (plan.maximize)
        window.maximize();
    window.show();
    window.focus();
    if (plan.fullScreen && afterFirstFrame) {
        QPointer<WindowManager> guard(&window);
        afterFirstFrame([guard] {
            if (guard && !guard->isFullScreen())
                guard->setFullScreen(true);
        });
    }
}

WindowGeometryKeeper::WindowGeometryKeeper(UserPreferences& prefs, WindowManager& window,
                                           std::function<QCoro::Task<void>()> prepareForExit, Clock& clock,
                                           QObject* parent)
    : QObject(parent), prefs_(prefs), window_(window), prepareForExit_(std::move(prepareForExit)), clock_(clock)
{
    maximized_ = prefs_.get(UserPreferences::windowMaximized()) && !prefs_.get(UserPreferences::windowFullscreen());
    connect(&window_, &WindowManager::windowEvent, this, &WindowGeometryKeeper::onWindowEvent);
    connect(&window_, &WindowManager::closeRequested, this, [this] { [](WindowGeometryKeeper* self) -> QCoro::Task<void> {
        co_await self->handleWindowClose();
    }(this); });
    window_.setPreventClose(true);
}

WindowGeometryKeeper::~WindowGeometryKeeper() { saveTimer_.cancel(); }

bool WindowGeometryKeeper::maximizedAfterWindowEvent(const QString& name, bool current)
{
    if (name == QLatin1String("maximize"))
        return true;
    if (name == QLatin1String("unmaximize"))
        return false;
    return current;
}

void WindowGeometryKeeper::onWindowEvent(const QString& name)
{
    maximized_ = maximizedAfterWindowEvent(name, maximized_);
    static const QStringList saving{QStringLiteral("move"),     QStringLiteral("resize"),     QStringLiteral("moved"),
                                    QStringLiteral("resized"),  QStringLiteral("maximize"),   QStringLiteral("unmaximize"),
                                    QStringLiteral("enter-full-screen"), QStringLiteral("leave-full-screen")};
    if (!saving.contains(name))
        return;
    saveTimer_ = clock_.schedule(std::chrono::milliseconds(500), this, [this] {
        [](WindowGeometryKeeper* self) -> QCoro::Task<void> { co_await self->saveWindowGeometry(); }(this);
    });
}

QCoro::Task<void> WindowGeometryKeeper::saveWindowGeometry()
{
    try {
        const bool fullScreen = window_.isFullScreen();
        const bool maximized = maximized_;
        co_await prefs_.set(UserPreferences::windowFullscreen(), fullScreen);
        co_await prefs_.set(UserPreferences::windowMaximized(), maximized);
        if (!fullScreen && !maximized) {
            const QRectF frame = window_.frame();
            co_await prefs_.set(UserPreferences::windowWidth(), frame.width());
            co_await prefs_.set(UserPreferences::windowHeight(), frame.height());
            co_await prefs_.set(UserPreferences::windowX(), frame.x());
            co_await prefs_.set(UserPreferences::windowY(), frame.y());
        }
    } catch (...) {
        // A failed save keeps what was stored before.
    }
    emit saved();
}

QCoro::Task<void> WindowGeometryKeeper::handleWindowClose()
{
    saveTimer_.cancel();
    co_await saveWindowGeometry();
    window_.hide();
    if (prepareForExit_)
        co_await prepareForExit_();
    window_.destroy();
    emit closed();
}

} // namespace orvane
