#include "keyboard_shortcuts.h"

#include "app/l10n/app_localizations.h"

#include <QKeySequence>
#include <QVariantMap>

namespace orvane {

QString keyboardShortcutContextName(KeyboardShortcutContext context)
{
    static const char* const names[] = {"settings", "player", "reader", "browse"};
    return QStringLiteral("KeyboardShortcutContext.") + QLatin1String(names[static_cast<int>(context)]);
}

QString playerActionName(PlayerAction action)
{
    static const char* const names[] = {
        "playPause",   "play",        "pause",      "stop",       "next",           "previous",
        "skipSegment", "seekBack",    "seekForward", "skipBack",  "skipForward",    "volumeUp",
        "volumeDown",  "mute",        "toggleSubtitles", "slowDown", "speedUp",     "playbackInfo",
        "mpvStats",    "toggleFullscreen", "escape", "hideControls", "showControlsOrPlayPause", "recropBlackBars"};
    return QStringLiteral("PlayerAction.") + QLatin1String(names[static_cast<int>(action)]);
}

const std::vector<KeyBinding>& PlayerKeyBindings::keysFor(PlayerAction action)
{
    static const std::vector<KeyBinding> none;
    static const std::vector<std::vector<KeyBinding>> table = [] {
        std::vector<std::vector<KeyBinding>> t(static_cast<int>(PlayerAction::recropBlackBars) + 1);
        auto set = [&](PlayerAction a, std::vector<KeyBinding> keys) { t[static_cast<int>(a)] = std::move(keys); };
        set(PlayerAction::playPause, {{Qt::Key_Space}, {Qt::Key_K}, {Qt::Key_MediaTogglePlayPause}});
        set(PlayerAction::play, {{Qt::Key_MediaPlay}});
        set(PlayerAction::pause, {{Qt::Key_MediaPause}});
        set(PlayerAction::stop, {{Qt::Key_H}, {Qt::Key_MediaStop}});
        set(PlayerAction::next, {{Qt::Key_MediaNext}, {Qt::Key_N, true}});
        set(PlayerAction::previous, {{Qt::Key_MediaPrevious}, {Qt::Key_P, true}});
        set(PlayerAction::skipSegment, {{Qt::Key_S}});
        set(PlayerAction::seekBack, {{Qt::Key_Left}, {Qt::Key_J}});
        set(PlayerAction::seekForward, {{Qt::Key_Right}, {Qt::Key_L}});
        set(PlayerAction::skipBack, {{Qt::Key_AudioRewind}});
        set(PlayerAction::skipForward, {{Qt::Key_AudioForward}});
        set(PlayerAction::volumeUp, {{Qt::Key_Up}});
        set(PlayerAction::volumeDown, {{Qt::Key_Down}});
        set(PlayerAction::mute, {{Qt::Key_M}});
        set(PlayerAction::toggleSubtitles, {{Qt::Key_C}});
        set(PlayerAction::slowDown, {{Qt::Key_Comma}});
        set(PlayerAction::speedUp, {{Qt::Key_Period}});
        set(PlayerAction::playbackInfo, {{Qt::Key_I}});
        set(PlayerAction::mpvStats, {{Qt::Key_I, true}});
        set(PlayerAction::toggleFullscreen, {{Qt::Key_F}});
        set(PlayerAction::escape, {{Qt::Key_Escape}});
        set(PlayerAction::hideControls, {{Qt::Key_Backspace}});
        set(PlayerAction::showControlsOrPlayPause, {{Qt::Key_Return}, {Qt::Key_Enter}, {Qt::Key_Select}});
        return t;
    }();
    const auto i = static_cast<std::size_t>(action);
    return i < table.size() ? table[i] : none;
}

namespace {

QString keyLabel(int key, const AppLocalizations& l10n)
{
    switch (key) {
    case Qt::Key_Space: return l10n.tr(u"keyNameSpace");
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select: return l10n.tr(u"keyNameEnter");
    case Qt::Key_Escape: return l10n.tr(u"keyNameEsc");
    case Qt::Key_Backspace: return l10n.tr(u"keyNameBackspace");
    case Qt::Key_Delete: return l10n.tr(u"keyNameDelete");
    case Qt::Key_Left: return QStringLiteral("←");
    case Qt::Key_Right: return QStringLiteral("→");
    case Qt::Key_Up: return QStringLiteral("↑");
    case Qt::Key_Down: return QStringLiteral("↓");
    case Qt::Key_MediaTogglePlayPause: return QStringLiteral("⏯");
    case Qt::Key_MediaPlay: return QStringLiteral("▶");
    case Qt::Key_MediaPause: return QStringLiteral("⏸");
    case Qt::Key_MediaStop: return QStringLiteral("⏹");
    case Qt::Key_MediaNext: return QStringLiteral("⏭");
    case Qt::Key_MediaPrevious: return QStringLiteral("⏮");
    case Qt::Key_AudioForward: return QStringLiteral("⏩");
    case Qt::Key_AudioRewind: return QStringLiteral("⏪");
    default: break;
    }
    if (key == 0)
        return {};
    return QKeySequence(key).toString(QKeySequence::PortableText).toUpper();
}

} // namespace

QString keyBindingLabel(const KeyBinding& binding, const AppLocalizations& l10n)
{
    const QString label = keyLabel(binding.key, l10n);
    return binding.shift ? l10n.tr(u"keyNameShift") + QLatin1Char('+') + label : label;
}

std::vector<KeyboardShortcutSection> keyboardShortcutSections(const AppLocalizations& l10n, const KeyboardShortcutOptions& o)
{
    using C = KeyboardShortcutContext;
    const auto tr = [&](const char16_t* key) { return l10n.tr(key); };
    const auto row = [&](std::initializer_list<PlayerAction> actions, QString description) {
        KeyboardShortcut s;
        for (PlayerAction a : actions) {
            for (const KeyBinding& b : o.keysFor(a)) {
                const QString label = keyBindingLabel(b, l10n);
                if (!s.keys.contains(label))
                    s.keys << label;
            }
        }
        s.description = std::move(description);
        return s;
    };

    std::vector<KeyboardShortcutSection> out;
    KeyboardShortcutSection app{tr(u"keyboardShortcutsSectionApp"), tr(u"keyboardShortcutsSectionAppScope"), QStringLiteral("apps"), {}};
    app.groups.push_back({{{tr(u"keyNameArrowKeys")}, tr(u"shortcutMoveFocus")},
                          {{tr(u"keyNameEnter")}, tr(u"shortcutActivate")},
                          {{tr(u"keyNameEsc"), tr(u"keyNameBackspace")}, tr(u"shortcutGoBack")}});
    std::vector<KeyboardShortcut> second;
    if (o.desktop)
        second.push_back({{QStringLiteral("F11"), QStringLiteral("⌥+") + tr(u"keyNameEnter")}, tr(u"shortcutToggleFullscreen")});
    second.push_back({{QStringLiteral("⌘+Q")}, tr(u"shortcutQuit")});
    if (o.context == C::settings)
        second.push_back({{QStringLiteral("?"), QStringLiteral("F1")}, tr(u"shortcutShowShortcuts")});
    app.groups.push_back(std::move(second));
    out.push_back(std::move(app));

    if (o.context == C::settings || o.context == C::player) {
        using A = PlayerAction;
        KeyboardShortcutSection player{tr(u"keyboardShortcutsSectionPlayer"), tr(u"keyboardShortcutsSectionPlayerScope"),
                                       QStringLiteral("play_circle"), {}};
        player.groups.push_back({row({A::playPause}, tr(u"shortcutPlayPause")),
                                 row({A::showControlsOrPlayPause}, tr(u"shortcutShowControlsOrPlayPause")),
                                 row({A::stop}, tr(u"shortcutStopPlayback")),
                                 row({A::escape}, o.desktop ? tr(u"shortcutLeaveFullscreenOrStop") : tr(u"shortcutStopPlayback")),
                                 row({A::hideControls}, tr(u"shortcutHideControls")),
                                 row({A::next}, tr(u"shortcutNextItem")),
                                 row({A::previous}, tr(u"shortcutPreviousItem")),
                                 row({A::skipSegment, A::showControlsOrPlayPause}, tr(u"shortcutSkipSegment"))});
        player.groups.push_back({row({A::seekBack, A::skipBack}, tr(u"shortcutSeekBack")),
                                 row({A::seekForward, A::skipForward}, tr(u"shortcutSeekForward")),
                                 row({A::slowDown}, tr(u"shortcutSlower")),
                                 row({A::speedUp}, tr(u"shortcutFaster"))});
        player.groups.push_back({row({A::volumeUp}, tr(u"shortcutVolumeUp")),
                                 row({A::volumeDown}, tr(u"shortcutVolumeDown")),
                                 row({A::mute}, tr(u"shortcutMute")),
                                 row({A::toggleSubtitles}, tr(u"shortcutToggleSubtitles"))});
        std::vector<KeyboardShortcut> fourth;
        if (o.desktop)
            fourth.push_back(row({A::toggleFullscreen}, tr(u"shortcutToggleFullscreen")));
        fourth.push_back(row({A::playbackInfo}, tr(u"shortcutPlaybackInfo")));
        player.groups.push_back(std::move(fourth));
        out.push_back(std::move(player));
    }

    if (o.desktop && (o.context == C::settings || o.context == C::reader)) {
        KeyboardShortcutSection reader{tr(u"keyboardShortcutsSectionReader"), tr(u"keyboardShortcutsSectionReaderScope"),
                                       QStringLiteral("menu_book"), {}};
        reader.groups.push_back({{{QStringLiteral("→"), tr(u"keyNamePageDown"), tr(u"keyNameSpace")}, tr(u"shortcutNextPage")},
                                 {{QStringLiteral("←"), tr(u"keyNamePageUp")}, tr(u"shortcutPreviousPage")},
                                 {{keyLabel(Qt::Key_Home, l10n)}, tr(u"shortcutFirstPage")},
                                 {{keyLabel(Qt::Key_End, l10n)}, tr(u"shortcutLastPage")},
                                 {{QStringLiteral("↑"), QStringLiteral("↓")}, tr(u"shortcutScrollPage")}});
        reader.groups.push_back({{{QStringLiteral("+"), QStringLiteral("−"), QStringLiteral("⌘+") + tr(u"keyNameScrollWheel")},
                                  tr(u"shortcutZoom")},
                                 {{QStringLiteral("0")}, tr(u"shortcutResetZoom")}});
        out.push_back(std::move(reader));
    }
    return out;
}

QVariantList keyboardShortcutSectionsVariant(const std::vector<KeyboardShortcutSection>& sections)
{
    QVariantList out;
    for (const KeyboardShortcutSection& s : sections) {
        QVariantList groups;
        for (const auto& g : s.groups) {
            QVariantList rows;
            for (const KeyboardShortcut& k : g)
                rows.push_back(QVariantMap{{QStringLiteral("keys"), k.keys}, {QStringLiteral("description"), k.description}});
            groups.push_back(rows);
        }
        out.push_back(QVariantMap{{QStringLiteral("title"), s.title},
                                  {QStringLiteral("scope"), s.scope},
                                  {QStringLiteral("icon"), s.icon},
                                  {QStringLiteral("groups"), groups}});
    }
    return out;
}

} // namespace orvane
