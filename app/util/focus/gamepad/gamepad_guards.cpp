#include "gamepad_guards.h"

#include "gamepad_key_synthesizer.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <cmath>

namespace orvane {

GamepadDuplicateGuard::GamepadDuplicateGuard(Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {}

GamepadDuplicateGuard::~GamepadDuplicateGuard() { stop(); }

void GamepadDuplicateGuard::start()
{
    if (started_)
        return;
    started_ = true;
    if (qApp)
        qApp->installEventFilter(this);
}

void GamepadDuplicateGuard::stop()
{
    if (!started_)
        return;
    started_ = false;
    if (qApp)
        qApp->removeEventFilter(this);
    lastReal_.clear();
}

void GamepadDuplicateGuard::noteRealKey(int logicalKey) { lastReal_[logicalKey] = clock_.now(); }

bool GamepadDuplicateGuard::shouldDrop(int logicalKey) const
{
    const auto it = lastReal_.find(logicalKey);
    if (it == lastReal_.end())
        return false;
    return clock_.now() - it->second < kWindow;
}

bool GamepadDuplicateGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!GamepadKeySynthesizer::isSynthetic(key->nativeScanCode()))
            noteRealKey(key->key());
    }
    return false;
}

bool GamepadAxisGate::admit(const QString& controllerId, int axis, double value)
{
    const auto id = std::make_pair(controllerId, axis);
    if (std::abs(value) < kThreshold) {
        seenAtRest_.insert(id);
        return true;
    }
    return seenAtRest_.count(id) > 0;
}

} // namespace orvane
