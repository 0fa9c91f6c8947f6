#include "music_navigation.h"

#include "destinations.h"

namespace orvane {

void openMusicItem(AppRouter& router, const MusicItem& item, bool autoPlay,
                   const std::function<void(const MusicItem&)>& playMusicTrack)
{
    if (item.raw.value(QStringLiteral("Type")).toString() == QLatin1String("Audio")) {
        if (playMusicTrack)
            playMusicTrack(item);
        return;
    }
    router.push(Destinations::item(item.id, item.serverId, autoPlay));
}

QCoro::Task<void> playMusicTracks(AppRouter& router, std::vector<MusicItem> tracks, int startIndex,
                                  std::function<QCoro::Task<void>(std::vector<MusicItem>, int)> playItems,
                                  std::function<bool()> mounted)
{
    if (tracks.empty())
        co_return;
    co_await playItems(std::move(tracks), startIndex);
    if (!mounted || mounted())
        router.push(QStringLiteral("/player/audio"));
}

std::vector<MusicItem> tracksFromMaps(const QVariantList& maps, const QString& serverId)
{
    std::vector<MusicItem> items;
    for (const QVariant& value : maps) {
        const QVariantMap map = value.toMap();
        const QVariant id = map.value(QStringLiteral("Id"));
        if (!id.isValid() || id.isNull() || id.toString().isEmpty())
            continue;
        items.push_back({id.toString(), serverId, map});
    }
    return items;
}

} // namespace orvane
