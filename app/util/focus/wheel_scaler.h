#pragma once
// WheelScaler: scales the scroll distance of mouse-wheel events by the desktop scroll
// sensitivity. Installed once on the application; trackpad gestures and touch scrolling pass
// unchanged, and so does everything while the multiplier is 1.
//
//   WheelScaler::install([] { return ScrollSensitivity::multiplier(); });
#include <QObject>

#include <functional>

class QWheelEvent;

namespace orvane {

class WheelScaler : public QObject {
public:
    using Multiplier = std::function<double()>;

    explicit WheelScaler(Multiplier multiplier, QObject* parent = nullptr);
    // Filters the application's events; the scaler lives as long as the application.
    static WheelScaler* install(Multiplier multiplier);

    // True for a wheel event that this scaler replaces (a mouse's, with a multiplier other than 1).
    bool scales(const QWheelEvent& event) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Multiplier multiplier_;
    bool resending_ = false;
};

} // namespace orvane
