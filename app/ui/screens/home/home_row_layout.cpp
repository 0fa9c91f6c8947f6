#include "app/ui/screens/home/home_row_layout.h"

#include "app/ui/screens/home/home_row_cards.h"

#include "app/preference/user_preferences.h"
#include "app/preference_constants/preference_constants.h"

#include <nlohmann/json.hpp>

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

QString rawType(const AggregatedItem& item)
{
    return item.type().value_or(QString());
}

HomeImageType homeImageType(ImageType type)
{
    switch (type) {
    case ImageType::thumb:
        return HomeImageType::thumb;
    case ImageType::banner:
        return HomeImageType::banner;
    case ImageType::poster:
        break;
    }
    return HomeImageType::poster;
}

bool isSquareType(const QString& type)
{
    return type == QLatin1String("MusicAlbum") || type == QLatin1String("MusicArtist")
           || type == QLatin1String("Audio") || type == QLatin1String("Playlist") || type == QLatin1String("Person");
}

} // namespace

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

QString homeRowBuilderName(HomeRowBuilder builder)
{
    switch (builder) {
    case HomeRowBuilder::loading:
        return QStringLiteral("loading");
    case HomeRowBuilder::liveTv:
        return QStringLiteral("liveTv");
    case HomeRowBuilder::onNowShowcase:
        return QStringLiteral("onNowShowcase");
    case HomeRowBuilder::libraryButtons:
        return QStringLiteral("libraryButtons");
    case HomeRowBuilder::media:
        break;
    }
    return QStringLiteral("media");
}

HomeLayoutSettings homeLayoutSettings(const UserPreferences& prefs, HomeLayout layout)
{
    HomeLayoutSettings s;
    s.layout = layout;
    s.uiScale = desktopUiScaleFactor(prefs.get(UserPreferences::desktopUiScale()));
    const auto [portrait, wide] = posterSizeHeights(prefs.get(UserPreferences::posterSize()));
    s.posterHeight = portrait;
    s.wideHeight = wide;
    s.cardFocusExpansion = prefs.get(UserPreferences::cardFocusExpansion());
    s.mediaBarRowPeek = prefs.get(UserPreferences::mediaBarRowPeek());
    s.navbarOnTop = prefs.get(UserPreferences::navbarPosition()) == NavbarPosition::top;
    s.modernStyle = prefs.get(UserPreferences::homeRowsStyle()) == HomeRowsStyle::v2;
    s.modernCardsOnMyMediaRow = prefs.get(UserPreferences::modernCardsOnMyMediaRow());
    s.hideHomeMediaDescription = prefs.get(UserPreferences::hideHomeMediaDescription());
    s.additionalRatings = prefs.get(UserPreferences::homeRowsEnableAdditionalRatings());
    s.classicRowsPadding = static_cast<int>(prefs.get(UserPreferences::classicHomeRowsPadding()));
    s.modernRowsPadding = static_cast<int>(prefs.get(UserPreferences::modernHomeRowsPadding()));
    s.infoOverlay = prefs.get(UserPreferences::homeRowInfoOverlay());
    s.seriesThumbnails = prefs.get(UserPreferences::seriesThumbnailsEnabled());
    s.delayCardExpansion = prefs.get(UserPreferences::delayCardExpansionOnRapidScroll());
    s.cardTransitionMs = modernCardTransitionMs(prefs.get(UserPreferences::modernCardTransitionSpeed()));
    s.continueWatchingPlays =
        prefs.get(UserPreferences::continueWatchingDefaultAction()) == ContinueWatchingDefaultAction::play;
    s.watchedIndicatorBehavior = enumName(prefs.get(UserPreferences::watchedIndicatorBehavior()));
    s.mediaTypeBadgeBehavior = enumName(prefs.get(UserPreferences::mediaTypeBadgeBehavior()));
    s.fullScreenRows = prefs.get(UserPreferences::fullScreenRows());
    if (qGuiApp && qGuiApp->primaryScreen()) {
        s.screenWidth = qGuiApp->primaryScreen()->availableSize().width();
        s.screenHeight = qGuiApp->primaryScreen()->availableSize().height();
    }
    if (prefs.get(UserPreferences::homeRowsUniversalOverride()))
        s.universalImageType = homeImageType(prefs.get(UserPreferences::homeRowsUniversalImageType()));
    if (const auto configured = prefs.homeSectionsConfig()) {
        for (const auto& section : *configured) {
            if (section.kind == HomeSectionKind::builtin)
                continue;
            if (section.pluginSource == HomeSectionPluginSource::seerr)
                s.sectionSubtitles[section.stableId()] = QStringLiteral("Seerr Discovery Rows");
            else if (section.pluginSource == HomeSectionPluginSource::custom)
                s.sectionSubtitles[section.stableId()] = homeCustomSectionSubtitle(section.pluginAdditionalData);
        }
    }
    const std::pair<HomeRowType, HomeSectionType> sections[] = {
        {HomeRowType::resume, HomeSectionType::resume},
        {HomeRowType::resumeAudio, HomeSectionType::resumeAudio},
        {HomeRowType::nextUp, HomeSectionType::nextUp},
        {HomeRowType::latestMedia, HomeSectionType::latestMedia},
        {HomeRowType::recentlyReleased, HomeSectionType::recentlyReleased},
        {HomeRowType::libraryTiles, HomeSectionType::libraryTilesSmall},
        {HomeRowType::collections, HomeSectionType::collections},
        {HomeRowType::genres, HomeSectionType::genres},
        {HomeRowType::playlists, HomeSectionType::playlists},
        {HomeRowType::activeRecordings, HomeSectionType::activeRecordings},
    };
    for (const auto& [rowType, section] : sections)
        s.rowImageTypes[rowType] = homeImageType(prefs.get(UserPreferences::homeRowImageType(section)));
    return s;
}

