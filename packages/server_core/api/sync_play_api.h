#pragma once
// The group-watching (SyncPlay) area of a server client: one request per operation under
// "/SyncPlay", and the server-time request of the clock-offset measurement.
#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "server_core/models/sync_play_models.h"

namespace orvane {

class SyncPlayApi {
public:
    virtual ~SyncPlayApi() = default;

    virtual QCoro::Task<std::vector<SyncPlayGroupInfo>> getGroups() = 0;
    virtual QCoro::Task<SyncPlayGroupInfo> getGroup(QString groupId) = 0;
    virtual QCoro::Task<void> createGroup(QString groupName) = 0;
    virtual QCoro::Task<void> joinGroup(QString groupId) = 0;
    virtual QCoro::Task<void> leaveGroup() = 0;
    virtual QCoro::Task<void> setIgnoreWait(bool ignoreWait) = 0;
    virtual QCoro::Task<void> setNewQueue(QStringList itemIds, int playingItemPosition, qint64 startPositionTicks) = 0;
    // `when` none: the current time.
    virtual QCoro::Task<void> sendReady(bool playing, QString playlistItemId, qint64 positionTicks,
                                        std::optional<QDateTime> when = {}) = 0;
    virtual QCoro::Task<void> sendBuffering(bool playing, QString playlistItemId, qint64 positionTicks,
                                            std::optional<QDateTime> when = {}) = 0;
    virtual QCoro::Task<void> sendPing(qint64 pingMs) = 0;
    virtual QCoro::Task<void> sendSeek(qint64 positionTicks) = 0;
    virtual QCoro::Task<void> sendPause() = 0;
    virtual QCoro::Task<void> sendUnpause() = 0;
    virtual QCoro::Task<void> sendStop() = 0;
    virtual QCoro::Task<void> nextItem(QString playlistItemId) = 0;
    virtual QCoro::Task<void> previousItem(QString playlistItemId) = 0;
    virtual QCoro::Task<void> setPlaylistItem(QString playlistItemId) = 0;
    virtual QCoro::Task<void> movePlaylistItem(int newIndex, QString playlistItemId) = 0;
    virtual QCoro::Task<void> removeFromPlaylist(QStringList playlistItemIds) = 0;
    virtual QCoro::Task<void> setShuffleMode(SyncPlayShuffleMode mode) = 0;
    virtual QCoro::Task<void> setRepeatMode(SyncPlayRepeatMode mode) = 0;
    virtual QCoro::Task<UtcTimeResponse> getUtcTime() = 0;
};

} // namespace orvane
