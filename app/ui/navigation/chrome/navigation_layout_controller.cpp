#include "navigation_layout_controller.h"

#include "keyboard_shortcuts.h"

#include "app/l10n/current_app_locale.h"
#include "app/router/back_handling.h"
#include "app/router/global_redirect.h"

namespace orvane {

NavigationLayoutController::NavigationLayoutController(ChromeIdiom idiom, ChromeDataFeed::Sources sources, ChromeHooks hooks,
                                                       NowPlayingState::Hooks playback, QObject* parent)
    : QObject(parent), idiom_(idiom), position_(sanitizeNavbarPosition(sources.settings().navbarPosition, idiom))
{
    toolbar_ = std::make_unique<TopToolbarState>(idiom, sources, hooks);
    sidebar_ = std::make_unique<LeftSidebarState>(idiom, sources, hooks);
    nowPlaying_ = std::make_unique<NowPlayingState>(std::move(playback));
    // The toolbar grows by the music bar while an audio item is current.
    auto follow = [this] { toolbar_->setAudioCurrent(nowPlaying_->shown()); };
    connect(nowPlaying_.get(), &NowPlayingState::changed, this, follow);
    follow();
}

NavigationLayoutController::~NavigationLayoutController()
{
    for (quint64 token : backTokens_)
        InlineBackInterceptor::remove(token);
}

int NavigationLayoutController::holdBack()
{
    auto slot = std::make_shared<int>(0);
    const quint64 token = InlineBackInterceptor::add([this, slot] {
        emit backPressed(*slot);
        return true;
    });
    *slot = static_cast<int>(token);
    backTokens_.push_back(token);
    return static_cast<int>(token);
}

void NavigationLayoutController::releaseBack(int token)
{
    const auto it = std::find(backTokens_.begin(), backTokens_.end(), static_cast<quint64>(token));
    if (it == backTokens_.end())
        return;
    backTokens_.erase(it);
    InlineBackInterceptor::remove(static_cast<quint64>(token));
}

bool NavigationLayoutController::setPosition(NavbarPosition position)
{
    const ChromeKind before = kind();
    position_ = sanitizeNavbarPosition(position, idiom_);
    if (kind() == before)
        return false;
    emit kindChanged();
    return true;
}

bool NavigationLayoutController::framesPage(const QString& path) const
{
    return !GlobalRedirect::isPublicPath(path) && !path.startsWith(QLatin1String("/player/")) &&
           path != QLatin1String("/live-tv/player");
}

QVariantList NavigationLayoutController::keyboardShortcuts(const QString& context) const
{
    KeyboardShortcutOptions options;
    options.desktop = idiom_ == ChromeIdiom::desktop;
    options.context = context == QLatin1String("settings") ? KeyboardShortcutContext::settings
                      : context == QLatin1String("player") ? KeyboardShortcutContext::player
                      : context == QLatin1String("reader") ? KeyboardShortcutContext::reader
                                                           : KeyboardShortcutContext::browse;
    return keyboardShortcutSectionsVariant(keyboardShortcutSections(currentAppLocalizations(), options));
}

void NavigationLayoutController::setCurrentPath(const QString& path)
{
    toolbar_->setCurrentPath(path);
    sidebar_->setCurrentPath(path);
}

} // namespace orvane
