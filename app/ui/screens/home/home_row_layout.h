#pragma once
// Home row geometry, computed from formulas before the rows are laid out: which builder draws a
// row and in which style (classic or modern), card sizes per row kind, each row slot's height
// and top offset, the line at which a focused row rests and the scroll offset that brings it
// there, and which row Up and Down lead to.
#include <QString>

#include <map>
#include <optional>
#include <vector>

#include "app/data/models/home_row.h"

namespace orvane {

class UserPreferences;

enum class HomeLayout { desktop, tv, phone };
enum class HomeImageType { poster, thumb, banner };

QString homeImageTypeName(HomeImageType type);

// The component that draws a row.
enum class HomeRowBuilder { loading, liveTv, onNowShowcase, libraryButtons, media };
QString homeRowBuilderName(HomeRowBuilder builder);

// Everything the home rows read from the preferences, fixed while the screen is shown.
struct HomeLayoutSettings {
    HomeLayout layout = HomeLayout::desktop;
    double uiScale = 1.0;           // f: desktop UI scale factor
    double posterHeight = 180;      // P: cards at most square (poster size "large")
    double wideHeight = 132;        // W: wider cards
    bool cardFocusExpansion = true;
    bool navbarOnTop = true;
    double mediaBarExtent = 0;      // height of the media-bar slot above the rows (0: none)
    bool mediaBarRowPeek = true;    // the first row peeks out under a full-height media bar
    double screenWidth = 1280;
    double screenHeight = 720;
    double rightSafeInset = 0;
    double topSafeInset = 0;
    bool fullScreenRows = false;    // every row fills the screen below the top band (not on phones)

    bool modernStyle = true;        // rows style v2
    bool modernCardsOnMyMediaRow = false;
    bool hideHomeMediaDescription = false;
    bool additionalRatings = true;
    int classicRowsPadding = 30;
    int modernRowsPadding = 360;
    bool infoOverlay = false;       // the item information pinned above the rows
    bool seriesThumbnails = false;
    bool delayCardExpansion = true;
    int cardTransitionMs = 180;
    bool continueWatchingPlays = false;
    QString watchedIndicatorBehavior = QStringLiteral("always");
    QString mediaTypeBadgeBehavior = QStringLiteral("always");
    // The image kind the user chose for the sections behind these row types (absent: the
    // default, thumb for My Media and poster elsewhere).
    std::map<HomeRowType, HomeImageType> rowImageTypes;
    // One image kind for every row, when the user overrides the per-section kinds.
    std::optional<HomeImageType> universalImageType;
    // The subtitles of rows of configured Seerr and custom-list sections, by the section's
    // stable id (the id of its row).
    std::map<QString, QString> sectionSubtitles;
};

// The subtitle of a custom list section from its additional data ({"source", "type"}): the
// source's name and the list's kind ("IMDb List from URL", "TMDB List", "Letterboxd Diary").
QString homeCustomSectionSubtitle(const std::optional<QString>& additionalData);

// How a row slot is drawn while rows scroll under the pinned information (classic rows) or in
// full-screen modern rows: hidden, kept out of pointer input, faded, lifted and clipped at its top.
struct HomeRowShift {
    bool offstage = false;
    bool ignorePointer = false;
    double opacity = 1;
    double lift = 0;
    double clipTop = 0;
    bool operator==(const HomeRowShift&) const = default;
};

// How far a classic row scrolled under the pinned information is cut off at its top (0 when
// the row holds focus).
double classicHomeRowOverlayClipTop(bool pinned, double anchor, double extent, double rowTop);
// How far a modern row leaving the top band is lifted.
double homeRowOverlayShift(double anchor, double extent, double rowTop);
HomeRowShift homeRowShiftFor(bool classic, bool fullModern, bool focused, bool revealed, int distance,
                             double clipTop, double anchor, double extent, double rowTop, double viewport);

// The settings from the user's preferences for a layout.
HomeLayoutSettings homeLayoutSettings(const UserPreferences& prefs, HomeLayout layout);

// How the dispatcher draws one row.
struct HomeRowStyle {
    HomeRowBuilder builder = HomeRowBuilder::media;
    bool seerrFilter = false;
    bool wideArtwork = false;
    bool modern = false;
    bool modernStatic = false;   // My Media shown as fixed landscape cards in the modern style
    bool glide = false;          // cards open by the row's glide
    bool genreAccent = false;    // the genres row draws its cards in the theme's focus-border colour
    bool continueWatching = false;
    bool mediaTypeBadges = false;
};

struct HomeRowMetrics {
    double baseHeight = 0;        // H: image height of a modern card, poster height of the row
    double imageHeight = 0;       // T: tallest image
    double collapsedWidth = 0;
    double expandedWidth = 0;     // clamped to the room on screen (modern rows)
    double unclampedExpandedWidth = 0;
    double maximumWidth = 0;
    double itemExtent = 0;        // stride of the row less the spacing
    double cardWidth = 0;         // width of a card at rest
    double contentHeight = 0;     // C: cards with their text or metadata budget
    double headroom = 0;          // room above a card for its focus scale
    double spacing = 0;
    double leadingInset = 0;
    double stripHeight = 0;       // the strip of cards: content, headroom and padding
    double stripTopPadding = 0;
    double headerHeight = 0;
    double slotHeight = 0;        // the row's extent in the list
    double topSpacing = 0;        // space above the row that centres it in its slot
    double metadataBudget = 0;
};

class HomeRowLayout {
public:
    explicit HomeRowLayout(HomeLayoutSettings settings = {}) : settings_(std::move(settings)) {}
    const HomeLayoutSettings& settings() const { return settings_; }

