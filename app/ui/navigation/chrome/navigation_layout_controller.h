#pragma once
// NavigationLayoutController: which chrome surrounds the shell's pages (from the interface idiom
// and the stored bar position, sanitised), and the toolbar and sidebar states the QML chrome
// draws. The position follows setPosition (the app-wide position notifier's role); a bottom
// position where no bottom bar is allowed becomes top.
#include "left_sidebar_state.h"
#include "now_playing_state.h"
#include "top_toolbar_state.h"

namespace orvane {

class NavigationLayoutController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString kind READ kindName NOTIFY kindChanged)
    Q_PROPERTY(QObject* toolbar READ toolbarObject CONSTANT)
    Q_PROPERTY(QObject* sidebar READ sidebarObject CONSTANT)
    Q_PROPERTY(QObject* nowPlaying READ nowPlayingObject CONSTANT)
public:
    ~NavigationLayoutController() override;
    NavigationLayoutController(ChromeIdiom idiom, ChromeDataFeed::Sources sources, ChromeHooks hooks,
                               NowPlayingState::Hooks playback = {}, QObject* parent = nullptr);

    ChromeKind kind() const { return chooseChrome(idiom_, position_); }
    QString kindName() const { return chromeKindName(kind()); }
    NavbarPosition position() const { return position_; }
    // Sanitises; true when the chrome changed.
    bool setPosition(NavbarPosition position);
    TopToolbarState& toolbar() { return *toolbar_; }
    LeftSidebarState& sidebar() { return *sidebar_; }
    QObject* toolbarObject() { return toolbar_.get(); }
    QObject* sidebarObject() { return sidebar_.get(); }
    NowPlayingState& nowPlaying() { return *nowPlaying_; }
    QObject* nowPlayingObject() { return nowPlaying_.get(); }
    // Whether a page at `path` is framed by the chrome: not the screens reachable signed out
    // (they have their own bars) and not the players.
    Q_INVOKABLE bool framesPage(const QString& path) const;
    // The keyboard shortcut reference for a context ("settings", "player", "reader", "browse").
    Q_INVOKABLE QVariantList keyboardShortcuts(const QString& context) const;
    // While a menu or dialog of the chrome is open, Back closes it rather than the page: the
    // handler answers Back with backPressed(token) until released.
    Q_INVOKABLE int holdBack();
    Q_INVOKABLE void releaseBack(int token);
    // Follows the page shown: the path marks the active entry.
    Q_INVOKABLE void setCurrentPath(const QString& path);

signals:
    void kindChanged();
    void backPressed(int token);

private:
    ChromeIdiom idiom_;
    NavbarPosition position_;
    std::unique_ptr<TopToolbarState> toolbar_;
    std::unique_ptr<LeftSidebarState> sidebar_;
    std::unique_ptr<NowPlayingState> nowPlaying_;
    std::vector<quint64> backTokens_;
};

} // namespace orvane
