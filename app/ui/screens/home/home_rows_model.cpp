#include "app/ui/screens/home/home_rows_model.h"

#include "app/ui/components/artwork_urls.h"
#include "app/ui/screens/home/home_row_cards.h"
#include "app/ui/screens/home/home_row_prefetch.h"
#include "app/util/time_format.h"
#include "app/ui/screens/home/home_view_model.h"
#include "app/ui/screens/home/live_tv_on_now_card.h"
#include "server_core/api/image_api.h"

#include <QGuiApplication>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

std::optional<QString> textAt(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::optional<QString> imageTag(const Json& raw, const char* kind)
{
    const auto tags = raw.find("ImageTags");
    if (tags == raw.end() || !tags->is_object())
        return std::nullopt;
    return textAt(*tags, kind);
}

std::optional<QString> firstOf(const Json& raw, const char* key)
{
    const auto list = raw.find(key);
    if (list == raw.end() || !list->is_array() || list->empty() || !(*list)[0].is_string())
        return std::nullopt;
    return QString::fromStdString((*list)[0].get<std::string>());
}

// The same card: same id, server and record. A refresh parses the records afresh, so an
// unchanged card comes back as an equal map rather than the same one.
bool sameCard(const AggregatedItem& a, const AggregatedItem& b)
{
    return a.id() == b.id() && a.serverId() == b.serverId()
           && (a.sharedRawData() == b.sharedRawData() || a.rawData() == b.rawData());
}

bool sameItems(const std::vector<AggregatedItem>& a, const std::vector<AggregatedItem>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameCard);
}

bool sameRow(const HomeRow& a, const HomeRow& b)
{
    return a.id == b.id && a.title == b.title && a.rowType == b.rowType && a.isLoading == b.isLoading
           && a.totalCount == b.totalCount && a.isAudio == b.isAudio && sameItems(a.items, b.items);
}

double devicePixelRatio()
{
    return std::clamp(qGuiApp ? qGuiApp->devicePixelRatio() : 1.0, 1.0, 2.0);
}

} // namespace

QString homeCardImageUrl(const AggregatedItem& item, HomeImageType type, ImageApi& images, int maxHeight)
{
    const Json& raw = item.rawData();
    const QString kind = textAt(raw, "Type").value_or(QString());
    if (kind == QLatin1String("Audio") || kind == QLatin1String("MusicAlbum"))
        return audioArtUrl(raw, &images, maxHeight).value_or(QString());
    const int wideWidth = static_cast<int>(std::lround(maxHeight * 16.0 / 9.0));
    if (type == HomeImageType::thumb) {
        if (const auto tag = imageTag(raw, "Thumb"))
            return images.getThumbImageUrl(item.id(), wideWidth, tag);
        if (kind == QLatin1String("Episode"))
            if (const auto tag = imageTag(raw, "Primary"))
                return images.getPrimaryImageUrl(item.id(), std::nullopt, maxHeight, tag);
        if (const auto tag = firstOf(raw, "BackdropImageTags"))
            return images.getBackdropImageUrl(item.id(), wideWidth, 0, tag);
        const auto parent = textAt(raw, "ParentBackdropItemId");
        if (const auto tag = firstOf(raw, "ParentBackdropImageTags"); parent && tag)
            return images.getBackdropImageUrl(*parent, wideWidth, 0, tag);
        const auto series = textAt(raw, "SeriesId");
        if (const auto tag = textAt(raw, "SeriesThumbImageTag"); series && tag)
            return images.getThumbImageUrl(*series, wideWidth, tag);
    } else if (kind == QLatin1String("Episode") || kind == QLatin1String("Season")) {
        const auto series = textAt(raw, "SeriesId");
        if (const auto tag = textAt(raw, "SeriesPrimaryImageTag"); series && tag)
            return images.getPrimaryImageUrl(*series, std::nullopt, maxHeight, tag);
    }
    if (const auto tag = imageTag(raw, "Primary"))
        return images.getPrimaryImageUrl(item.id(), std::nullopt, maxHeight, tag);
    return {};
}

