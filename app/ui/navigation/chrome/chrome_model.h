#pragma once
// What the navigation chrome shows, as plain data: which chrome surrounds a page (top toolbar,
// left sidebar or bottom bar) for an interface idiom and the stored bar position, the toolbar's
// measures, and the ordered navigation entries of the toolbar and the sidebar with their accent
// navSlots. Everything here is a pure function of its inputs; the QML chrome draws the result.
#include "app/preference_constants/preference_constants.h"

#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace orvane {

class UserPreferences;
// One library view (app/data/repositories/user_views_repository.h). Declared only, so that the
// chrome's headers stay clear of the server models.
struct AggregatedLibrary;

enum class ChromeIdiom { desktop, phone, tv };
enum class ChromeKind { toolbar, sidebar, bottomBar };

QString chromeIdiomName(ChromeIdiom idiom);
QString chromeKindName(ChromeKind kind);

// The preferences the chrome reads, taken at once from the catalogue.
struct ChromeSettings {
    NavbarPosition navbarPosition = NavbarPosition::top;
    bool kidsMode = false;
    bool showLiveTvButton = true;
    bool showShuffleButton = false;
    bool showGenresButton = true;
    bool showFavoritesButton = true;
    bool syncPlayEnabled = false;
    bool showSyncPlayButton = false;
    bool showLibrariesInToolbar = true;
    bool showLibrariesIndividually = false;
    bool showDownloadsButton = true;
    bool showFriendsButton = false;
    bool showServerMessagesButton = false;
    bool navbarAlwaysExpanded = false;
    ClockBehavior clockBehavior = ClockBehavior::always;
    bool use24HourClock = false;
    bool enableMultiServerLibraries = false;
    QString navbarColor = QStringLiteral("black");
    int navbarOpacity = 50;
    quint32 focusColor = 0xFFFFFFFF;

    static ChromeSettings read(const UserPreferences& prefs);
};

// The bottom bar exists only in the phone layout.
bool allowBottomNavbar(ChromeIdiom idiom);
std::vector<NavbarPosition> availableNavbarPositions(ChromeIdiom idiom);
NavbarPosition sanitizeNavbarPosition(NavbarPosition position, ChromeIdiom idiom);
ChromeKind chooseChrome(ChromeIdiom idiom, NavbarPosition position);

// The toolbar's measures for one build.
struct ToolbarMetrics {
    double baseHeight = 80;     // content height
    double musicBarExtra = 0;   // added while an audio item is current
    double horizontalInset = 32;
    double verticalInset = 10;
    double rowHeight = 60;
    double gap = 12;
    bool showClock = true;
    bool showAvatar = true;
    bool showBackArrow = false;
    double avatarLetterSize = 22;
    double sideReserve = 0;
    bool stacked = true; // areas laid over each other (landscape); false: in one row
    double height() const { return baseHeight + musicBarExtra; }
};

struct ToolbarMetricsInput {
    ChromeIdiom idiom = ChromeIdiom::desktop;
    ClockBehavior clockBehavior = ClockBehavior::always;
    QString currentPath;
    bool showBackButton = false;
    bool audioCurrent = false;
    double windowWidth = 1280;
    double windowHeight = 720;
};
ToolbarMetrics toolbarMetrics(const ToolbarMetricsInput& in);
double toolbarBaseHeight(ChromeIdiom idiom);
double musicBarExtraHeight(ChromeIdiom idiom, bool audioCurrent);

// What an entry does when activated.
enum class ChromeAction { home, navigate, shuffle, syncPlay, libraries, library, downloads, friends, serverMessages, settings };

struct ChromeEntry {
    QString key;      // identity key ("toolbar_home", "sidebar-home", "toolbar_library_<id>")
    QString labelKey; // catalogue key, empty when `label` is the text itself (a library name)
    QString label;
    QString icon;     // icon name of the kit
    ChromeAction action = ChromeAction::navigate;
    QString path;     // target of navigate and library entries
    QString libraryId;
    int accentSlot = 0; // position in the theme's navigation colour cycle
    int badge = 0;
    bool inline_ = false; // the libraries button is the inline strip rather than the dropdown

    QVariantMap toVariant() const;
};

// The services behind the three navigation navSlots; absent services hide their slot.
struct ChromeSlots {
    bool savedMediaRegistered = false;
    bool hasSavedMedia = false; // saved or running
    bool achievementsRegistered = false;
    bool socialAvailable = false;
    int socialBadge = 0;
    int serverMessageCount = 0;
    int unreadServerMessages = 0;
};

bool isLiveTvLibrary(const AggregatedLibrary& library);
bool showLiveTvEntry(const ChromeSettings& s, const std::vector<AggregatedLibrary>& libraries);
// The libraries the chrome lists: live-TV libraries are left out when the Live TV entry shows
// or in kids mode.
std::vector<AggregatedLibrary> navLibraries(const ChromeSettings& s, const std::vector<AggregatedLibrary>& libraries);
// The route a library opens.
QString libraryLocation(const AggregatedLibrary& library);
QString libraryIconName(const AggregatedLibrary& library);
bool librariesEqual(const std::vector<AggregatedLibrary>& a, const std::vector<AggregatedLibrary>& b);

enum class ChromeHost { toolbar, sidebar };
// The ordered entries of the toolbar's centre pill or the sidebar's list.
std::vector<ChromeEntry> chromeEntries(ChromeHost host, ChromeIdiom idiom, const ChromeSettings& s,
                                       const std::vector<AggregatedLibrary>& libraries, const ChromeSlots& navSlots);

// Drops one trailing "/" from a path longer than one character.
QString normalizedChromePath(const QString& path);

} // namespace orvane
