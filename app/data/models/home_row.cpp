#include "app/data/models/home_row.h"

#include <array>

namespace orvane {
namespace {

constexpr std::array<const char*, 21> kNames = {
    "resume",       "resumeAudio",   "nextUp",         "latestMedia",      "recentlyReleased", "favorites",
    "collections",  "genres",        "studios",        "libraryTiles",     "libraryTilesSmall", "playlists",
    "audioArtists", "audioAlbums",   "audioPlaylists", "liveTv",           "liveTvOnNow",      "activeRecordings",
    "mediaBar",     "pluginDynamic", "liveTvFavorites"};

} // namespace

QString homeRowTypeName(HomeRowType type)
{
    return QString::fromLatin1(kNames[static_cast<std::size_t>(type)]);
}

std::optional<HomeRowType> homeRowTypeFromName(const QString& name)
{
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (name == QLatin1String(kNames[i]))
            return static_cast<HomeRowType>(i);
    return std::nullopt;
}

QString homeRowTypeText(HomeRowType type)
{
    return QStringLiteral("HomeRowType.") + homeRowTypeName(type);
}

HomeRow HomeRow::copyWith(HomeRowChanges changes) const
{
    HomeRow out = *this;
    if (changes.id)
        out.id = std::move(*changes.id);
    if (changes.title)
        out.title = std::move(*changes.title);
    if (changes.items)
        out.items = std::move(*changes.items);
    if (changes.rowType)
        out.rowType = *changes.rowType;
    if (changes.isLoading)
        out.isLoading = *changes.isLoading;
    if (changes.totalCount)
        out.totalCount = *changes.totalCount;
    if (changes.isAudio)
        out.isAudio = *changes.isAudio;
    return out;
}

HomeRow HomeRow::empty(QString id, QString title, HomeRowType type)
{
    HomeRow row;
    row.id = std::move(id);
    row.title = std::move(title);
    row.rowType = type;
    return row;
}

} // namespace orvane