QString homeFocusedImageUrl(const AggregatedItem& item, ImageApi& images, int maxHeight, bool seriesThumbnails)
{
    const Json& raw = item.rawData();
    const QString kind = textAt(raw, "Type").value_or(QString());
    const int wide = static_cast<int>(std::lround(maxHeight * 16.0 / 9.0));
    const auto parentBackdrop = item.parentBackdropItemId();
    const QStringList parentBackdropTags = item.parentBackdropImageTags();
    if ((kind == QLatin1String("Genre") || kind == QLatin1String("MusicGenre")) && parentBackdrop
        && !parentBackdropTags.isEmpty())
        return images.getBackdropImageUrl(*parentBackdrop, wide, 0, parentBackdropTags.first());
    if (item.serverId() == QLatin1String("seerr")) {
        const QString path = textAt(raw, "BackdropPath").value_or(QString());
        return path.startsWith(QLatin1String("http")) ? path : QString();
    }
    if (!seriesThumbnails && kind == QLatin1String("Episode"))
        if (const auto tag = imageTag(raw, "Primary"))
            return images.getPrimaryImageUrl(item.id(), wide, maxHeight, tag);
    if (const auto tag = imageTag(raw, "Thumb"))
        return images.getThumbImageUrl(item.id(), wide, tag);
    const auto parentThumb = item.parentThumbItemId();
    if (const auto tag = item.parentThumbImageTag(); parentThumb && tag)
        return images.getThumbImageUrl(*parentThumb, wide, tag);
    if (const QStringList tags = item.backdropImageTags(); !tags.isEmpty())
        return images.getBackdropImageUrl(item.id(), wide, 0, tags.first());
    if (parentBackdrop && !parentBackdropTags.isEmpty())
        return images.getBackdropImageUrl(*parentBackdrop, wide, 0, parentBackdropTags.first());
    if (const auto tag = imageTag(raw, "Primary"))
        return images.getPrimaryImageUrl(item.id(), wide, maxHeight, tag);
    return {};
}

// ---- the cards of one row ----

HomeRowItemsModel::HomeRowItemsModel(ImageApi* images, QObject* parent) : QAbstractListModel(parent), images_(images)
{
}

int HomeRowItemsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QHash<int, QByteArray> HomeRowItemsModel::roleNames() const
{
    return {{ItemRole, "item"},
            {ItemIdRole, "itemId"},
            {ImageUrlRole, "imageUrl"},
            {NameRole, "name"},
            {FocusedImageUrlRole, "focusedImageUrl"},
            {CardAspectRole, "cardAspect"},
            {CardImageHeightRole, "cardImageHeight"},
            {TitleLineRole, "titleLine"},
            {SubtitleRole, "subtitle"},
            {OpenSubtitleRole, "openSubtitle"},
            {OverviewRole, "overview"},
            {CommunityRatingRole, "communityRating"},
            {CriticRatingRole, "criticRating"},
            {PersonalRatingRole, "personalRating"},
            {ExpansionKeyRole, "expansionKey"},
            {SeerrMediaTypeRole, "seerrMediaType"},
            {IconRole, "icon"},
            {WideImageRole, "wideImage"},
            {ChannelNameRole, "channelName"},
            {ProgrammePictureRole, "programmePicture"},
            {ChannelLogoRole, "channelLogo"},
            {AiringProgressRole, "airingProgress"}};
}

double HomeRowItemsModel::aspectAt(int index) const
{
    const AggregatedItem& item = items_[static_cast<std::size_t>(index)];
    if (style_.modernStatic)
        return row_.isAudio ? 1.0 : 16.0 / 9.0;
    if (style_.modern)
        return row_.isAudio ? 1.0 : 2.0 / 3.0;
    return HomeRowLayout::aspectRatioForRowItem(item, row_, type_);
}

QString HomeRowItemsModel::imageUrlAt(int index) const
{
    if (!images_ || index < 0 || index >= count())
        return {};
    const AggregatedItem& item = items_[static_cast<std::size_t>(index)];
    const double aspect = aspectAt(index);
    const double height = style_.modern && !style_.modernStatic ? layout_.settings().posterHeight * layout_.platformScale()
                                                                : layout_.classicImageHeight(aspect);
    return homeCardImageUrl(item, type_, *images_, static_cast<int>(std::lround(height * pixelRatio_)));
}