QString homeCustomSectionSubtitle(const std::optional<QString>& additionalData)
{
    nlohmann::json data = nlohmann::json::parse(additionalData.value_or(QString()).toStdString(), nullptr, false);
    if (!data.is_object())
        data = nlohmann::json::object();
    const auto text = [&](const char* key, const char* fallback) {
        const auto it = data.find(key);
        return it != data.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                   : QString::fromLatin1(fallback);
    };
    const QString source = text("source", "imdb");
    const QString type = text("type", "user_list");
    static const QHash<QString, QString> sources = {{QStringLiteral("imdb"), QStringLiteral("IMDb")},
                                                    {QStringLiteral("tmdb"), QStringLiteral("TMDB")},
                                                    {QStringLiteral("letterboxd"), QStringLiteral("Letterboxd")},
                                                    {QStringLiteral("mdblist"), QStringLiteral("MDBList")}};
    static const QHash<QString, QString> kinds = {{QStringLiteral("user_diary"), QStringLiteral("Diary")},
                                                  {QStringLiteral("watchlist"), QStringLiteral("Watchlist")},
                                                  {QStringLiteral("films"), QStringLiteral("Complete Films")},
                                                  {QStringLiteral("awards_events"), QStringLiteral("Awards/Events")},
                                                  {QStringLiteral("movie_collection"), QStringLiteral("Collection")}};
    QString kind = kinds.value(type, type);
    if (type == QLatin1String("user_list")) {
        if (source == QLatin1String("tmdb"))
            kind = QStringLiteral("List");
        else if (source == QLatin1String("mdblist"))
            kind = QString();
        else
            kind = QStringLiteral("List from URL");
    }
    return (sources.value(source, source.toUpper()) + QLatin1Char(' ') + kind).trimmed();
}

double classicHomeRowOverlayClipTop(bool pinned, double anchor, double extent, double rowTop)
{
    return pinned ? 0 : std::clamp(anchor - rowTop, 0.0, std::max(0.0, extent));
}

namespace {

// How far a row has passed the top band: 0 above anchor + 20, 1 from anchor - 20.
double overlayProgress(double rowTop, double anchor)
{
    return std::clamp((anchor + 20 - rowTop) / 40, 0.0, 1.0);
}

} // namespace

double homeRowOverlayShift(double anchor, double extent, double rowTop)
{
    if (rowTop >= anchor + 20)
        return 0;
    const double p = overlayProgress(rowTop, anchor);
    return p * p * std::max(0.0, extent + rowTop + 10) * 1.5; // ease-in
}

