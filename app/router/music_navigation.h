#pragma once
// Navigation for music: opening a music item (a track plays, anything else opens its detail),
// playing a list of tracks and then showing the audio player, and the track-list steps of playing
// one track within its album.
#include "app_router.h"

#include <QCoroTask>
#include <QVariantMap>

#include <functional>

namespace orvane {

// An item as the music screens hold it: its id, server id and the server's raw record.
struct MusicItem {
    QString id;
    QString serverId;
    QVariantMap raw;
};

void openMusicItem(AppRouter& router, const MusicItem& item, bool autoPlay,
                   const std::function<void(const MusicItem&)>& playMusicTrack);

// Plays the tracks from `startIndex` and then pushes "/player/audio" while `mounted` holds.
QCoro::Task<void> playMusicTracks(AppRouter& router, std::vector<MusicItem> tracks, int startIndex,
                                  std::function<QCoro::Task<void>(std::vector<MusicItem>, int)> playItems,
                                  std::function<bool()> mounted);

// The album's track maps that carry a non-empty "Id", as items of the tapped track's server.
std::vector<MusicItem> tracksFromMaps(const QVariantList& maps, const QString& serverId);

// The loading dialog of a track start, dismissed exactly once whatever happens.
class LoadingDialogGuard {
public:
    explicit LoadingDialogGuard(std::function<void()> pop) : pop_(std::move(pop)) {}
    void shown() { shown_ = true; }
    void dismiss()
    {
        if (!shown_)
            return;
        shown_ = false;
        if (pop_)
            pop_();
    }

private:
    std::function<void()> pop_;
    bool shown_ = false;
};

} // namespace orvane
