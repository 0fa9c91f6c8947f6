#include "app/data/utils/latest_media_row_normalizer.h"

#include "app/data/models/item_fields.h"
#include "app/preference/user_preferences.h"

#include <QSet>

#include <nlohmann/json.hpp>

namespace orvane {

using namespace itemfields;

bool isTvCollectionType(const std::optional<QString>& collectionType)
{
    if (!collectionType)
        return false;
    const QString lower = collectionType->toLower();
    return lower == QLatin1String("tvshows") || lower == QLatin1String("shows");
}

std::optional<AggregatedItem> seriesCardForLatestTvItem(const AggregatedItem& item)
{
    const auto type = item.type();
    if (type == QLatin1String("Series"))
        return item;
    const bool isSeason = type == QLatin1String("Season");
    if (type != QLatin1String("Episode") && !isSeason)
        return std::nullopt;
    const auto seriesId = item.seriesId();
    const auto seriesNameRaw = item.seriesName();
    if (!seriesId || !seriesNameRaw || seriesNameRaw->trimmed().isEmpty())
        return std::nullopt;
    const QString seriesName = seriesNameRaw->trimmed();

    auto primary = item.seriesPrimaryImageTag();
    if (!primary && isSeason)
        primary = item.parentPrimaryImageTag();
    std::optional<QString> thumb;
    if (item.parentThumbItemId() == seriesId)
        thumb = item.parentThumbImageTag();
    const QStringList parentBackdrops = item.parentBackdropImageTags();
    const bool useBackdrops = item.parentBackdropItemId() == seriesId && !parentBackdrops.isEmpty();
    const Json* imageTagsIn = strictMap(item.rawData(), "ImageTags");

    Json copy = item.rawData();
    copy["Id"] = seriesId->toStdString();
    copy["Type"] = "Series";
    copy["Name"] = seriesName.toStdString();
    copy.erase("IndexNumber");
    copy.erase("ParentIndexNumber");
    if (useBackdrops) {
        Json tags = Json::array();
        for (const QString& tag : parentBackdrops)
            tags.push_back(tag.toStdString());
        copy["BackdropImageTags"] = std::move(tags);
    } else {
        copy.erase("BackdropImageTags");
    }
    Json imageTags = imageTagsIn ? *imageTagsIn : Json::object();
    if (primary && !primary->isEmpty()) {
        imageTags["Primary"] = primary->toStdString();
        copy["PrimaryImageTag"] = primary->toStdString();
    } else {
        imageTags.erase("Primary");
        copy.erase("PrimaryImageTag");
    }
    copy["PrimaryImageItemId"] = seriesId->toStdString();
    if (thumb && !thumb->isEmpty())
        imageTags["Thumb"] = thumb->toStdString();
    else
        imageTags.erase("Thumb");
    copy["ImageTags"] = std::move(imageTags);
    return AggregatedItem(*seriesId, item.serverId(), std::move(copy));
}

std::vector<AggregatedItem> collapseLatestTvItems(const std::vector<AggregatedItem>& items)
{
    std::vector<AggregatedItem> out;
    QSet<QString> seen;
    for (const auto& item : items) {
        AggregatedItem entry = seriesCardForLatestTvItem(item).value_or(item);
        if (seen.contains(entry.id()))
            continue;
        seen.insert(entry.id());
        out.push_back(std::move(entry));
    }
    return out;
}

std::vector<AggregatedItem> normalizeLatestMediaItems(std::vector<AggregatedItem> items, std::size_t limit,
                                                      const std::optional<QString>& collectionType)
{
    bool collapse = isTvCollectionType(collectionType);
    if (!collectionType) {
        for (const auto& item : items) {
            const auto type = item.type();
            if (type == QLatin1String("Episode") || type == QLatin1String("Season")) {
                collapse = true;
                break;
            }
        }
    }
    if (collapse)
        items = collapseLatestTvItems(items);
    if (items.size() > limit)
        items.resize(limit, items.front());
    return items;
}

std::optional<QStringList> recentlyReleasedItemTypesFor(const std::optional<QString>& collectionType,
                                                        const std::function<RecentlyReleasedSeriesType()>& seriesType)
{
    const QString lower = collectionType.value_or(QString()).toLower();
    if (lower == QLatin1String("tvshows") || lower == QLatin1String("shows")) {
        switch (seriesType ? seriesType() : RecentlyReleasedSeriesType::series) {
        case RecentlyReleasedSeriesType::season: return QStringList{QStringLiteral("Season")};
        case RecentlyReleasedSeriesType::episode: return QStringList{QStringLiteral("Episode")};
        default: return QStringList{QStringLiteral("Series")};
        }
    }
    if (lower == QLatin1String("movies"))
        return QStringList{QStringLiteral("Movie")};
    if (lower == QLatin1String("music"))
        return QStringList{QStringLiteral("MusicAlbum")};
    if (lower == QLatin1String("books"))
        return QStringList{QStringLiteral("Book"), QStringLiteral("AudioBook")};
    if (lower == QLatin1String("audiobooks"))
        return QStringList{QStringLiteral("AudioBook"), QStringLiteral("Audio")};
    return std::nullopt;
}

} // namespace orvane