HomeRowShift homeRowShiftFor(bool classic, bool fullModern, bool focused, bool revealed, int distance,
                             double clipTop, double anchor, double extent, double rowTop, double viewport)
{
    if (!revealed && !fullModern)
        return {};
    if (classic) {
        if (clipTop > 0)
            return {false, false, 1, 0, clipTop};
        return {};
    }
    if (focused)
        return {};
    if (distance == 1)
        return {false, true, 0, 0, 0};
    const double bottom = rowTop + extent;
    if (distance > 1 && (bottom <= 0 || rowTop >= viewport))
        return {true, true, 0, 0, 0};
    if (bottom <= anchor + 8)
        return {false, true, 0, 0, 0};
    const double lift = homeRowOverlayShift(anchor, extent, rowTop);
    if (lift > 0)
        return {false, false, std::clamp(1 - 1.4 * overlayProgress(rowTop, anchor), 0.0, 1.0), lift, 0};
    return {};
}

bool HomeRowLayout::fullScreenRows() const
{
    return settings_.fullScreenRows && settings_.layout != HomeLayout::phone;
}

double HomeRowLayout::platformScale() const
{
    return settings_.layout == HomeLayout::tv ? 0.8 * settings_.uiScale : settings_.uiScale;
}

double HomeRowLayout::focusScale() const
{
    return settings_.layout == HomeLayout::tv ? 1.12 : 1.05;
}

double HomeRowLayout::headroomFor(double height) const
{
    const bool expands = settings_.cardFocusExpansion && settings_.layout != HomeLayout::phone;
    return expands ? height * (focusScale() - 1) : 0;
}

double HomeRowLayout::itemSpacing(double width) const
{
    if (!settings_.cardFocusExpansion || settings_.layout == HomeLayout::phone)
        return 12;
    return 12 + width * (focusScale() - 1) / 2;
}

double HomeRowLayout::squareSide() const
{
    return settings_.posterHeight * (settings_.layout == HomeLayout::tv ? 0.8 : 1.0) * settings_.uiScale;
}

bool HomeRowLayout::isSeerrFilterRow(const HomeRow& row)
{
    static const QStringList ids = {QStringLiteral("seerr_shortcuts"), QStringLiteral("seerr_movie_genres"),
                                    QStringLiteral("seerr_series_genres"), QStringLiteral("seerr_studios"),
                                    QStringLiteral("seerr_networks")};
    return ids.contains(row.id);
}

bool HomeRowLayout::isWideArtworkRow(const HomeRow& row)
{
    return isSeerrFilterRow(row) || (row.rowType == HomeRowType::studios && row.id == QLatin1String("studios"));
}

bool HomeRowLayout::isLatestMusicRow(const HomeRow& row)
{
    if (row.rowType != HomeRowType::latestMedia || row.items.empty())
        return false;
    return std::all_of(row.items.begin(), row.items.end(), [](const AggregatedItem& item) {
        const QString type = rawType(item);
        return type == QLatin1String("Audio") || type == QLatin1String("MusicAlbum")
               || type == QLatin1String("MusicArtist");
    });
}

bool HomeRowLayout::isRowModern(const HomeRow& row) const
{
    return settings_.modernStyle && !isWideArtworkRow(row);
}

bool HomeRowLayout::isModernMyMediaStatic(const HomeRow& row) const
{
    return isRowModern(row)
           && (row.rowType == HomeRowType::libraryTiles || row.rowType == HomeRowType::libraryTilesSmall)
           && !settings_.modernCardsOnMyMediaRow;
}

bool HomeRowLayout::showsMediaTypeBadges(const HomeRow& row) const
{
    if (settings_.mediaTypeBadgeBehavior == QLatin1String("never"))
        return false;
    if (settings_.mediaTypeBadgeBehavior != QLatin1String("mixedRowsOnly"))
        return true;
    bool movie = false;
    bool tv = false;
    for (const auto& item : row.items) {
        const QString kind = item.seerrMediaType().value_or(QString()).toLower();
        movie = movie || kind == QLatin1String("movie");
        tv = tv || kind == QLatin1String("tv");
    }
    return movie && tv;
}

