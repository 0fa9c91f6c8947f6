#pragma once
// SignalLatch: lets a coroutine wait for background work with a time limit on the injectable
// clock. The work calls release(); the waiter resumes at the first release or time-out.
#include <QCoroTask>
#include <QObject>

#include <chrono>

namespace orvane {

class Clock;

class SignalLatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool isReleased() const { return released_; }
    void release()
    {
        released_ = true;
        emit changed();
    }

    // True when released within `limit` (or before the call).
    QCoro::Task<bool> waitWithin(Clock& clock, std::chrono::milliseconds limit);

signals:
    void changed();

private:
    bool released_ = false;
};

} // namespace orvane
