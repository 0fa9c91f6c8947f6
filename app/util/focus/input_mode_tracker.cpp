#include "input_mode_tracker.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QQmlEngine>

namespace orvane {
namespace {
QPointer<InputModeTracker>& installed()
{
    static QPointer<InputModeTracker> tracker;
    return tracker;
}
} // namespace

InputModeTracker::InputModeTracker(bool tvLayout, QObject* parent)
    : QObject(parent), tv_(tvLayout), mode_(tvLayout ? Mode::keyboard : Mode::pointer)
{
}

InputModeTracker::~InputModeTracker()
{
    if (installed() == this && qApp)
        qApp->removeEventFilter(this);
}

InputModeTracker* InputModeTracker::instance()
{
    if (installed())
        return installed();
    static InputModeTracker fallback(false);
    return &fallback;
}

InputModeTracker* InputModeTracker::create(QQmlEngine*, QJSEngine*)
{
    auto* tracker = instance();
    QQmlEngine::setObjectOwnership(tracker, QQmlEngine::CppOwnership);
    return tracker;
}

void InputModeTracker::install(InputModeTracker* tracker)
{
    if (installed() && qApp)
        qApp->removeEventFilter(installed());
    installed() = tracker;
    if (tracker && qApp)
        qApp->installEventFilter(tracker);
}

void InputModeTracker::onKey()
{
    setPointerLive(false);
    setMode(Mode::keyboard);
}

void InputModeTracker::onPointer(bool press, QPointF globalPosition)
{
    if (press) {
        lastPointerDown_ = globalPosition;
        hasPointerDown_ = true;
        emit lastPointerDownPositionChanged();
    }
    setPointerLive(true);
    setMode(Mode::pointer);
}

bool InputModeTracker::eventFilter(QObject* watched, QEvent* event)
{
    // Events reach the application filter once per receiver; only the window's copy counts.
    if (!watched->isWindowType())
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        onKey();
        break;
    case QEvent::MouseButtonPress:
        onPointer(true, static_cast<QMouseEvent*>(event)->globalPosition());
        break;
    case QEvent::MouseMove:
        if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton)
            onPointer(false);
        break;
    case QEvent::HoverMove:
    case QEvent::Wheel:
        onPointer(false);
        break;
    default:
        break;
    }
    return false;
}

void InputModeTracker::setMode(Mode mode)
{
    if (tv_ && mode == Mode::pointer)
        return;
    if (mode == mode_)
        return;
    mode_ = mode;
    emit modeChanged();
}

void InputModeTracker::setPointerLive(bool live)
{
    if (live == pointerLive_)
        return;
    pointerLive_ = live;
    emit pointerLiveChanged();
}

} // namespace orvane