HomeRowStyle HomeRowLayout::styleFor(const HomeRow& row) const
{
    HomeRowStyle s;
    if (row.isLoading)
        s.builder = HomeRowBuilder::loading;
    else if (row.rowType == HomeRowType::liveTv)
        s.builder = HomeRowBuilder::liveTv;
    else if (row.rowType == HomeRowType::liveTvOnNow)
        s.builder = HomeRowBuilder::onNowShowcase;
    else if (row.rowType == HomeRowType::libraryTilesSmall)
        s.builder = HomeRowBuilder::libraryButtons;
    s.seerrFilter = isSeerrFilterRow(row);
    s.wideArtwork = isWideArtworkRow(row);
    s.modern = isRowModern(row);
    s.modernStatic = isModernMyMediaStatic(row);
    s.glide = s.builder == HomeRowBuilder::media && s.modern && !row.isAudio && !s.modernStatic
              && settings_.layout != HomeLayout::phone;
    s.genreAccent = row.rowType == HomeRowType::genres && row.id == QLatin1String("genres");
    s.continueWatching = row.rowType == HomeRowType::resume || row.rowType == HomeRowType::nextUp;
    s.mediaTypeBadges = showsMediaTypeBadges(row);
    return s;
}

HomeImageType HomeRowLayout::imageTypeForRow(const HomeRow& row) const
{
    if (row.isAudio)
        return HomeImageType::poster;
    if (isSeerrFilterRow(row))
        return HomeImageType::thumb;
    if (isLatestMusicRow(row))
        return HomeImageType::poster;
    if (settings_.universalImageType)
        return *settings_.universalImageType;
    if (const auto chosen = settings_.rowImageTypes.find(row.rowType); chosen != settings_.rowImageTypes.end())
        return chosen->second;
    // The section's image-type setting defaults to thumb for My Media and poster elsewhere.
    if (row.rowType == HomeRowType::libraryTiles)
        return HomeImageType::thumb;
    return HomeImageType::poster;
}

HomeImageType HomeRowLayout::cardImageType(const HomeRow& row) const
{
    if (isSeerrFilterRow(row))
        return HomeImageType::thumb;
    if (isRowModern(row))
        return isModernMyMediaStatic(row) ? HomeImageType::thumb : HomeImageType::poster;
    return imageTypeForRow(row);
}

double HomeRowLayout::aspectRatioForRowItem(const AggregatedItem& item, const HomeRow& row, HomeImageType type)
{
    if (row.isAudio || row.rowType == HomeRowType::liveTvFavorites)
        return 1.0;
    if (isSeerrFilterRow(row))
        return 16.0 / 9.0;
    const QString kind = rawType(item);
    switch (type) {
    case HomeImageType::banner:
        return 1000.0 / 185.0;
    case HomeImageType::thumb:
        return isSquareType(kind) ? 1.0 : 16.0 / 9.0;
    case HomeImageType::poster:
        break;
    }
    if (isSquareType(kind))
        return 1.0;
    if (kind == QLatin1String("Studio") || kind == QLatin1String("Network"))
        return 16.0 / 9.0;
    return 2.0 / 3.0;
}

double HomeRowLayout::classicImageHeight(double aspectRatio) const
{
    return (aspectRatio > 1 ? settings_.wideHeight : settings_.posterHeight) * platformScale();
}

double HomeRowLayout::classicRowPadding(const HomeRow& row) const
{
    if (fullScreenRows())
        return 0;
    if (row.rowType == HomeRowType::libraryTiles || row.rowType == HomeRowType::libraryTilesSmall)
        return 0;
    if (settings_.layout == HomeLayout::phone)
        return settings_.classicRowsPadding;
    return std::max(0, settings_.classicRowsPadding - 10);
}

double HomeRowLayout::metadataBudget(const HomeRow& row) const
{
    if (row.rowType == HomeRowType::libraryTiles)
        return 38;
    if (settings_.layout == HomeLayout::phone)
        return settings_.hideHomeMediaDescription ? 90 : 130;
    return 175 + (settings_.additionalRatings ? 8 : 0);
}

double HomeRowLayout::headerPaddingTop(bool modern) const
{
    if (modern)
        return 6;
    return settings_.layout == HomeLayout::phone ? 16 : 6;
}

QString HomeRowLayout::rowSubtitle(const HomeRow& row) const
{
    if (const QString fixed = homeRowSubtitle(row); !fixed.isEmpty())
        return fixed;
    const auto section = settings_.sectionSubtitles.find(row.id);
    return section == settings_.sectionSubtitles.end() ? QString() : section->second;
}

