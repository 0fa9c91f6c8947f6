#pragma once
// GamepadSuppressor: while a game runs, the emulator screens suspend controller navigation.
// push() when a game screen starts, pop() when it closes; navigation is suppressed while the
// depth is above 0, and every held key is released when suppression begins.
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace orvane {

class GamepadSuppressor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int depth READ depth NOTIFY depthChanged)
    Q_PROPERTY(bool suppressed READ suppressed NOTIFY depthChanged)
public:
    static GamepadSuppressor* instance();
    static GamepadSuppressor* create(QQmlEngine*, QJSEngine*);

    int depth() const { return depth_; }
    bool suppressed() const { return depth_ > 0; }
    // Answers the previous depth.
    Q_INVOKABLE int push();
    // Never below 0.
    Q_INVOKABLE void pop();
    void resetForTesting();

signals:
    void depthChanged();

private:
    GamepadSuppressor() = default;
    int depth_ = 0;
};

} // namespace orvane
