#pragma once
// GlassQualityMonitor: the adaptive quality control of the glass renderer. It times the frames
// a window presents (on the injectable clock) and steps the quality level down while frames are
// slow and back up while they are fast; it also decides which tier the renderer can draw.
//
//   GlassQualityMonitor monitor(defaultClock(), GlassQuality::standard);
//   monitor.attach(window);                       // frameSwapped drives frameRendered()
//   GlassSettings::setTier(monitor.effectiveTier(requestedTier));
//   connect(&monitor, &GlassQualityMonitor::qualityChanged, ...);  // -> packageQuality
//
// Blur tiers need shader effects: a backend without them (the software renderer) draws the
// lowest tier, solid. When frames stay slow even at the minimal level, blur tiers drop to sheen
// until frames recover.
#include "glass_settings.h"

#include <orvane_core/clock.h>

#include <QObject>
#include <QPointer>
#include <QSGRendererInterface>

#include <chrono>
#include <optional>

class QQuickWindow;

namespace orvane {

class GlassQualityMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kWindow{2000};
    // A window with fewer frames says nothing (the interface was idle).
    static constexpr int kMinFrames = 10;
    static constexpr double kSlowFrameMs = 25.0; // below 40 frames per second
    static constexpr double kFastFrameMs = 18.0; // about 55 frames per second or more
    static constexpr int kSlowWindowsToStepDown = 2;
    static constexpr int kFastWindowsToStepUp = 5;

    explicit GlassQualityMonitor(Clock& clock, GlassQuality start = GlassQuality::standard,
                                 QObject* parent = nullptr);

    // Times the window's frames and reads whether its backend runs shader effects.
    void attach(QQuickWindow* window);
    void setShadersAvailable(bool available);
    bool shadersAvailable() const { return shadersAvailable_; }
    static bool backendSupportsShaders(QSGRendererInterface::GraphicsApi api);

    // One presented frame.
    void frameRendered();

    GlassQuality quality() const { return quality_; }
    // True while frames stay slow at the minimal level.
    bool overloaded() const { return overloaded_; }
    // The tier to draw for the requested one.
    GlassTier effectiveTier(GlassTier requested) const;

signals:
    void qualityChanged(orvane::GlassQuality quality);
    // The effective tier may have changed (shader support or overload changed).
    void tierCapChanged();

private:
    void evaluateWindow();
    void stepDown();
    void stepUp();

    Clock& clock_;
    ScopedTimer timer_;
    QPointer<QQuickWindow> window_;
    GlassQuality quality_;
    bool overloaded_ = false;
    bool shadersAvailable_ = true;
    int frames_ = 0;
    std::optional<Clock::TimePoint> firstFrame_;
    Clock::TimePoint lastFrame_{};
    int slowWindows_ = 0;
    int fastWindows_ = 0;
};

} // namespace orvane
