#include "chrome_model.h"

#include "app/data/repositories/user_views_repository.h"
#include "app/preference/user_preferences.h"
#include "app/router/destinations.h"

namespace orvane {

QString chromeIdiomName(ChromeIdiom idiom)
{
    switch (idiom) {
    case ChromeIdiom::phone: return QStringLiteral("phone");
    case ChromeIdiom::tv: return QStringLiteral("tv");
    case ChromeIdiom::desktop: break;
    }
    return QStringLiteral("desktop");
}

QString chromeKindName(ChromeKind kind)
{
    switch (kind) {
    case ChromeKind::sidebar: return QStringLiteral("sidebar");
    case ChromeKind::bottomBar: return QStringLiteral("bottomBar");
    case ChromeKind::toolbar: break;
    }
    return QStringLiteral("toolbar");
}

ChromeSettings ChromeSettings::read(const UserPreferences& p)
{
    using P = UserPreferences;
    ChromeSettings s;
    s.navbarPosition = p.get(P::navbarPosition());
    s.kidsMode = p.get(P::kidsModeEnabled());
    s.showLiveTvButton = p.get(P::showLiveTvButton());
    s.showShuffleButton = p.get(P::showShuffleButton());
    s.showGenresButton = p.get(P::showGenresButton());
    s.showFavoritesButton = p.get(P::showFavoritesButton());
    s.syncPlayEnabled = p.get(P::syncPlayEnabled());
    s.showSyncPlayButton = p.get(P::showSyncPlayButton());
    s.showLibrariesInToolbar = p.get(P::showLibrariesInToolbar());
    s.showLibrariesIndividually = p.get(P::showLibrariesIndividually());
    s.showDownloadsButton = p.get(P::showDownloadsButton());
    s.showFriendsButton = p.get(P::showFriendsButton());
    s.showServerMessagesButton = p.get(P::showServerMessagesButton());
    s.navbarAlwaysExpanded = p.get(P::navbarAlwaysExpanded());
    s.clockBehavior = p.get(P::clockBehavior());
    s.use24HourClock = p.get(P::use24HourClock());
    s.enableMultiServerLibraries = p.get(P::enableMultiServerLibraries());
    s.navbarColor = p.get(P::navbarColor());
    s.navbarOpacity = static_cast<int>(p.get(P::navbarOpacity()));
    s.focusColor = appThemeFocusColor(p.get(P::focusColor()));
    return s;
}

bool allowBottomNavbar(ChromeIdiom idiom) { return idiom == ChromeIdiom::phone; }

std::vector<NavbarPosition> availableNavbarPositions(ChromeIdiom idiom)
{
    std::vector<NavbarPosition> out{NavbarPosition::top, NavbarPosition::left};
    if (allowBottomNavbar(idiom))
        out.push_back(NavbarPosition::bottom);
    return out;
}

NavbarPosition sanitizeNavbarPosition(NavbarPosition position, ChromeIdiom idiom)
{
    if (position == NavbarPosition::bottom && !allowBottomNavbar(idiom))
        return NavbarPosition::top;
    return position;
}

ChromeKind chooseChrome(ChromeIdiom idiom, NavbarPosition position)
{
    switch (sanitizeNavbarPosition(position, idiom)) {
    case NavbarPosition::bottom: return ChromeKind::bottomBar;
    case NavbarPosition::left: return ChromeKind::sidebar;
    case NavbarPosition::top: break;
    }
    return ChromeKind::toolbar;
}

double toolbarBaseHeight(ChromeIdiom idiom)
{
    switch (idiom) {
    case ChromeIdiom::tv: return 95;
    case ChromeIdiom::phone: return 60;
    case ChromeIdiom::desktop: break;
    }
    return 80;
}

double musicBarExtraHeight(ChromeIdiom idiom, bool audioCurrent)
{
    if (!audioCurrent)
        return 0;
    return idiom == ChromeIdiom::tv ? 64 : 54;
}

ToolbarMetrics toolbarMetrics(const ToolbarMetricsInput& in)
{
    ToolbarMetrics m;
    const bool tv = in.idiom == ChromeIdiom::tv;
    const bool phone = in.idiom == ChromeIdiom::phone;
    m.baseHeight = toolbarBaseHeight(in.idiom);
    m.musicBarExtra = musicBarExtraHeight(in.idiom, in.audioCurrent);
    m.horizontalInset = tv ? 48 : phone ? 12 : 32;
    m.verticalInset = tv ? 27 : phone ? 8 : 10;
    m.rowHeight = m.baseHeight - 2 * m.verticalInset;
    m.gap = tv ? 2 : phone ? 8 : 12;
    m.avatarLetterSize = phone ? 18 : 22;
    m.showClock = !phone && (in.clockBehavior == ClockBehavior::always || in.clockBehavior == ClockBehavior::inMenus);
    m.showAvatar = !phone || in.currentPath == QLatin1String("/home");
    m.showBackArrow = in.showBackButton && !tv;
    const int sides = (m.showAvatar ? 1 : 0) + (m.showBackArrow ? 1 : 0);
    const double startReserve = sides == 2 ? 96 : sides == 1 ? 44 : 0;
    m.sideReserve = std::max(startReserve, m.showClock ? 96.0 : 0.0);
    m.stacked = in.windowWidth > in.windowHeight;
    return m;
}

bool isLiveTvLibrary(const AggregatedLibrary& library)
{
    return library.collectionType.compare(QLatin1String("livetv"), Qt::CaseInsensitive) == 0;
}

bool showLiveTvEntry(const ChromeSettings& s, const std::vector<AggregatedLibrary>& libraries)
{
    if (s.kidsMode || !s.showLiveTvButton)
        return false;
    return std::any_of(libraries.begin(), libraries.end(), isLiveTvLibrary);
}

std::vector<AggregatedLibrary> navLibraries(const ChromeSettings& s, const std::vector<AggregatedLibrary>& libraries)
{
    if (!showLiveTvEntry(s, libraries) && !s.kidsMode)
        return libraries;
    std::vector<AggregatedLibrary> out;
    for (const AggregatedLibrary& l : libraries) {
        if (!isLiveTvLibrary(l))
            out.push_back(l);
    }
    return out;
}

QString libraryLocation(const AggregatedLibrary& library)
{
    const QString type = library.collectionType.toLower();
    if (type == QLatin1String("music"))
        return Destinations::musicLibrary(library.id);
    if (type == QLatin1String("books"))
        return Destinations::bookLibrary(library.id, library.collectionType);
    if (isLiveTvLibrary(library))
        return QStringLiteral("/live-tv");
    return Destinations::library(library.id);
}

QString libraryIconName(const AggregatedLibrary& library)
{
    const QString type = library.collectionType.toLower();
    if (type == QLatin1String("movies"))
        return QStringLiteral("movie");
    if (type == QLatin1String("tvshows"))
        return QStringLiteral("tv");
    if (type == QLatin1String("music"))
        return QStringLiteral("library_music");
    if (type == QLatin1String("books"))
        return QStringLiteral("menu_book");
    if (type == QLatin1String("livetv"))
        return QStringLiteral("live_tv");
    if (type == QLatin1String("homevideos") || type == QLatin1String("photos"))
        return QStringLiteral("photo_library");
    if (type == QLatin1String("playlists"))
        return QStringLiteral("queue_music");
    return QStringLiteral("video_library");
}

bool librariesEqual(const std::vector<AggregatedLibrary>& a, const std::vector<AggregatedLibrary>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id)
            return false;
    }
    return true;
}