QVariant HomeRowItemsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const int at = index.row();
    const AggregatedItem& item = items_[static_cast<std::size_t>(at)];
    switch (role) {
    case ItemRole: {
        QVariantMap map = jsonToVariant(item.rawData()).toMap();
        map.insert(QStringLiteral("imageUrl"), imageUrlAt(at));
        map.insert(QStringLiteral("serverId"), item.serverId());
        map.insert(QStringLiteral("route"), homeItemRoute(row_, item, layout_.settings().continueWatchingPlays));
        if (images_)
            map.insert(QStringLiteral("backdropUrl"), homeCardImageUrl(item, HomeImageType::thumb, *images_, 720));
        return map;
    }
    case ItemIdRole:
        return item.id();
    case ImageUrlRole:
        return imageUrlAt(at);
    case NameRole:
        return item.name();
    case FocusedImageUrlRole: {
        if (!images_ || !style_.modern || style_.modernStatic || row_.isAudio)
            return QString();
        const double h = layout_.settings().posterHeight * layout_.platformScale();
        const bool series = layout_.settings().seriesThumbnails;
        return homeFocusedImageUrl(item, *images_, static_cast<int>(std::lround(h * pixelRatio_)), series);
    }
    case CardAspectRole:
        return aspectAt(at);
    case CardImageHeightRole:
        return style_.modern ? layout_.settings().posterHeight * layout_.platformScale()
                             : layout_.classicImageHeight(aspectAt(at));
    case TitleLineRole:
        return homeCardText(item, row_, style_.modern).title;
    case SubtitleRole:
        return homeCardText(item, row_, style_.modern).subtitle;
    case OpenSubtitleRole:
        return homeCardText(item, row_, style_.modern).openSubtitle;
    case OverviewRole:
        return row_.isAudio ? QString() : cleanOverview(item.overview());
    case CommunityRatingRole:
        if (const auto r = item.communityRating())
            return *r;
        return {};
    case CriticRatingRole:
        if (const auto r = item.criticRating())
            return static_cast<int>(*r);
        return {};
    case PersonalRatingRole:
        if (const auto r = item.personalRating())
            return *r;
        return {};
    case ExpansionKeyRole:
        return item.serverId() + QLatin1Char(':') + item.id() + QLatin1Char(':') + row_.id;
    case SeerrMediaTypeRole:
        return style_.mediaTypeBadges ? item.seerrMediaType().value_or(QString()) : QString();
    case IconRole:
        return homeIconForCollectionType(textAt(item.rawData(), "CollectionType").value_or(QString()));
    case WideImageRole: {
        const auto it = item.rawData().find("PrimaryImageAspectRatio");
        return it == item.rawData().end() || !it->is_number() || it->get<double>() >= 1.0;
    }
    case ChannelNameRole:
        return textAt(item.rawData(), "ChannelName").value_or(QString());
    case ProgrammePictureRole:
        return images_ ? liveTvProgramPictureUrl(item.rawData(), *images_, 480) : QString();
    case ChannelLogoRole:
        return images_ ? liveTvChannelLogoUrl(item.rawData(), *images_, 320) : QString();
    case AiringProgressRole:
        if (const auto airing = Airing::of(item.rawData()))
            return airing->progress(defaultClock().wallNow().toLocalTime());
        return {};
    default:
        return {};
    }
}

QVariantMap HomeRowItemsModel::get(int index) const
{
    return data(this->index(index), ItemRole).toMap();
}

void HomeRowItemsModel::setRow(const HomeRow& row, const HomeRowLayout& layout, int rowIndex, double pixelRatio)
{
    const HomeImageType type = layout.cardImageType(row);
    const HomeRowStyle style = layout.styleFor(row);
    // Everything of the row the cards read besides their records (a cached first paint does not
    // know whether a row is audio, the refresh does).
    const bool sameShape = type == type_ && rowIndex == rowIndex_ && pixelRatio == pixelRatio_
                           && style.modern == style_.modern && style.mediaTypeBadges == style_.mediaTypeBadges
                           && row.id == row_.id && row.rowType == row_.rowType && row.isAudio == row_.isAudio;
    type_ = type;
    rowIndex_ = rowIndex;
    pixelRatio_ = pixelRatio;
    style_ = style;
    layout_ = layout;
    row_ = row;
    row_.items.clear();
    const std::vector<AggregatedItem>& next = row.items;
    const std::size_t old = items_.size();
    std::size_t common = 0;
    while (common < old && common < next.size() && items_[common].id() == next[common].id())
        ++common;
    if (!sameShape || common < old) {
        if (common == old && old == next.size()) {
            // Same cards, new data (user data or artwork size).
            items_ = next;
            if (old > 0)
                emit dataChanged(index(0), index(static_cast<int>(old) - 1));
            return;
        }
        beginResetModel();
        items_ = next;
        endResetModel();
        emit countChanged();
        return;
    }
    // The old cards are a prefix of the new ones: take over the new records (an equal one
    // silently), tell the views of each run of changed cards, append the rest.
    int runStart = -1;
    for (std::size_t i = 0; i <= old; ++i) {
        bool changed = false;
        if (i < old && items_[i].sharedRawData() != next[i].sharedRawData()) {
            changed = !sameCard(items_[i], next[i]);
            items_[i] = next[i];
        }
        if (changed && runStart < 0)
            runStart = static_cast<int>(i);
        if (!changed && runStart >= 0) {
            emit dataChanged(index(runStart), index(static_cast<int>(i) - 1));
            runStart = -1;
        }
    }
    if (next.size() > old) {
        beginInsertRows({}, static_cast<int>(old), static_cast<int>(next.size()) - 1);
        items_.insert(items_.end(), next.begin() + static_cast<std::ptrdiff_t>(old), next.end());
        endInsertRows();
        emit countChanged();
    }
}

