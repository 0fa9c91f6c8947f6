#pragma once
// SelectHold: a select key that acts on release, or once when held for the hold time (500 ms
// by default, on the injected clock). press() on the key-down, release() on the key-up answers
// whether the short-press action runs; a key-up without its key-down (the press began on another
// control) runs nothing; cancel() when focus leaves. QML controls use it for long presses.
#include <orvane_core/clock.h>

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace orvane {

class SelectHold : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY durationChanged)
    Q_PROPERTY(bool down READ isDown NOTIFY downChanged)
public:
    explicit SelectHold(QObject* parent = nullptr);
    void setClock(Clock& clock) { clock_ = &clock; }

    int duration() const { return duration_; }
    void setDuration(int ms);
    bool isDown() const { return down_; }
    bool fired() const { return fired_; }

    // A second key-down while the first is still held changes nothing.
    Q_INVOKABLE void press();
    // True when the short-press action should run now.
    Q_INVOKABLE bool release();
    Q_INVOKABLE void cancel();

signals:
    void durationChanged();
    void downChanged();
    // The hold time was reached while the key was down.
    void held();

private:
    void setDown(bool down);

    Clock* clock_;
    int duration_ = 500;
    bool down_ = false;
    bool fired_ = false;
    ScopedTimer timer_;
};

} // namespace orvane
