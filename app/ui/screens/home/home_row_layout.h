#pragma once
// Home row geometry, computed from formulas before the rows are laid out: card sizes per row
// kind, each row slot's height and top offset, the line at which a focused row rests and the
// scroll offset that brings it there, and which row Up and Down lead to.
#include <QString>

#include <vector>

#include "app/data/models/home_row.h"

namespace orvane {

enum class HomeLayout { desktop, tv, phone };
enum class HomeImageType { poster, thumb, banner };

QString homeImageTypeName(HomeImageType type);

struct HomeRowMetrics {
    double cardWidth = 0;
    double imageHeight = 0;
    double headroom = 0;      // room above and below a card for its focus scale
    double stripHeight = 0;   // cards with title lines, headroom and padding
    double headerHeight = 0;
    double slotHeight = 0;    // header + strip
    double spacing = 0;
};

struct HomeLayoutSettings {
    HomeLayout layout = HomeLayout::desktop;
    double uiScale = 1.0;           // desktop UI scale factor
    double posterHeight = 220;      // P: cards at most square
    double wideHeight = 150;        // W: wider cards
    bool cardFocusExpansion = true;
    bool navbarOnTop = true;
    double mediaBarExtent = 0;      // height of the media-bar slot above the rows (0: none)
    bool mediaBarRowPeek = true;    // the first row peeks out under a full-height media bar
};

class HomeRowLayout {
public:
    explicit HomeRowLayout(HomeLayoutSettings settings = {}) : settings_(settings) {}
    const HomeLayoutSettings& settings() const { return settings_; }

    double platformScale() const;
    double focusScale() const;
    // The image kind a row's cards show.
    static HomeImageType imageTypeForRow(const HomeRow& row);
    // Width over height of a row's cards.
    static double aspectRatioForRow(const HomeRow& row);
    HomeRowMetrics metricsFor(const HomeRow& row) const;

    // Offsets of the row slots below the media bar, and the total height.
    std::vector<double> rowOffsets(const std::vector<HomeRow>& rows) const;
    double contentHeight(const std::vector<HomeRow>& rows) const;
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
    HomeLayoutSettings settings_;
};

} // namespace orvane