QVariantMap ChromeEntry::toVariant() const
{
    static const char* const actions[] = {"home", "navigate", "shuffle", "syncPlay", "libraries",
                                          "library", "downloads", "friends", "serverMessages", "settings"};
    return {{QStringLiteral("key"), key},
            {QStringLiteral("labelKey"), labelKey},
            {QStringLiteral("label"), label},
            {QStringLiteral("icon"), icon},
            {QStringLiteral("action"), QString::fromLatin1(actions[static_cast<int>(action)])},
            {QStringLiteral("path"), path},
            {QStringLiteral("libraryId"), libraryId},
            {QStringLiteral("accentSlot"), accentSlot},
            {QStringLiteral("badge"), badge},
            {QStringLiteral("inline"), inline_}};
}

namespace {

struct EntryList {
    ChromeHost host;
    std::vector<ChromeEntry> entries;
    int slot = 0;

    // Takes the next colour slot; the entry is added only when `shown`.
    void add(const char* toolbarKey, const char* sidebarKey, const char* labelKey, const char* icon, ChromeAction action,
             const QString& path = {}, bool shown = true, int badge = 0)
    {
        ChromeEntry e;
        e.key = QString::fromLatin1(host == ChromeHost::toolbar ? toolbarKey : sidebarKey);
        e.labelKey = QString::fromLatin1(labelKey);
        e.icon = QString::fromLatin1(icon);
        e.action = action;
        e.path = path;
        e.accentSlot = slot++;
        e.badge = badge;
        if (shown)
            entries.push_back(std::move(e));
    }
};

} // namespace