bool HomeRowLayout::hasSubtitle(const HomeRow& row) const
{
    if (row.rowType == HomeRowType::liveTv || row.rowType == HomeRowType::liveTvOnNow
        || row.rowType == HomeRowType::libraryTilesSmall)
        return false;
    return !rowSubtitle(row).isEmpty();
}

HomeRowMetrics HomeRowLayout::metricsFor(const HomeRow& row) const
{
    const double f = settings_.uiScale;
    const double s = platformScale();
    const bool phone = settings_.layout == HomeLayout::phone;
    const HomeRowStyle style = styleFor(row);
    HomeRowMetrics m;
    m.baseHeight = settings_.posterHeight * s;

    switch (style.builder) {
    case HomeRowBuilder::liveTv: {
        const double u = tenantUnit();
        m.itemExtent = m.cardWidth = m.collapsedWidth = m.expandedWidth = 300 * u;
        m.imageHeight = 110 * u;
        m.spacing = 24 * u;
        m.stripHeight = 110 * u + 10;
        m.stripTopPadding = 5;
        m.contentHeight = m.stripHeight;
        break;
    }
    case HomeRowBuilder::onNowShowcase: {
        const double u = tenantUnit();
        m.itemExtent = m.cardWidth = m.collapsedWidth = m.expandedWidth = 320 * u;
        m.imageHeight = 180 * u;
        m.spacing = 24 * u;
        m.stripHeight = 180 * u + 8 * u + 40 * u + 10;
        m.stripTopPadding = 5;
        m.contentHeight = m.stripHeight;
        break;
    }
    case HomeRowBuilder::libraryButtons: {
        const double side = squareSide();
        m.itemExtent = m.cardWidth = m.collapsedWidth = m.expandedWidth = side;
        m.imageHeight = side;
        m.headroom = headroomFor(side);
        m.spacing = itemSpacing(side);
        m.contentHeight = 56 * f + side;
        m.stripHeight = m.contentHeight + m.headroom;
        m.stripTopPadding = m.headroom + 5;
        break;
    }
    case HomeRowBuilder::loading:
    case HomeRowBuilder::media: {
        const double portrait = row.isAudio ? 1.0 : 2.0 / 3.0;
        const double landscape = row.isAudio ? 1.0 : 16.0 / 9.0;
        const double h = m.baseHeight;
        m.collapsedWidth = portrait * h;
        m.unclampedExpandedWidth = landscape * h;
        const double n = settings_.navbarOnTop ? (settings_.layout == HomeLayout::tv ? 48 : 0) : (phone ? 0 : 56);
        const double margin = phone ? 0 : 16;
        if (style.modern) {
            m.maximumWidth = std::max(m.collapsedWidth,
                                      settings_.screenWidth - (n + margin) - 16 - settings_.rightSafeInset - 16);
            m.expandedWidth = std::clamp(m.unclampedExpandedWidth, m.collapsedWidth, m.maximumWidth);
            m.metadataBudget = metadataBudget(row);
            m.itemExtent = style.modernStatic ? m.expandedWidth : m.collapsedWidth;
            m.imageHeight = h;
            m.contentHeight = m.metadataBudget * f + h;
            m.leadingInset = 16;
        } else {
            m.maximumWidth = m.collapsedWidth;
            m.expandedWidth = m.unclampedExpandedWidth;
            const HomeImageType type = cardImageType(row);
            double tallest = 0;
            for (std::size_t i = 0; i < row.items.size(); ++i) {
                const double r = aspectRatioForRowItem(row.items[i], row, type);
                const double ih = classicImageHeight(r);
                tallest = std::max(tallest, ih);
                if (i == 0)
                    m.itemExtent = ih * r;
            }
            if (row.items.empty()) {
                tallest = settings_.posterHeight * s;
                m.itemExtent = tallest * portrait;
            }
            m.imageHeight = tallest;
            m.contentHeight = tallest + 50 * f + classicRowPadding(row);
        }
        if (style.builder == HomeRowBuilder::loading)
            m.itemExtent = m.collapsedWidth;
        m.cardWidth = m.itemExtent;
        m.headroom = headroomFor(m.imageHeight);
        m.spacing = itemSpacing(m.itemExtent);
        m.stripHeight = m.contentHeight + m.headroom + 10 * f;
        m.stripTopPadding = m.headroom + 5 * f;
        break;
    }
    }

    // Tiles and buttons take the modern rows' leading inset in the V2 style.
    if (style.builder == HomeRowBuilder::liveTv || style.builder == HomeRowBuilder::onNowShowcase
        || style.builder == HomeRowBuilder::libraryButtons)
        m.leadingInset = settings_.modernStyle ? 16 : 0;
    const bool modernHeader = settings_.modernStyle;
    m.headerHeight = headerPaddingTop(modernHeader) + (modernHeader ? 1 : 8) + 20 * f
                     + (hasSubtitle(row) ? 18 * f : 0);
    m.slotHeight = staticRowHeight(row, m);
    m.topSpacing = std::max(0.0, (m.slotHeight - rowContentHeight(row, m)) * (style.modern ? 0.1 : 0.5));
    return m;
}

