#include "app/data/utils/library_utils.h"

#include "app/data/models/item_fields.h"
#include "app/util/time_format.h"
#include "server_core/api/image_api.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>

namespace orvane {

using namespace itemfields;

namespace {

constexpr int kBackdropWidth = 960;

QString idOf(const Json& map) { return jsonTextForm(map, "Id").value_or(QString()); }

QStringList backdropTags(const Json& map)
{
    QStringList tags;
    const Json* list = jsonField(map, "BackdropImageTags");
    if (list && list->is_array())
        for (const Json& tag : *list)
            if (tag.is_string() && !tag.get<std::string>().empty())
                tags.push_back(QString::fromStdString(tag.get<std::string>()));
    return tags;
}

} // namespace

GenreArtwork resolveGenreOwnArtwork(const Json& genre, ImageApi& images, int maxWidth)
{
    const auto primary = lenientText(genre, "PrimaryImageTag");
    const auto ratio = lenientReal(genre, "PrimaryImageAspectRatio");
    const Json* tags = lenientMap(genre, "ImageTags");
    const auto thumb = tags ? lenientText(*tags, "Thumb") : std::nullopt;
    const QString id = idOf(genre);
    const bool hasThumb = thumb && !thumb->isEmpty();
    const bool portraitPrimary = primary && !primary->isEmpty() && ratio && *ratio < 1.0;
    if (!hasThumb && !portraitPrimary)
        return {};
    GenreArtwork art;
    art.hasOwnArtwork = true;
    art.image = hasThumb ? images.getThumbImageUrl(id, maxWidth, thumb)
                         : images.getPrimaryImageUrl(id, maxWidth, std::nullopt, primary);
    const QStringList backdrops = backdropTags(genre);
    if (!backdrops.isEmpty())
        art.backdrop = images.getBackdropImageUrl(id, kBackdropWidth, 0, backdrops.front());
    return art;
}

GenreArtwork resolveGenreFallbackArtwork(const QSet<QString>& usedIds, ImageApi& images,
                                         const std::vector<Json>& items, int maxWidth)
{
    if (items.empty())
        return {};
    std::vector<const Json*> ordered;
    for (const Json& item : items)
        if (usedIds.isEmpty() || !usedIds.contains(idOf(item)))
            ordered.push_back(&item);
    if (!usedIds.isEmpty())
        for (const Json& item : items)
            if (usedIds.contains(idOf(item)))
                ordered.push_back(&item);

    const Json* source = nullptr;
    std::optional<QString> image;
    for (const Json* item : ordered)
        if (const QStringList tags = backdropTags(*item); !tags.isEmpty()) {
            source = item;
            image = images.getBackdropImageUrl(idOf(*item), maxWidth, 0, tags.front());
            break;
        }
    if (!source)
        for (const Json* item : ordered) {
            const auto tag = lenientText(*item, "PrimaryImageTag");
            const auto ratio = lenientReal(*item, "PrimaryImageAspectRatio");
            if (tag && ratio && *ratio >= 1.0) {
                source = item;
                image = images.getPrimaryImageUrl(idOf(*item), maxWidth, std::nullopt, tag);
                break;
            }
        }
    if (!source)
        for (const Json* item : ordered)
            if (const auto tag = lenientText(*item, "PrimaryImageTag")) {
                source = item;
                image = images.getPrimaryImageUrl(idOf(*item), maxWidth, std::nullopt, tag);
                break;
            }
    if (!source)
        return {};
    std::optional<QString> backdrop;
    for (const Json* item : ordered) {
        if (ordered.size() >= 2 && item == source)
            continue;
        if (const QStringList tags = backdropTags(*item); !tags.isEmpty()) {
            backdrop = images.getBackdropImageUrl(idOf(*item), kBackdropWidth, 0, tags.front());
            break;
        }
    }
    if (!backdrop)
        if (const QStringList tags = backdropTags(*source); !tags.isEmpty())
            backdrop = images.getBackdropImageUrl(idOf(*source), kBackdropWidth, 0, tags.front());
    GenreArtwork art;
    art.image = image;
    art.backdrop = backdrop ? backdrop : image;
    art.sourceItemId = idOf(*source);
    return art;
}

QString alphabetSortKey(const AggregatedItem& item)
{
    const auto sortName = lenientText(item.rawData(), "SortName");
    return foldAccents((sortName ? *sortName : item.name()).trimmed()).toUpper();
}

QString alphabetBucketOf(const AggregatedItem& item)
{
    const QString key = alphabetSortKey(item);
    if (!key.isEmpty() && key.at(0) >= QLatin1Char('A') && key.at(0) <= QLatin1Char('Z'))
        return key.left(1);
    return QStringLiteral("#");
}

bool matchesAlphabetBucket(const AggregatedItem& item, const QString& bucket)
{
    const QString key = alphabetSortKey(item);
    if (key.isEmpty())
        return false;
    const bool leadingLetter = key.at(0) >= QLatin1Char('A') && key.at(0) <= QLatin1Char('Z');
    if (bucket == QLatin1String("#"))
        return !leadingLetter;
    return key.startsWith(bucket.toUpper());
}

bool showsMediaTypeBadges(MediaTypeBadgeBehavior behavior, const std::vector<AggregatedItem>& items)
{
    if (behavior == MediaTypeBadgeBehavior::always)
        return true;
    if (behavior == MediaTypeBadgeBehavior::never)
        return false;
    bool movie = false;
    bool tv = false;
    for (const auto& item : items) {
        const QString type = item.seerrMediaType().value_or(QString()).toLower();
        movie = movie || type == QLatin1String("movie");
        tv = tv || type == QLatin1String("tv");
        if (movie && tv)
            return true;
    }
    return false;
}

bool hasPlaylistEntryId(const AggregatedItem& item)
{
    return !jsonTextForm(item.rawData(), "PlaylistItemId").value_or(QString()).isEmpty();
}

} // namespace orvane
