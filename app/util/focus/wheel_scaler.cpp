#include "wheel_scaler.h"

#include <QCoreApplication>
#include <QWheelEvent>

namespace orvane {

WheelScaler::WheelScaler(Multiplier multiplier, QObject* parent) : QObject(parent), multiplier_(std::move(multiplier)) {}

WheelScaler* WheelScaler::install(Multiplier multiplier)
{
    auto* scaler = new WheelScaler(std::move(multiplier), QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(scaler);
    return scaler;
}

bool WheelScaler::scales(const QWheelEvent& event) const
{
    const double m = multiplier_ ? multiplier_() : 1.0;
    if (m == 1.0 || m <= 0.0)
        return false;
    // A mouse wheel reports no scroll phases and no pixel deltas; a trackpad does.
    const bool mouse = event.pointingDevice() && event.pointingDevice()->type() == QInputDevice::DeviceType::Mouse;
    return mouse && event.phase() == Qt::NoScrollPhase && event.pixelDelta().isNull();
}

bool WheelScaler::eventFilter(QObject* watched, QEvent* event)
{
    if (resending_ || event->type() != QEvent::Wheel || !watched->isWindowType())
        return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (!scales(*wheel))
        return false;
    const double m = multiplier_();
    QWheelEvent scaled(wheel->position(), wheel->globalPosition(), wheel->pixelDelta(),
                       (QPointF(wheel->angleDelta()) * m).toPoint(), wheel->buttons(), wheel->modifiers(),
                       wheel->phase(), wheel->inverted(), wheel->source(), wheel->pointingDevice());
    scaled.setTimestamp(wheel->timestamp());
    resending_ = true;
    QCoreApplication::sendEvent(watched, &scaled);
    resending_ = false;
    return true;
}

} // namespace orvane