double HomeRowLayout::rowContentHeight(const HomeRow& row, const HomeRowMetrics& m) const
{
    const double f = settings_.uiScale;
    const double a = 34 * f;
    if (row.isLoading)
        return 220 * f + a;
    if (row.rowType == HomeRowType::liveTv || row.rowType == HomeRowType::liveTvOnNow
        || row.rowType == HomeRowType::libraryTilesSmall)
        return squareSide() + 56 * f + a;
    const double body = isRowModern(row) ? m.imageHeight + m.metadataBudget * f
                                         : m.imageHeight + 50 * f + classicRowPadding(row);
    return body + headroomFor(m.imageHeight) + a;
}

double HomeRowLayout::staticRowHeight(const HomeRow& row, const HomeRowMetrics& m) const
{
    const double f = settings_.uiScale;
    const bool modern = isRowModern(row);
    const bool desktop = settings_.layout == HomeLayout::desktop;
    const bool tags = row.rowType == HomeRowType::liveTv || row.rowType == HomeRowType::liveTvOnNow;
    // Body: the strip.
    const double body = m.stripHeight;
    // Header.
    const double top = headerPaddingTop(modern) + (modern ? 1 : 8);
    double header = 0;
    if (desktop && tags)
        header = top + 40;
    else
        header = 20 * f + top + (hasSubtitle(row) ? 18 * f : 0);
    // Padding between rows.
    double padding = 0;
    const bool myMedia = row.rowType == HomeRowType::libraryTiles || row.rowType == HomeRowType::libraryTilesSmall;
    if (!fullScreenRows() && !(desktop && tags)) {
        if (modern) {
            const double g = std::clamp(settings_.modernRowsPadding - 400.0, -40.0, 200.0);
            if (settings_.layout == HomeLayout::phone)
                padding = g / 2 + 20;
            else
                padding = g + (myMedia ? 100 : 0);
        } else if (myMedia) {
            padding = std::clamp(settings_.classicRowsPadding - 10.0, 0.0, 120.0);
        }
    }
    const double height = header + body + padding;
    if (!fullScreenRows())
        return height;
    // A full-screen row fills the screen below the band the chrome keeps at the top.
    const double k = settings_.layout == HomeLayout::tv ? 95 : (settings_.navbarOnTop ? 80 : 0);
    double band = 0;
    if (settings_.modernStyle)
        band = std::max(56.0, settings_.topSafeInset + k + 8);
    else if (settings_.infoOverlay)
        band = settings_.topSafeInset + k + (k != 0 ? 8 : 14) + 198 * f + 8;
    else
        band = settings_.topSafeInset + 56;
    return std::max(height, settings_.screenHeight - band);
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

bool HomeRowLayout::showsInfoOverlay() const
{
    return settings_.layout != HomeLayout::phone && !settings_.modernStyle && settings_.infoOverlay;
}

double HomeRowLayout::infoTop() const
{
    const double band = toolbarBand();
    return band + (band != 0 ? 8 : 14);
}

double HomeRowLayout::rowsTopInset() const
{
    if (showsInfoOverlay())
        return infoTop() + 198 * settings_.uiScale;
    if (fullScreenRows())
        return settings_.modernStyle ? std::max(48.0, toolbarBand()) : settings_.topSafeInset + 48;
    return toolbarBand();
}

double HomeRowLayout::toolbarBand() const
{
    switch (settings_.layout) {
    case HomeLayout::tv:
        if (fullScreenRows())
            return 95;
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
    if (rows.empty() || !settings_.mediaBarRowPeek || settings_.layout == HomeLayout::phone || fullScreenRows())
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
