#include "dpad_keys.h"

#include "key_event_utils.h"

#include <QKeyEvent>

#include <algorithm>
#include <array>

namespace orvane {

std::optional<KeyKind> keyKindOf(bool pressed, bool autoRepeat)
{
    if (pressed)
        return autoRepeat ? KeyKind::repeat : KeyKind::down;
    if (autoRepeat)
        return std::nullopt; // the platform's release before the next repeat: still held
    return KeyKind::up;
}

std::optional<KeyKind> keyKindOf(const QKeyEvent& event)
{
    if (event.type() == QEvent::KeyPress)
        return keyKindOf(true, event.isAutoRepeat());
    if (event.type() == QEvent::KeyRelease)
        return keyKindOf(false, event.isAutoRepeat());
    return std::nullopt;
}

namespace dpad {
namespace {

// Qt has no logical keys for a controller's face buttons: controllers reach us through the
// game-controller navigation, which synthesises Select, Escape and Menu for A, B and X.
constexpr std::array kBackKeys{Qt::Key_Escape, Qt::Key_Back, Qt::Key_Backspace};
constexpr std::array kSelectKeys{Qt::Key_Select, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space};
constexpr std::array kContextMenuKeys{Qt::Key_Menu};
constexpr std::array kPageBackKeys{Qt::Key_AudioRewind, Qt::Key_MediaPrevious, Qt::Key_PageUp};
constexpr std::array kPageForwardKeys{Qt::Key_AudioForward, Qt::Key_MediaNext, Qt::Key_PageDown};

template <std::size_t N>
bool contains(const std::array<Qt::Key, N>& set, int key)
{
    return std::find(set.begin(), set.end(), static_cast<Qt::Key>(key)) != set.end();
}

} // namespace

bool isBackKey(int key) { return contains(kBackKeys, key); }
bool isSelectKey(int key) { return contains(kSelectKeys, key); }
bool isContextMenuKey(int key) { return contains(kContextMenuKeys, key); }
bool isUpKey(int key) { return key == Qt::Key_Up; }
bool isDownKey(int key) { return key == Qt::Key_Down; }
bool isLeftKey(int key) { return key == Qt::Key_Left; }
bool isRightKey(int key) { return key == Qt::Key_Right; }
bool isDirectional(int key) { return isUpKey(key) || isDownKey(key) || isLeftKey(key) || isRightKey(key); }

int pageDirection(int key)
{
    if (contains(kPageForwardKeys, key))
        return 1;
    if (contains(kPageBackKeys, key))
        return -1;
    return 0;
}

bool isActivateKey(int key, KeyKind kind) { return kind == KeyKind::down && isSelectKey(key); }

bool isActivateKey(const QKeyEvent& event)
{
    const auto kind = keyKindOf(event);
    return kind && isActivateKey(event.key(), *kind);
}

} // namespace dpad

bool DpadKeys::isActivate(int key, bool autoRepeat, bool pressed)
{
    const auto kind = keyKindOf(pressed, autoRepeat);
    return kind && dpad::isActivateKey(key, *kind);
}

bool DpadKeys::oneShotSelect(int key, bool autoRepeat, bool pressed)
{
    const auto kind = keyKindOf(pressed, autoRepeat);
    return kind && handleOneShotSelect(key, *kind, {}) == KeyResult::handled;
}

} // namespace orvane
