#pragma once
// Two filters in front of the controller navigation.
//
// GamepadDuplicateGuard: some controllers also deliver their D-pad as keyboard arrows. The guard
// watches real (not synthetic) key-downs and repeats; a controller arrow that follows a real key
// of the same meaning within 50 ms is dropped, so the keyboard's copy wins.
//
// GamepadAxisGate: an axis produces navigation only after it has once been seen at rest, so a
// stick already deflected when the controller connects (or one that rests off centre) does
// nothing until it has been centred.
#include <orvane_core/clock.h>

#include <QObject>
#include <QString>

#include <map>
#include <set>
#include <utility>

namespace orvane {

class GamepadDuplicateGuard : public QObject {
public:
    static constexpr std::chrono::microseconds kWindow{50000};

    explicit GamepadDuplicateGuard(Clock& clock, QObject* parent = nullptr);
    ~GamepadDuplicateGuard() override;

    void start();
    void stop();
    bool shouldDrop(int logicalKey) const;
    // What the filter does with a real key-down or repeat.
    void noteRealKey(int logicalKey);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Clock& clock_;
    bool started_ = false;
    std::map<int, Clock::TimePoint> lastReal_;
};

class GamepadAxisGate {
public:
    static constexpr double kThreshold = 0.5;
    bool admit(const QString& controllerId, int axis, double value);

private:
    std::set<std::pair<QString, int>> seenAtRest_;
};

} // namespace orvane
