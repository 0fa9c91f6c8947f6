#pragma once
// A normalised game-controller event: which controller, a button or an axis, and a value.
// A button value of exactly 0 means released, anything else pressed. Stick axes run from -1 to
// 1, and on the vertical axes positive means up.
#include <QMetaType>
#include <QObject>
#include <QString>

namespace orvane {

enum class ControllerButton {
    a, b, x, y, back, guide, start, leftStick, rightStick, leftShoulder, rightShoulder,
    dpadUp, dpadDown, dpadLeft, dpadRight, misc, touchpad, other
};
enum class ControllerAxis { leftX, leftY, rightX, rightY, triggerLeft, triggerRight };

struct ControllerEvent {
    QString controllerId;
    bool isButton = true;
    ControllerButton button = ControllerButton::other;
    ControllerAxis axis = ControllerAxis::leftX;
    double value = 0.0;

    static ControllerEvent ofButton(QString id, ControllerButton b, bool pressed)
    {
        return {std::move(id), true, b, ControllerAxis::leftX, pressed ? 1.0 : 0.0};
    }
    static ControllerEvent ofAxis(QString id, ControllerAxis a, double value)
    {
        return {std::move(id), false, ControllerButton::other, a, value};
    }
};

// A source of controller events (the platform's game-input facility). The navigation scope
// activates it while it listens, so a source may hold its devices only while needed.
class ControllerInput : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool activate() { return true; }
    virtual void deactivate() {}
signals:
    void controllerEvent(const orvane::ControllerEvent& event);
};

} // namespace orvane

Q_DECLARE_METATYPE(orvane::ControllerEvent)
