#include "app/ui/screens/home/home_row_layout.h"

#include <algorithm>
#include <cmath>

namespace orvane {

QString homeImageTypeName(HomeImageType type)
{
    switch (type) {
    case HomeImageType::thumb:
        return QStringLiteral("thumb");
    case HomeImageType::banner:
        return QStringLiteral("banner");
    case HomeImageType::poster:
        break;
    }
    return QStringLiteral("poster");
}

double HomeRowLayout::platformScale() const
{
    return settings_.layout == HomeLayout::tv ? 0.8 * settings_.uiScale : settings_.uiScale;
}

double HomeRowLayout::focusScale() const
{
    return settings_.layout == HomeLayout::tv ? 1.12 : 1.05;
}

HomeImageType HomeRowLayout::imageTypeForRow(const HomeRow& row)
{
    switch (row.rowType) {
    case HomeRowType::resume:
    case HomeRowType::nextUp:
    case HomeRowType::libraryTiles:
    case HomeRowType::libraryTilesSmall:
    case HomeRowType::liveTvOnNow:
    case HomeRowType::activeRecordings:
        return HomeImageType::thumb;
    case HomeRowType::studios:
        return HomeImageType::thumb;
    default:
        return HomeImageType::poster;
    }
}

double HomeRowLayout::aspectRatioForRow(const HomeRow& row)
{
    if (row.isAudio || row.rowType == HomeRowType::audioAlbums || row.rowType == HomeRowType::audioArtists
        || row.rowType == HomeRowType::resumeAudio)
        return 1.0;
    return imageTypeForRow(row) == HomeImageType::thumb ? 16.0 / 9.0 : 2.0 / 3.0;
}

HomeRowMetrics HomeRowLayout::metricsFor(const HomeRow& row) const
{
    const double s = platformScale();
    const double f = settings_.uiScale;
    const double ratio = aspectRatioForRow(row);
    HomeRowMetrics m;
    m.imageHeight = (ratio > 1 ? settings_.wideHeight : settings_.posterHeight) * s;
    m.cardWidth = std::round(m.imageHeight * ratio);
    const bool expands = settings_.cardFocusExpansion && settings_.layout != HomeLayout::phone;
    m.headroom = expands ? m.imageHeight * (focusScale() - 1) : 0;
    m.spacing = std::max(12.0, m.cardWidth * (focusScale() - 1) / 2 + 8);
    m.stripHeight = m.imageHeight + 50 * f + m.headroom + 10 * f;
    const double headerTop = settings_.layout == HomeLayout::phone ? 16 : 6;
    m.headerHeight = headerTop + 8 + 20 * f;
    m.slotHeight = m.headerHeight + m.stripHeight;
    return m;
}

std::vector<double> HomeRowLayout::rowOffsets(const std::vector<HomeRow>& rows) const
{
    std::vector<double> out;
    out.reserve(rows.size());
    double y = settings_.mediaBarExtent;
    for (const auto& row : rows) {
        out.push_back(y);
        y += metricsFor(row).slotHeight;
    }
    return out;
}

double HomeRowLayout::contentHeight(const std::vector<HomeRow>& rows) const
{
    double y = settings_.mediaBarExtent;
    for (const auto& row : rows)
        y += metricsFor(row).slotHeight;
    return y;
}

double HomeRowLayout::rowsTopInset() const
{
    switch (settings_.layout) {
    case HomeLayout::tv:
        return settings_.navbarOnTop ? 45 : 15;
    case HomeLayout::phone:
        return settings_.navbarOnTop ? 60 : 0;
    case HomeLayout::desktop:
        break;
    }
    return settings_.navbarOnTop ? 80 : 0;
}

double HomeRowLayout::topMargin() const
{
    return settings_.mediaBarExtent > 0 ? 0 : rowsTopInset();
}

double HomeRowLayout::snapOffsetForRow(const std::vector<HomeRow>& rows, int index, double viewportHeight) const
{
    if (index < 0 || index >= static_cast<int>(rows.size()))
        return -topMargin();
    const double minExtent = -topMargin();
    const double maxExtent = std::max(minExtent, contentHeight(rows) - viewportHeight);
    const double target = rowOffsets(rows)[static_cast<std::size_t>(index)] - rowsTopInset();
    return std::clamp(target, minExtent, maxExtent);
}

int HomeRowLayout::rowNearestOffset(const std::vector<HomeRow>& rows, double offset, double viewportHeight) const
{
    int best = -1;
    double bestDistance = 0;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const double distance = std::abs(snapOffsetForRow(rows, i, viewportHeight) - offset);
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

double HomeRowLayout::mediaBarRowPeek(const std::vector<HomeRow>& rows) const
{
    if (rows.empty() || !settings_.mediaBarRowPeek || settings_.layout == HomeLayout::phone)
        return 0;
    const HomeRowMetrics first = metricsFor(rows.front());
    return first.headerHeight + 5 * settings_.uiScale + first.headroom + first.imageHeight / 2;
}

bool HomeRowLayout::isFocusableRow(const HomeRow& row)
{
    if (row.isLoading)
        return false;
    return row.rowType == HomeRowType::liveTv || !row.items.empty();
}

int HomeRowLayout::nextFocusableRow(const std::vector<HomeRow>& rows, int from, bool up)
{
    const int count = static_cast<int>(rows.size());
    for (int i = up ? from - 1 : from + 1; i >= 0 && i < count; i += up ? -1 : 1)
        if (isFocusableRow(rows[static_cast<std::size_t>(i)]))
            return i;
    return -1;
}

} // namespace orvane
