#pragma once
// The one classification of keys every key handler uses: back, select, context menu, the four
// arrows and the paging keys. Keys are Qt's logical keys (Qt::Key), so a keyboard, a remote and
// the game controller's synthetic events (gamepad_key_synthesizer.h) all behave alike.
//
//   if (dpad::isBackKey(event->key())) ...
//   if (dpad::isActivateKey(*event)) onSelect();      // key-down only, never a repeat
//
// QML reaches the same tests through the DpadKeys singleton:
//   Keys.onPressed: (event) => { if (DpadKeys.isActivate(event.key, event.isAutoRepeat, true)) ... }
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QKeyEvent;

namespace orvane {

// What a key event is: the first press, an auto-repeat of a held key, or the release.
enum class KeyKind { down, repeat, up };

// The kind of a Qt key event; none for events that are not key presses or releases and for the
// release half of a platform auto-repeat pair (the key is still held).
std::optional<KeyKind> keyKindOf(const QKeyEvent& event);
std::optional<KeyKind> keyKindOf(bool pressed, bool autoRepeat);

// The answer of a key handler: handled stops the event, ignored lets it travel on.
enum class KeyResult { handled, ignored };

namespace dpad {

bool isBackKey(int key);
bool isSelectKey(int key);
bool isContextMenuKey(int key);
bool isUpKey(int key);
bool isDownKey(int key);
bool isLeftKey(int key);
bool isRightKey(int key);
bool isDirectional(int key);
// 1 for a page-forward key, -1 for a page-back key, 0 otherwise.
int pageDirection(int key);
// True only for the key-down (not a repeat, not the release) of a select key.
bool isActivateKey(const QKeyEvent& event);
bool isActivateKey(int key, KeyKind kind);

} // namespace dpad

// The key tests for QML.
class DpadKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static bool isBack(int key) { return dpad::isBackKey(key); }
    Q_INVOKABLE static bool isSelect(int key) { return dpad::isSelectKey(key); }
    Q_INVOKABLE static bool isContextMenu(int key) { return dpad::isContextMenuKey(key); }
    Q_INVOKABLE static bool isDirectional(int key) { return dpad::isDirectional(key); }
    Q_INVOKABLE static int pageDirection(int key) { return dpad::pageDirection(key); }
    // `pressed` is true for Keys.onPressed, false for Keys.onReleased.
    Q_INVOKABLE static bool isActivate(int key, bool autoRepeat, bool pressed);
    // One-shot select: true for a select key-down (the caller activates) and for the select
    // key-up an earlier activation owes (swallowed); see key_event_utils.h.
    Q_INVOKABLE static bool oneShotSelect(int key, bool autoRepeat, bool pressed);
};

} // namespace orvane
