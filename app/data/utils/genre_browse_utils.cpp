#include "app/data/utils/genre_browse_utils.h"

#include "app/data/models/item_fields.h"

#include <nlohmann/json.hpp>

namespace orvane {
namespace {

const QStringList kBrowsable = {QStringLiteral("Movie"), QStringLiteral("Series"), QStringLiteral("Audio"),
                                QStringLiteral("MusicAlbum")};

std::int64_t lenientCount(const Json& value) { return readIntRule(value).value_or(0); }

const char* countKeyFor(const QString& type)
{
    if (type == QLatin1String("Movie"))
        return "MovieCount";
    if (type == QLatin1String("Series"))
        return "SeriesCount";
    if (type == QLatin1String("Audio"))
        return "SongCount";
    if (type == QLatin1String("MusicAlbum"))
        return "AlbumCount";
    return nullptr;
}

} // namespace

bool genreReportsCounts(const Json& genre)
{
    for (const char* key : {"ChildCount", "MovieCount", "SeriesCount", "SongCount", "AlbumCount", "ArtistCount",
                            "MusicVideoCount"})
        if (jsonField(genre, key))
            return true;
    return false;
}

std::int64_t browsableGenreCount(const Json& genre, const QStringList& itemTypes)
{
    bool reported = false;
    std::int64_t sum = 0;
    for (const QString& type : itemTypes) {
        const char* key = countKeyFor(type);
        if (!key)
            continue;
        if (const Json* value = jsonField(genre, key)) {
            reported = true;
            sum += lenientCount(*value);
        }
    }
    if (reported)
        return sum;
    const Json* child = jsonField(genre, "ChildCount");
    return child ? lenientCount(*child) : 0;
}

bool mayHaveBrowsableItems(const Json& genre, const QStringList& itemTypes)
{
    return !(genreReportsCounts(genre) && browsableGenreCount(genre, itemTypes) < 1);
}

QStringList normalizeBrowsableGenreItemTypes(const std::optional<QStringList>& itemTypes)
{
    QStringList kept;
    if (itemTypes)
        for (const QString& raw : *itemTypes) {
            const QString type = raw.trimmed();
            if (kBrowsable.contains(type) && !kept.contains(type))
                kept.push_back(type);
        }
    if (kept.isEmpty())
        return kBrowsable;
    QStringList ordered;
    for (const QString& type : kBrowsable)
        if (kept.contains(type))
            ordered.push_back(type);
    return ordered;
}

Json mergeGenreWithRepresentativeItem(const Json& genre, std::int64_t count, const Json& representative,
                                      const Json* backdropSource)
{
    Json out = genre;
    out["ChildCount"] = count;
    const QString repId = jsonTextForm(representative, "Id").value_or(QString());
    if (!repId.isEmpty()) {
        std::optional<QString> tag = itemfields::strictText(representative, "PrimaryImageTag");
        if (!tag || tag->isEmpty()) {
            tag.reset();
            if (const Json* tags = jsonField(representative, "ImageTags"); tags && tags->is_object())
                if (auto primary = itemfields::lenientText(*tags, "Primary"); primary && !primary->isEmpty())
                    tag = primary;
        }
        if (tag) {
            out["PrimaryImageItemId"] = repId.toStdString();
            out["PrimaryImageTag"] = tag->toStdString();
        }
    }
    const Json& source = backdropSource ? *backdropSource : representative;
    const QString sourceId = jsonTextForm(source, "Id").value_or(QString());
    if (sourceId.isEmpty())
        return out;
    if (const Json* tags = jsonField(source, "ImageTags"); tags && tags->is_object())
        if (auto thumb = itemfields::lenientText(*tags, "Thumb"); thumb && !thumb->isEmpty()) {
            out["ParentThumbItemId"] = sourceId.toStdString();
            out["ParentThumbImageTag"] = thumb->toStdString();
        }
    if (const Json* backdrops = jsonField(source, "BackdropImageTags"); backdrops && backdrops->is_array()) {
        Json kept = Json::array();
        for (const Json& tag : *backdrops)
            if (tag.is_string() && !tag.get<std::string>().empty())
                kept.push_back(tag);
        if (!kept.empty()) {
            out["ParentBackdropItemId"] = sourceId.toStdString();
            out["ParentBackdropImageTags"] = std::move(kept);
        }
    }
    return out;
}

} // namespace orvane