// ---- the rows ----

HomeRowsModel::HomeRowsModel(HomeViewModel& viewModel, HomeLayoutSettings layout, Clock& clock, QObject* parent)
    : QAbstractListModel(parent), viewModel_(viewModel), layout_(layout),
      prefetch_(std::make_unique<HomeRowPrefetch>(clock))
{
    connect(&viewModel_, &HomeViewModel::rowsChanged, this, &HomeRowsModel::sync);
    connect(&viewModel_, &HomeViewModel::loadingChanged, this, &HomeRowsModel::loadingChanged);
    sync();
}

HomeRowsModel::~HomeRowsModel() = default;

QString HomeRowsModel::layoutName() const
{
    switch (layout_.settings().layout) {
    case HomeLayout::tv:
        return QStringLiteral("tv");
    case HomeLayout::phone:
        return QStringLiteral("phone");
    case HomeLayout::desktop:
        break;
    }
    return QStringLiteral("desktop");
}

bool HomeRowsModel::isLoading() const
{
    return viewModel_.isLoading();
}

int HomeRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QHash<int, QByteArray> HomeRowsModel::roleNames() const
{
    return {{RowIdRole, "rowId"},           {TitleRole, "title"},           {RowTypeRole, "rowType"},
            {IsLoadingRole, "isLoading"},   {IsAudioRole, "isAudio"},       {ItemsRole, "items"},
            {HasMoreRole, "hasMore"},       {ImageTypeRole, "imageType"},   {CardWidthRole, "cardWidth"},
            {ImageHeightRole, "imageHeight"}, {StripHeightRole, "stripHeight"}, {SlotHeightRole, "slotHeight"},
            {SpacingRole, "spacing"},       {HeadroomRole, "headroom"},     {FocusableRole, "focusable"},
            {BuilderRole, "builder"},       {ModernRole, "modern"},         {GlideRole, "usesGlide"},
            {ModernStaticRole, "modernStatic"}, {SeerrFilterRole, "seerrFilter"}, {GenreAccentRole, "genreAccent"},
            {MediaTypeBadgesRole, "mediaTypeBadges"}, {SubtitleTextRole, "subtitle"},
            {CollapsedWidthRole, "collapsedWidth"}, {ExpandedWidthRole, "expandedWidth"},
            {MaximumWidthRole, "maximumWidth"}, {ItemExtentRole, "itemExtent"}, {BaseHeightRole, "baseHeight"},
            {ContentHeightRole, "contentHeight"}, {LeadingInsetRole, "leadingInset"},
            {StripTopPaddingRole, "stripTopPadding"}, {HeaderHeightRole, "headerHeight"},
            {TopSpacingRole, "topSpacing"}, {MetadataBudgetRole, "metadataBudget"}};
}

