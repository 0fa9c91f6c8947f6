#include "app/ui/components/kit_facade.h"
#include "app/ui/components/modern_row.h"

#include "app/l10n/current_app_locale.h"
#include "app/ui/components/detail_skeleton_layout.h"
#include "app/ui/components/download_progress.h"
#include "app/ui/components/item_info_row.h"
#include "app/ui/components/message_markdown.h"
#include "app/ui/components/small_components.h"

#include <QColor>
#include <QJSEngine>
#include <QLocale>

#include <algorithm>

namespace orvane {

namespace {

std::optional<QString> textOrNone(const QVariant& v)
{
    if (!v.isValid() || v.isNull() || v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

} // namespace

KitFacade* KitFacade::instance()
{
    static KitFacade* kit = new KitFacade;
    return kit;
}

KitFacade* KitFacade::create(QQmlEngine*, QJSEngine*)
{
    auto* kit = instance();
    QJSEngine::setObjectOwnership(kit, QJSEngine::CppOwnership);
    return kit;
}

void KitFacade::setLayout(KitLayout layout)
{
    if (layout == layout_)
        return;
    layout_ = layout;
    emit layoutChanged();
}

QString KitFacade::layoutName() const
{
    switch (layout_) {
    case KitLayout::tv: return QStringLiteral("tv");
    case KitLayout::phone: return QStringLiteral("phone");
    case KitLayout::desktop: break;
    }
    return QStringLiteral("desktop");
}

void KitFacade::setLayoutName(const QString& name)
{
    setLayout(name == QLatin1String("tv") ? KitLayout::tv
              : name == QLatin1String("phone") ? KitLayout::phone
                                               : KitLayout::desktop);
}

void KitFacade::setDesktopScale(double scale)
{
    if (scale == desktopScale_ || scale <= 0)
        return;
    desktopScale_ = scale;
    emit layoutChanged();
}

QColor KitFacade::withAlpha(const QColor& colour, double alpha) const
{
    QColor c = colour;
    c.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

double KitFacade::aspectRatioForType(const QVariant& type) const
{
    return MediaCardGeometry::aspectRatioForType(textOrNone(type));
}

double KitFacade::focusGap(double width, double minimum) const
{
    return MediaCardGeometry::focusGap(layout_, width, minimum);
}

double KitFacade::layoutHeight(double aspectRatio, double width, double baseFontSize, double baseLineHeight,
                               bool hasSubtitle) const
{
    return MediaCardGeometry::layoutHeight(aspectRatio, width,
                                           baseFontSize > 0 ? std::optional<double>(baseFontSize) : std::nullopt,
                                           baseLineHeight > 0 ? std::optional<double>(baseLineHeight) : std::nullopt,
                                           1.0, hasSubtitle);
}

int KitFacade::maxDecodeWidth(double sourceAspectRatio, double cardAspectRatio) const
{
    return MediaCardGeometry::maxDecodeWidth(sourceAspectRatio > 0 ? std::optional<double>(sourceAspectRatio)
                                                                   : std::nullopt,
                                             cardAspectRatio);
}

QVariantMap KitFacade::cardInputs(const QVariantMap& item) const
{
    const QVariantMap user = item.value(QStringLiteral("UserData")).toMap();
    const QVariant unplayed = user.value(QStringLiteral("UnplayedItemCount"));
    const QVariant percentage = user.value(QStringLiteral("PlayedPercentage"));
    return {
        {QStringLiteral("type"), item.value(QStringLiteral("Type")).toString()},
        {QStringLiteral("title"), item.value(QStringLiteral("Name")).toString()},
        {QStringLiteral("favourite"), user.value(QStringLiteral("IsFavorite")).toBool()},
        {QStringLiteral("played"), user.value(QStringLiteral("Played")).toBool()},
        {QStringLiteral("unplayedCount"), unplayed.isValid() && !unplayed.isNull() ? unplayed.toInt() : -1},
        {QStringLiteral("playedPercentage"), percentage.isValid() && !percentage.isNull() ? percentage.toDouble() : 0.0},
    };
}

QString KitFacade::cornerIndicator(const QString& behavior, bool played, const QString& type, int unplayedCount,
                                   int seerrStatus) const
{
    CardIndicatorInputs in;
    in.behavior = enumFromName(behavior, allEnumValues<WatchedIndicatorBehavior>()).value_or(WatchedIndicatorBehavior::always);
    in.played = played;
    if (!type.isEmpty())
        in.type = type;
    if (unplayedCount >= 0)
        in.unplayedCount = unplayedCount;
    if (seerrStatus >= 0)
        in.seerrStatus = seerrStatus;
    switch (cardCornerIndicator(in)) {
    case CardCornerIndicator::seerrStatus: return QStringLiteral("seerrStatus");
    case CardCornerIndicator::watched: return QStringLiteral("watched");
    case CardCornerIndicator::unplayedCount: return QStringLiteral("unplayedCount");
    case CardCornerIndicator::none: break;
    }
    return QStringLiteral("none");
}

bool KitFacade::showsSeerrMediaTypeBadge(const QString& mediaType) const
{
    return orvane::showsSeerrMediaTypeBadge(mediaType.isEmpty() ? std::nullopt : std::optional<QString>(mediaType));
}

double KitFacade::watchedBadgeIconSize(double diameter) const
{
    return orvane::watchedBadgeIconSize(diameter);
}

QString KitFacade::unplayedBadgeLabel(qint64 count) const
{
    return orvane::unplayedBadgeLabel(count);
}

QString KitFacade::stripMarkdown(const QString& text) const
{
    return orvane::stripMarkdown(text);
}

QVariantList KitFacade::markdownBlocks(const QString& markdown, const QColor& onSurface, const QColor& accent) const
{
    MarkdownColours c;
    c.onSurface = onSurface.name(QColor::HexRgb);
    c.accent = accent.name(QColor::HexRgb);
    return orvane::markdownBlocks(markdown, c);
}

bool KitFacade::isWebLink(const QString& address) const
{
    return orvane::isWebLink(address);
}

QVariantList KitFacade::infoRowParts(const QVariantMap& item, const QString& preformatted) const
{
    QVariantList out;
    for (const InfoRowPart& part : SimpleInfoRow::parts(item, preformatted)) {
        const char* kind = part.kind == InfoRowPart::Kind::lead ? "lead" : part.kind == InfoRowPart::Kind::pill ? "pill" : "text";
        out.append(QVariantMap{{QStringLiteral("kind"), QString::fromLatin1(kind)}, {QStringLiteral("text"), part.text}});
    }
    return out;
}

QString KitFacade::seasonalHolidayTitle(const QString& holidayKey) const
{
    return orvane::seasonalHolidayTitle(holidayKey, currentAppLocalizations());
}

QString KitFacade::reviewMeta(const QVariant& rating, const QVariant& createdAt) const
{
    std::optional<double> r;
    if (rating.isValid() && !rating.isNull())
        r = rating.toDouble();
    std::optional<QDateTime> when;
    if (createdAt.isValid() && !createdAt.isNull())
        when = createdAt.toDateTime();
    return orvane::reviewMeta(r, when, currentAppLocalizations());
}

QString KitFacade::reviewAvatarLetter(const QString& author) const
{
    return orvane::reviewAvatarLetter(author);
}

QString KitFacade::formatCount(qint64 count) const
{
    return QLocale(QLocale::English).toString(count);
}

double KitFacade::modernDetailsOpacity(double progress) const
{
    return orvane::modernDetailsOpacity(progress);
}

double KitFacade::modernPosterOpacity(double t) const
{
    return orvane::modernPosterOpacity(t);
}

double KitFacade::modernDetailsWidth(bool attached, double viewport, double offset, bool hovered, int index, int count,
                                     double expandedWidth, double itemExtent, double spacing, double leading,
                                     double maximumWidth, double trailing) const
{
    ModernDetailsWidthInput in;
    in.attached = attached;
    in.viewport = viewport;
    in.offset = offset;
    in.hovered = hovered;
    in.index = index;
    in.count = count;
    in.expandedWidth = expandedWidth;
    in.itemExtent = itemExtent;
    in.spacing = spacing;
    in.leading = leading;
    in.maximumWidth = maximumWidth;
    in.trailing = trailing;
    in.tv = layout_ == KitLayout::tv;
    return orvane::modernDetailsWidth(in);
}

double KitFacade::modernMetadataBudget(bool hideHomeMediaDescription, bool additionalRatings) const
{
    return orvane::modernMetadataBudget(layout_, hideHomeMediaDescription, additionalRatings);
}

double KitFacade::infoAreaHeight() const
{
    return orvane::infoAreaHeight(layout_, desktopScale_);
}

QVariantMap KitFacade::libraryGridLayout(double offeredWidth, double sideInset, double cardWidth, double aspectRatio) const
{
    const auto g = libraryGridSkeletonLayout(offeredWidth, sideInset, cardWidth, aspectRatio);
    return {{QStringLiteral("columns"), g.columns},
            {QStringLiteral("columnWidth"), g.columnWidth},
            {QStringLiteral("cellHeight"), g.columnWidth / g.cellAspectRatio}};
}

double KitFacade::skeletonCardWidth(double fixedWidth, const QString& posterSize, double aspectRatio) const
{
    const PosterSize size = enumFromName(posterSize, allEnumValues<PosterSize>()).value_or(PosterSize::medium);
    return orvane::skeletonCardWidth(fixedWidth > 0 ? std::optional<double>(fixedWidth) : std::nullopt, size, aspectRatio,
                                     desktopScale_);
}

QVariantMap KitFacade::musicBrowseSizes() const
{
    const auto s = musicBrowseSkeletonSizes(layout_);
    return {{QStringLiteral("sideInset"), s.sideInset},   {QStringLiteral("albumCard"), s.albumCard},
            {QStringLiteral("heroHeight"), s.heroHeight}, {QStringLiteral("heroTop"), s.heroTop},
            {QStringLiteral("heroBottom"), s.heroBottom}, {QStringLiteral("chipStrip"), s.chipStrip}};
}

QVariantMap KitFacade::detailSkeleton(double width, double height, const QString& navbarPosition, double safeTop,
                                      double safeLeft, double safeRight) const
{
    DetailScreenContext c;
    c.layout = layout_;
    c.width = width;
    c.height = height;
    c.desktopScale = desktopScale_;
    c.navbarOnLeft = navbarPosition == QLatin1String("left");
    c.navbarOnTop = navbarPosition == QLatin1String("top");
    c.safeTop = safeTop;
    c.safeLeft = safeLeft;
    c.safeRight = safeRight;
    auto insets = [](const Insets& i) {
        return QVariantMap{{QStringLiteral("left"), i.left}, {QStringLiteral("top"), i.top},
                           {QStringLiteral("right"), i.right}, {QStringLiteral("bottom"), i.bottom}};
    };
    const bool desktopForm = useDesktopDetailLayout(c);
    const QSizeF poster = classicDetailPosterSize(c);
    const bool wide = width >= height;
    const double minimalistSide = wide ? 56 : 20;
    return {
        {QStringLiteral("scale"), desktopScale_},
        {QStringLiteral("landscape"), detailUsesLandscapeLayout(c)},
        {QStringLiteral("desktopForm"), desktopForm},
        {QStringLiteral("posterWidth"), poster.width()},
        {QStringLiteral("posterHeight"), poster.height()},
        {QStringLiteral("portraitGap"), detailPortraitBackdropGap(height, topToolbarBaseHeight(layout_))},
        {QStringLiteral("modernInsets"), insets(modernSkeletonInsets(c))},
        {QStringLiteral("spotlightInsets"), insets(spotlightSkeletonInsets(c))},
        {QStringLiteral("spotlightHeroWidth"), detailUsesLandscapeLayout(c) ? spotlightHeroWidth(width) : -1.0},
        {QStringLiteral("summaryCardHeight"), spotlightSummaryCardHeight(c)},
        {QStringLiteral("wide"), wide},
        {QStringLiteral("nouveauScale"), nouveauHeroScale(width, height)},
        {QStringLiteral("nouveauInsets"), insets(nouveauSkeletonInsets(c))},
        {QStringLiteral("nouveauHeroMinHeight"), nouveauHeroMinHeight(width, height)},
        {QStringLiteral("minimalistSide"), minimalistSide},
        {QStringLiteral("episodeWidth"), minimalistEpisodeCardWidth(wide, width - 2 * minimalistSide, desktopScale_)},
    };
}

QVariantMap KitFacade::downloadStrip(const QVariantList& entries, int batchCount, int batchCompleted) const
{
    std::vector<DownloadEntryView> views;
    for (const QVariant& v : entries) {
        const QVariantMap m = v.toMap();
        DownloadEntryView e;
        e.title = m.value(QStringLiteral("title")).toString();
        e.fraction = m.value(QStringLiteral("fraction"), -1.0).toDouble();
        e.completed = m.value(QStringLiteral("completed")).toBool();
        e.failed = m.value(QStringLiteral("failed")).toBool();
        e.queued = m.value(QStringLiteral("queued")).toBool();
        e.transcode = m.value(QStringLiteral("transcode")).toBool();
        const QVariant eta = m.value(QStringLiteral("etaSeconds"));
        if (eta.isValid() && !eta.isNull())
            e.etaSeconds = eta.toLongLong();
        views.push_back(e);
    }
    const auto view = downloadStripView(views, batchCount, batchCompleted, currentAppLocalizations());
    return {{QStringLiteral("visible"), view.visible},     {QStringLiteral("title"), view.title},
            {QStringLiteral("value"), view.value.value_or(-1)}, {QStringLiteral("trailing"), view.trailing},
            {QStringLiteral("timeLine"), view.timeLine}};
}

QVariantMap KitFacade::seerrDownloadLabel(const QVariantMap& summary, double width, const QString& prefix) const
{
    SeerrDownloadSummaryView s;
    s.fraction = summary.value(QStringLiteral("fraction")).toDouble();
    s.importing = summary.value(QStringLiteral("importing")).toBool();
    s.totalBytes = summary.value(QStringLiteral("totalBytes")).toLongLong();
    s.downloadedBytes = summary.value(QStringLiteral("downloadedBytes")).toLongLong();
    const auto label = orvane::seerrDownloadLabel(s, width, prefix, currentAppLocalizations());
    return {{QStringLiteral("leading"), label.leading},
            {QStringLiteral("percent"), label.percent},
            {QStringLiteral("importing"), label.importing}};
}

double KitFacade::seerrBarScale() const
{
    return orvane::seerrBarScale(layout_, desktopScale_);
}

} // namespace orvane
