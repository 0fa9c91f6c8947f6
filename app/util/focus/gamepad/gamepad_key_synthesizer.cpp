#include "gamepad_key_synthesizer.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <exception>

namespace orvane {

GamepadKeySynthesizer::GamepadKeySynthesizer(Clock& clock, Sink sink)
    : GamepadKeySynthesizer(kNavigationBase, clock, std::move(sink))
{
}

GamepadKeySynthesizer::GamepadKeySynthesizer(std::uint32_t base, Clock& clock, Sink sink)
    : base_(base), clock_(&clock), started_(clock.now()), sink_(std::move(sink))
{
}

GamepadKeySynthesizer GamepadKeySynthesizer::remote(Clock& clock, Sink sink)
{
    return GamepadKeySynthesizer(kRemoteBase, clock, std::move(sink));
}

Qt::Key GamepadKeySynthesizer::logicalKeyFor(GamepadNavKey key)
{
    switch (key) {
    case GamepadNavKey::up: return Qt::Key_Up;
    case GamepadNavKey::down: return Qt::Key_Down;
    case GamepadNavKey::left: return Qt::Key_Left;
    case GamepadNavKey::right: return Qt::Key_Right;
    case GamepadNavKey::select: return Qt::Key_Select;
    case GamepadNavKey::back: return Qt::Key_Escape;
    case GamepadNavKey::contextMenu: return Qt::Key_Menu;
    }
    return Qt::Key_unknown;
}

bool GamepadKeySynthesizer::isSynthetic(std::uint32_t code)
{
    return (code >= kNavigationBase && code <= kNavigationBase + 6) || (code >= kRemoteBase && code <= kRemoteBase + 6);
}

bool GamepadKeySynthesizer::sendToFocusWindow(QKeyEvent& event)
{
    QWindow* window = QGuiApplication::focusWindow();
    if (!window)
        return false;
    QGuiApplication::sendEvent(window, &event);
    return event.isAccepted();
}

bool GamepadKeySynthesizer::isDown(GamepadNavKey key) const
{
    return std::find(down_.begin(), down_.end(), key) != down_.end();
}

bool GamepadKeySynthesizer::emitKey(GamepadNavKey key, KeyKind kind)
{
    const auto code = base_ + static_cast<std::uint32_t>(key);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(clock_->now() - started_).count();
    QKeyEvent event(kind == KeyKind::up ? QEvent::KeyRelease : QEvent::KeyPress, logicalKeyFor(key), Qt::NoModifier,
                    code, code, 0, QString(), kind == KeyKind::repeat);
    event.setTimestamp(static_cast<quint64>(micros / 1000));
    event.setAccepted(false);
    const Sink& sink = sink_;
    return sink ? sink(event) : sendToFocusWindow(event);
}

void GamepadKeySynthesizer::press(GamepadNavKey key)
{
    if (isDown(key)) {
        emitKey(key, KeyKind::repeat);
        return;
    }
    down_.push_back(key);
    emitKey(key, KeyKind::down);
}

void GamepadKeySynthesizer::repeat(GamepadNavKey key)
{
    if (isDown(key))
        emitKey(key, KeyKind::repeat);
}

bool GamepadKeySynthesizer::release(GamepadNavKey key)
{
    const auto it = std::find(down_.begin(), down_.end(), key);
    if (it == down_.end())
        return false;
    down_.erase(it);
    return emitKey(key, KeyKind::up);
}

bool GamepadKeySynthesizer::tap(GamepadNavKey key)
{
    if (isDown(key))
        return false;
    down_.push_back(key);
    bool handled = false;
    try {
        handled = emitKey(key, KeyKind::down);
    } catch (...) {
        release(key);
        throw;
    }
    return release(key) || handled;
}

void GamepadKeySynthesizer::releaseAll()
{
    const auto keys = std::exchange(down_, {});
    for (GamepadNavKey key : keys)
        emitKey(key, KeyKind::up);
}

} // namespace orvane
