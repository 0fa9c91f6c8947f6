#pragma once
// The keyboard shortcut reference: the sections the application shows (everywhere, video player,
// reader), built from the message catalogue and, for the player, from the player's key table,
// so that the labels match the keys the player reacts to.
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <vector>

namespace orvane {

class AppLocalizations;

enum class KeyboardShortcutContext { settings, player, reader, browse };

QString keyboardShortcutContextName(KeyboardShortcutContext context); // "KeyboardShortcutContext.player"

enum class PlayerAction {
    playPause, play, pause, stop, next, previous, skipSegment, seekBack, seekForward, skipBack, skipForward,
    volumeUp, volumeDown, mute, toggleSubtitles, slowDown, speedUp, playbackInfo, mpvStats, toggleFullscreen,
    escape, hideControls, showControlsOrPlayPause, recropBlackBars
};

QString playerActionName(PlayerAction action); // "PlayerAction.playPause"

// One binding of the player's key table: a Qt key and whether Shift must be held.
struct KeyBinding {
    int key = 0;
    bool shift = false;
};

// The player's key table: each action's bindings in order.
struct PlayerKeyBindings {
    static const std::vector<KeyBinding>& keysFor(PlayerAction action);
};

struct KeyboardShortcut {
    QStringList keys;
    QString description;
};

struct KeyboardShortcutSection {
    QString title;
    QString scope;
    QString icon;
    std::vector<std::vector<KeyboardShortcut>> groups;
};

QString keyBindingLabel(const KeyBinding& binding, const AppLocalizations& l10n);

struct KeyboardShortcutOptions {
    KeyboardShortcutContext context = KeyboardShortcutContext::settings;
    bool desktop = true; // neither the phone form factor nor the TV layout
    std::function<const std::vector<KeyBinding>&(PlayerAction)> keysFor = &PlayerKeyBindings::keysFor;
};

std::vector<KeyboardShortcutSection> keyboardShortcutSections(const AppLocalizations& l10n,
                                                              const KeyboardShortcutOptions& options = {});
// The sections for QML: [{title, scope, icon, groups: [[{keys, description}]]}].
QVariantList keyboardShortcutSectionsVariant(const std::vector<KeyboardShortcutSection>& sections);

} // namespace orvane