std::vector<ChromeEntry> chromeEntries(ChromeHost host, ChromeIdiom idiom, const ChromeSettings& s,
                                       const std::vector<AggregatedLibrary>& libraries, const ChromeSlots& navSlots)
{
    EntryList list{host, {}, 0};
    const bool liveTv = showLiveTvEntry(s, libraries);
    list.add("toolbar_home", "sidebar-home", "home", "home", ChromeAction::home, QStringLiteral("/home"));
    list.add("toolbar_search", "sidebar-search", "search", "search", ChromeAction::navigate, QStringLiteral("/search"));
    if (s.showShuffleButton)
        list.add("toolbar_shuffle", "sidebar-shuffle", "shuffle", "shuffle", ChromeAction::shuffle);
    if (s.showGenresButton)
        list.add("toolbar_genres", "sidebar-genres", "detailMetadataGenres", "theater_comedy", ChromeAction::navigate, QStringLiteral("/genres"));
    if (s.showFavoritesButton)
        list.add("toolbar_favorites", "sidebar-favorites", "favorites", "favorite", ChromeAction::navigate,
                 QStringLiteral("/favorites"));
    if (liveTv)
        list.add("toolbar_livetv", "sidebar-livetv", "liveTV", "live_tv", ChromeAction::navigate, QStringLiteral("/live-tv"));
    if (!s.kidsMode && s.syncPlayEnabled && s.showSyncPlayButton)
        list.add("toolbar_syncplay", "sidebar-syncplay", "syncPlay", "groups", ChromeAction::syncPlay);
    if (!s.kidsMode)
        list.add("toolbar_tarsel_requests", "sidebar-tarsel-requests", "seerrRequestsTitle", "add_box", ChromeAction::navigate,
                 QStringLiteral("/tarsel/requests"));

    if (!s.kidsMode && s.showLibrariesInToolbar) {
        const std::vector<AggregatedLibrary> libs = navLibraries(s, libraries);
        if (s.showLibrariesIndividually) {
            for (const AggregatedLibrary& l : libs) {
                ChromeEntry e;
                e.key = (host == ChromeHost::toolbar ? QStringLiteral("toolbar_library_") : QStringLiteral("sidebar-library-")) + l.id;
                e.label = l.name;
                e.icon = libraryIconName(l);
                e.action = ChromeAction::library;
                e.path = libraryLocation(l);
                e.libraryId = l.id;
                e.accentSlot = list.slot++;
                list.entries.push_back(std::move(e));
            }
        } else if (!libs.empty()) {
            const bool inlineButton = host == ChromeHost::toolbar && s.navbarPosition == NavbarPosition::top &&
                                      s.navbarAlwaysExpanded && idiom != ChromeIdiom::desktop;
            list.add(inlineButton ? "toolbar_libraries_inline_tv" : "toolbar_libraries", "sidebar-libraries",
                     "adminDrawerLibraries", "video_library", ChromeAction::libraries);
            list.entries.back().inline_ = inlineButton;
        }
    }

    // The navigation navSlots: a slot placed but drawing nothing still takes its colour.
    const bool downloadsOffered = s.showDownloadsButton && idiom != ChromeIdiom::tv;
    if (downloadsOffered)
        list.add("toolbar-downloads", "sidebar-downloads", "savedMedia", "download_for_offline", ChromeAction::downloads, {},
                 navSlots.savedMediaRegistered && navSlots.hasSavedMedia);
    if (s.showFriendsButton && (host == ChromeHost::sidebar || navSlots.socialAvailable))
        list.add("toolbar_friends", "sidebar-friends", "friends", "people", ChromeAction::friends, {},
                 navSlots.achievementsRegistered && navSlots.socialAvailable, navSlots.socialBadge);
    if (s.showServerMessagesButton)
        list.add("toolbar_server_messages", "sidebar-server-messages", "serverMessages", "info_outline",
                 ChromeAction::serverMessages, {}, navSlots.serverMessageCount > 0, navSlots.unreadServerMessages);
    list.add("toolbar_settings", "sidebar-settings", "settings", "settings", ChromeAction::settings);
    return list.entries;
}

QString normalizedChromePath(const QString& path)
{
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        return path.left(path.size() - 1);
    return path;
}

} // namespace orvane