QVariant HomeRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const HomeRow& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case RowIdRole:
        return row.id;
    case TitleRole:
        return row.title;
    case RowTypeRole:
        return homeRowTypeName(row.rowType);
    case IsLoadingRole:
        return row.isLoading;
    case IsAudioRole:
        return row.isAudio;
    case ItemsRole:
        return QVariant::fromValue<QObject*>(items_[static_cast<std::size_t>(index.row())]);
    case HasMoreRole:
        return row.hasMore();
    case ImageTypeRole:
        return homeImageTypeName(layout_.imageTypeForRow(row));
    case FocusableRole:
        return HomeRowLayout::isFocusableRow(row);
    case SubtitleTextRole:
        return layout_.rowSubtitle(row);
    default:
        break;
    }
    const HomeRowStyle style = layout_.styleFor(row);
    switch (role) {
    case BuilderRole:
        return homeRowBuilderName(style.builder);
    case ModernRole:
        return style.modern;
    case GlideRole:
        return style.glide;
    case ModernStaticRole:
        return style.modernStatic;
    case SeerrFilterRole:
        return style.seerrFilter;
    case GenreAccentRole:
        return style.genreAccent;
    case MediaTypeBadgesRole:
        return style.mediaTypeBadges;
    default:
        break;
    }
    const HomeRowMetrics m = layout_.metricsFor(row);
    switch (role) {
    case CardWidthRole:
        return m.cardWidth;
    case ImageHeightRole:
        return m.imageHeight;
    case StripHeightRole:
        return m.stripHeight;
    case SlotHeightRole:
        return m.slotHeight;
    case SpacingRole:
        return m.spacing;
    case HeadroomRole:
        return m.headroom;
    case CollapsedWidthRole:
        return m.collapsedWidth;
    case ExpandedWidthRole:
        return m.expandedWidth;
    case MaximumWidthRole:
        return m.maximumWidth;
    case ItemExtentRole:
        return m.itemExtent;
    case BaseHeightRole:
        return m.baseHeight;
    case ContentHeightRole:
        return m.contentHeight;
    case LeadingInsetRole:
        return m.leadingInset;
    case StripTopPaddingRole:
        return m.stripTopPadding;
    case HeaderHeightRole:
        return m.headerHeight;
    case TopSpacingRole:
        return m.topSpacing;
    case MetadataBudgetRole:
        return m.metadataBudget;
    default:
        return {};
    }
}

HomeRowItemsModel* HomeRowsModel::itemsAt(int row) const
{
    return row >= 0 && row < rowCount() ? items_[static_cast<std::size_t>(row)] : nullptr;
}

void HomeRowsModel::fillItems(int index)
{
    const HomeRow& row = rows_[static_cast<std::size_t>(index)];
    if (row.rowType != HomeRowType::liveTv) {
        items_[static_cast<std::size_t>(index)]->setRow(row, layout_, index, devicePixelRatio());
        return;
    }
    // The live-TV row opens with the tile of the live-TV hub, then one tile per tag.
    HomeRow withHub = row;
    Json hub = Json::object();
    hub["Name"] = "Live TV";
    hub["Type"] = "LiveTvHub";
    withHub.items.insert(withHub.items.begin(), AggregatedItem(QString::fromLatin1(kLiveTvHubId), QString(), hub));
    items_[static_cast<std::size_t>(index)]->setRow(withHub, layout_, index, devicePixelRatio());
}

void HomeRowsModel::sync()
{
    const std::vector<HomeRow> next = viewModel_.rows();
    QSet<QString> nextIds;
    for (const auto& row : next)
        nextIds.insert(row.id);
    for (int i = rowCount() - 1; i >= 0; --i) {
        if (nextIds.contains(rows_[static_cast<std::size_t>(i)].id))
            continue;
        beginRemoveRows({}, i, i);
        rows_.erase(rows_.begin() + i);
        delete items_[static_cast<std::size_t>(i)];
        items_.erase(items_.begin() + i);
        endRemoveRows();
    }
    // The rows that stay keep their order in every change the view model makes; anything else
    // is shown afresh.
    QSet<QString> kept;
    for (const auto& row : rows_)
        kept.insert(row.id);
    std::vector<QString> keptOrder;
    for (const auto& row : next)
        if (kept.contains(row.id))
            keptOrder.push_back(row.id);
    bool sameOrder = keptOrder.size() == rows_.size();
    for (std::size_t i = 0; sameOrder && i < keptOrder.size(); ++i)
        sameOrder = keptOrder[i] == rows_[i].id;
    if (!sameOrder) {
        beginResetModel();
        for (auto* model : items_)
            delete model;
        items_.clear();
        rows_ = next;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            items_.push_back(new HomeRowItemsModel(&viewModel_.imageApiForServer(QString()), this));
            fillItems(static_cast<int>(i));
        }
        endResetModel();
        emit layoutChanged();
        return;
    }
    for (std::size_t j = 0; j < next.size(); ++j) {
        const int at = static_cast<int>(j);
        if (j >= rows_.size() || rows_[j].id != next[j].id) {
            beginInsertRows({}, at, at);
            rows_.insert(rows_.begin() + at, next[j]);
            items_.insert(items_.begin() + at, new HomeRowItemsModel(&viewModel_.imageApiForServer(QString()), this));
            fillItems(at);
            endInsertRows();
            continue;
        }
        // An unchanged row takes over the new records without a word to the views.
        const bool changed = !sameRow(rows_[j], next[j]);
        rows_[j] = next[j];
        fillItems(at);
        if (changed)
            emit dataChanged(index(at), index(at));
    }
    emit layoutChanged();
}

