#pragma once
// InputModeTracker: whether the user drives the interface by keys (keyboard, remote, game
// controller) or by a pointer, so focus looks show only while keys are in use. One tracker per
// application, installed as an event filter on the application: any key-down or repeat selects
// keyboard mode (synthetic controller keys included), pointer hover, press and wheel select
// pointer mode. The TV layout never leaves keyboard mode. Events are only observed, never taken.
//
// QML: the InputMode singleton (the installed tracker) with `keyboard`, `pointerLive` and
// showFocusVisuals(focused).
#include <QObject>
#include <QPointF>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace orvane {

class InputModeTracker : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(InputMode)
    QML_SINGLETON
    Q_PROPERTY(Mode mode READ mode NOTIFY modeChanged)
    Q_PROPERTY(bool keyboard READ keyboard NOTIFY modeChanged)
    Q_PROPERTY(bool pointerLive READ pointerLive NOTIFY pointerLiveChanged)
    Q_PROPERTY(QPointF lastPointerDownPosition READ lastPointerDownPosition NOTIFY lastPointerDownPositionChanged)
    Q_PROPERTY(bool hasPointerDownPosition READ hasPointerDownPosition NOTIFY lastPointerDownPositionChanged)
public:
    enum class Mode { keyboard, pointer };
    Q_ENUM(Mode)

    // Starts in the fallback mode: keyboard under the TV layout, pointer otherwise.
    explicit InputModeTracker(bool tvLayout, QObject* parent = nullptr);
    ~InputModeTracker() override;

    // The process-wide tracker (installed by the application root); a pointer-mode fallback
    // when none is installed, so components outside a tracker still get an answer.
    static InputModeTracker* instance();
    static InputModeTracker* create(QQmlEngine*, QJSEngine*);
    // Filters the application's events and becomes instance(). Pass nullptr to uninstall.
    static void install(InputModeTracker* tracker);

    Mode mode() const { return mode_; }
    bool keyboard() const { return mode_ == Mode::keyboard; }
    bool pointerLive() const { return pointerLive_; }
    QPointF lastPointerDownPosition() const { return lastPointerDown_; }
    bool hasPointerDownPosition() const { return hasPointerDown_; }

    // True only for a focused element in keyboard mode.
    Q_INVOKABLE bool showFocusVisuals(bool focused) const { return focused && keyboard(); }

    // What the event filter does, for callers that see input elsewhere.
    void onKey();
    void onPointer(bool press, QPointF globalPosition = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void modeChanged();
    void pointerLiveChanged();
    void lastPointerDownPositionChanged();

private:
    void setMode(Mode mode);
    void setPointerLive(bool live);

    bool tv_;
    Mode mode_;
    bool pointerLive_ = false;
    QPointF lastPointerDown_;
    bool hasPointerDown_ = false;
};

} // namespace orvane
