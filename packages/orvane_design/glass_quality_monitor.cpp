#include "glass_quality_monitor.h"

#include <QQuickWindow>

namespace orvane {

GlassQualityMonitor::GlassQualityMonitor(Clock& clock, GlassQuality start, QObject* parent)
    : QObject(parent), clock_(clock), quality_(start)
{
    timer_ = clock_.scheduleRepeating(kWindow, this, [this] { evaluateWindow(); });
}

bool GlassQualityMonitor::backendSupportsShaders(QSGRendererInterface::GraphicsApi api)
{
    switch (api) {
    case QSGRendererInterface::Software:
    case QSGRendererInterface::OpenVG:
    case QSGRendererInterface::Unknown:
        return false;
    default:
        return true;
    }
}

void GlassQualityMonitor::attach(QQuickWindow* window)
{
    if (window_)
        disconnect(window_, nullptr, this, nullptr);
    window_ = window;
    if (!window)
        return;
    // The renderer interface exists once the scene graph is initialised; before that the
    // requested graphics API tells the same.
    auto api = QQuickWindow::graphicsApi();
    if (auto* ri = window->rendererInterface())
        api = ri->graphicsApi();
    setShadersAvailable(backendSupportsShaders(api));
    connect(window, &QQuickWindow::frameSwapped, this, &GlassQualityMonitor::frameRendered);
}

void GlassQualityMonitor::setShadersAvailable(bool available)
{
    if (available == shadersAvailable_)
        return;
    shadersAvailable_ = available;
    emit tierCapChanged();
}

void GlassQualityMonitor::frameRendered()
{
    const auto now = clock_.now();
    if (!firstFrame_)
        firstFrame_ = now;
    lastFrame_ = now;
    ++frames_;
}

GlassTier GlassQualityMonitor::effectiveTier(GlassTier requested) const
{
    const bool blurs = requested == GlassTier::liquid || requested == GlassTier::frost;
    if (!blurs)
        return requested;
    if (!shadersAvailable_)
        return GlassTier::solid;
    if (overloaded_)
        return GlassTier::sheen;
    return requested;
}

void GlassQualityMonitor::evaluateWindow()
{
    const int frames = frames_;
    const auto first = firstFrame_;
    const auto last = lastFrame_;
    frames_ = 0;
    firstFrame_.reset();
    if (frames < kMinFrames || !first) {
        slowWindows_ = fastWindows_ = 0;
        return;
    }
    const double spanMs = std::chrono::duration<double, std::milli>(last - *first).count();
    const double meanMs = spanMs / (frames - 1);
    if (meanMs > kSlowFrameMs) {
        fastWindows_ = 0;
        if (++slowWindows_ >= kSlowWindowsToStepDown) {
            slowWindows_ = 0;
            stepDown();
        }
    } else if (meanMs < kFastFrameMs) {
        slowWindows_ = 0;
        if (++fastWindows_ >= kFastWindowsToStepUp) {
            fastWindows_ = 0;
            stepUp();
        }
    } else {
        slowWindows_ = fastWindows_ = 0;
    }
}

void GlassQualityMonitor::stepDown()
{
    switch (quality_) {
    case GlassQuality::premium: quality_ = GlassQuality::standard; break;
    case GlassQuality::standard: quality_ = GlassQuality::minimal; break;
    case GlassQuality::minimal:
        if (!overloaded_) {
            overloaded_ = true;
            emit tierCapChanged();
        }
        return;
    }
    emit qualityChanged(quality_);
}

void GlassQualityMonitor::stepUp()
{
    if (overloaded_) {
        overloaded_ = false;
        emit tierCapChanged();
        return;
    }
    switch (quality_) {
    case GlassQuality::minimal: quality_ = GlassQuality::standard; break;
    case GlassQuality::standard: quality_ = GlassQuality::premium; break;
    case GlassQuality::premium: return;
    }
    emit qualityChanged(quality_);
}

} // namespace orvane