    double platformScale() const;
    double focusScale() const;
    double headroomFor(double height) const;
    double itemSpacing(double width) const;
    double squareSide() const;
    double tenantUnit() const { return settings_.screenWidth / 1920.0; }
    // Full-screen rows are on (never on the phone layout).
    bool fullScreenRows() const;

    static bool isSeerrFilterRow(const HomeRow& row);
    static bool isWideArtworkRow(const HomeRow& row);
    static bool isLatestMusicRow(const HomeRow& row);
    bool isRowModern(const HomeRow& row) const;
    bool isModernMyMediaStatic(const HomeRow& row) const;
    bool showsMediaTypeBadges(const HomeRow& row) const;
    // The dispatcher's table: builder and style flags of a row.
    HomeRowStyle styleFor(const HomeRow& row) const;

    // The image kind the row asks for, and the one its cards show.
    HomeImageType imageTypeForRow(const HomeRow& row) const;
    HomeImageType cardImageType(const HomeRow& row) const;
    // Width over height of one card of a row.
    static double aspectRatioForRowItem(const AggregatedItem& item, const HomeRow& row, HomeImageType type);
    // The image height of a classic card of that aspect ratio.
    double classicImageHeight(double aspectRatio) const;
    double classicRowPadding(const HomeRow& row) const;
    double metadataBudget(const HomeRow& row) const;
    double headerPaddingTop(bool modern) const;
    // The small line under a row's title; empty for most rows.
    QString rowSubtitle(const HomeRow& row) const;
    // Whether the header carries a subtitle line (never for live-TV and library-button rows).
    bool hasSubtitle(const HomeRow& row) const;

    HomeRowMetrics metricsFor(const HomeRow& row) const;

    // Offsets of the row slots below the media bar, and the total height.
    std::vector<double> rowOffsets(const std::vector<HomeRow>& rows) const;
    double contentHeight(const std::vector<HomeRow>& rows) const;
    // The focused item's information pinned above the rows (classic style, not on a phone).
    bool showsInfoOverlay() const;
    // The top of that information, and the line at which rows rest.
    double infoTop() const;
    // Where a focused row's slot rests, from the top of the view.
    double rowsTopInset() const;
    // Room above the first row when there is no media bar: the rows start at their resting line.
    // The scroll range runs from -topMargin() to the content height less the viewport.
    double topMargin() const;
    // The scroll offset that rests row `index` at the top inset, clamped to the scrollable range.
    double snapOffsetForRow(const std::vector<HomeRow>& rows, int index, double viewportHeight) const;
    // The row slot a free scroll at `offset` settles on (the nearest resting offset).
    int rowNearestOffset(const std::vector<HomeRow>& rows, double offset, double viewportHeight) const;

    // How far the first row reaches up over the bottom of a full-height media bar: its header and
    // the top half of its cards (0: no peek, on the phone layout, with the peek off or no rows).
    double mediaBarRowPeek(const std::vector<HomeRow>& rows) const;

    // A row that can take focus: loaded and holding items (the live-TV tags row always).
    static bool isFocusableRow(const HomeRow& row);
    // The next focusable row above (up) or below `from`; -1 when there is none.
    static int nextFocusableRow(const std::vector<HomeRow>& rows, int from, bool up);

private:
    // The band the navigation chrome keeps at the top.
    double toolbarBand() const;
    double staticRowHeight(const HomeRow& row, const HomeRowMetrics& m) const;
    double rowContentHeight(const HomeRow& row, const HomeRowMetrics& m) const;

    HomeLayoutSettings settings_;
};

} // namespace orvane