int HomeRowsModel::nextFocusableRow(int from, bool up) const
{
    return HomeRowLayout::nextFocusableRow(rows_, from, up);
}

bool HomeRowsModel::isFocusable(int row) const
{
    return row >= 0 && row < rowCount() && HomeRowLayout::isFocusableRow(rows_[static_cast<std::size_t>(row)]);
}

int HomeRowsModel::firstFocusableRow() const
{
    return HomeRowLayout::nextFocusableRow(rows_, -1, false);
}

double HomeRowsModel::snapOffset(int row, double viewportHeight) const
{
    return layout_.snapOffsetForRow(rows_, row, viewportHeight);
}

double HomeRowsModel::rowOffset(int row) const
{
    const auto offsets = layout_.rowOffsets(rows_);
    return row >= 0 && row < static_cast<int>(offsets.size()) ? offsets[static_cast<std::size_t>(row)] : 0;
}

int HomeRowsModel::rowNearestOffset(double offset, double viewportHeight) const
{
    return layout_.rowNearestOffset(rows_, offset, viewportHeight);
}

void HomeRowsModel::cardsShown(int row, int lastVisible)
{
    HomeRowItemsModel* model = itemsAt(row);
    if (!model)
        return;
    const HomeRow& data = rows_[static_cast<std::size_t>(row)];
    // Within a page of the end of what is loaded: ask for the next page.
    if (data.hasMore() && lastVisible >= model->count() - HomeViewModel::kPageSize / 2)
        viewModel_.loadMoreForRow(row);
    QStringList urls;
    for (int i = lastVisible + 1; i < std::min(model->count(), lastVisible + 8); ++i)
        urls << model->imageUrlAt(i);
    const HomeRowMetrics m = layout_.metricsFor(data);
    prefetch_->request(urls, static_cast<int>(std::lround(m.cardWidth * devicePixelRatio())));
}

void HomeRowsModel::rowsShown(int firstRow, int lastRow)
{
    for (int r = std::max(0, firstRow); r <= lastRow && r < rowCount(); ++r) {
        HomeRowItemsModel* model = itemsAt(r);
        QStringList urls;
        for (int i = 0; i < std::min(model->count(), 8); ++i)
            urls << model->imageUrlAt(i);
        const HomeRowMetrics m = layout_.metricsFor(rows_[static_cast<std::size_t>(r)]);
        prefetch_->request(urls, static_cast<int>(std::lround(m.cardWidth * devicePixelRatio())));
        // The lead card of a modern row opens first when focus comes down.
        prefetchOpenArtwork(r, {0});
    }
}

void HomeRowsModel::setScreenWidth(double width)
{
    if (width <= 0 || std::abs(width - layout_.settings().screenWidth) < 0.5)
        return;
    HomeLayoutSettings settings = layout_.settings();
    settings.screenWidth = width;
    layout_ = HomeRowLayout(settings);
    for (int i = 0; i < rowCount(); ++i)
        fillItems(i);
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1));
    emit layoutChanged();
}

void HomeRowsModel::prefetchOpenArtwork(int row, std::initializer_list<int> indices)
{
    HomeRowItemsModel* model = itemsAt(row);
    if (!model)
        return;
    const HomeRow& data = rows_[static_cast<std::size_t>(row)];
    const HomeRowStyle style = layout_.styleFor(data);
    if (!style.modern || style.modernStatic || data.isAudio)
        return;
    QStringList urls;
    for (int i : indices)
        if (i >= 0 && i < model->count())
            urls << model->index(i).data(HomeRowItemsModel::FocusedImageUrlRole).toString();
    urls.removeAll(QString());
    const HomeRowMetrics m = layout_.metricsFor(data);
    prefetch_->request(urls, static_cast<int>(std::lround(m.unclampedExpandedWidth * devicePixelRatio())));
}

void HomeRowsModel::cardFocused(int row, int index)
{
    prefetchOpenArtwork(row, {index + 1, index - 1});
}

void HomeRowsModel::returnedToHome()
{
    viewModel_.returnedToHome();
}

} // namespace orvane
