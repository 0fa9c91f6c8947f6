#pragma once
// Window geometry: the window reopens where the user left it (size, place, maximised or full
// screen), always inside a display that still exists, and the shell keeps the stored frame up to
// date while the program runs and turns a close request into an orderly exit.
#include "window_manager.h"

#include <orvane_core/clock.h>

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>

namespace orvane {

class UserPreferences;

inline constexpr QSizeF kMinimumRestorableWindowSize{800.0, 500.0};
inline constexpr QSizeF kDefaultWindowSize{1280.0, 720.0};
inline constexpr QSizeF kMinimumWindowSize{800.0, 500.0};

// Fits `bounds` into the work area it overlaps most (the first one on ties, and when nothing
// overlaps): no larger than the area, moved inside it. No work areas: the bounds unchanged.
QRectF fitBoundsToWorkAreas(const QRectF& bounds, const std::vector<QRectF>& workAreas);

// What the restore does with the window.
struct WindowRestorePlan {
    std::optional<QRectF> bounds; // the fitted saved frame, none without saved bounds
    QSizeF size;
    bool center = false;
    bool maximize = false;
    bool fullScreen = false; // entered after the first frame
};

WindowRestorePlan planWindowRestore(const UserPreferences& prefs, const std::vector<QRectF>& workAreas);

// Applies the plan: size, minimum size, centring, position, maximise, show and focus; full
// screen is requested through `afterFirstFrame`, which runs its argument after the root's first
// frame.
void restoreWindowGeometry(const UserPreferences& prefs, WindowManager& window,
                           const std::function<void(std::function<void()>)>& afterFirstFrame);

// The running side: follows the window's events, saves the frame 500 ms after the last change,
// and handles the close request (save, hide, prepare for exit, destroy).
class WindowGeometryKeeper : public QObject {
    Q_OBJECT
public:
    WindowGeometryKeeper(UserPreferences& prefs, WindowManager& window, std::function<QCoro::Task<void>()> prepareForExit,
                         Clock& clock = defaultClock(), QObject* parent = nullptr);
    ~WindowGeometryKeeper() override;

    void onWindowEvent(const QString& name);
    QCoro::Task<void> saveWindowGeometry();
    QCoro::Task<void> handleWindowClose();
    bool windowMaximized() const { return maximized_; }

    // true for "maximize", false for "unmaximize", else the current flag.
    static bool maximizedAfterWindowEvent(const QString& name, bool current);

signals:
    void saved();
    void closed();

private:
    UserPreferences& prefs_;
    WindowManager& window_;
    std::function<QCoro::Task<void>()> prepareForExit_;
    Clock& clock_;
    bool maximized_ = false;
    ScopedTimer saveTimer_;
};

} // namespace orvane
