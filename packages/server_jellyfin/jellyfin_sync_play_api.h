#pragma once
// SyncPlay over the Jellyfin HTTP API (only Jellyfin servers offer group watching).
#include "server_core/api/sync_play_api.h"
#include "server_core/network/http_client.h"

namespace orvane {

class JellyfinSyncPlayApi : public SyncPlayApi {
public:
    explicit JellyfinSyncPlayApi(HttpClient& http) : http_(http) {}

    QCoro::Task<std::vector<SyncPlayGroupInfo>> getGroups() override;
    QCoro::Task<SyncPlayGroupInfo> getGroup(QString groupId) override;
    QCoro::Task<void> createGroup(QString groupName) override;
    QCoro::Task<void> joinGroup(QString groupId) override;
    QCoro::Task<void> leaveGroup() override;
    QCoro::Task<void> setIgnoreWait(bool ignoreWait) override;
    QCoro::Task<void> setNewQueue(QStringList itemIds, int playingItemPosition, qint64 startPositionTicks) override;
    QCoro::Task<void> sendReady(bool playing, QString playlistItemId, qint64 positionTicks,
                                std::optional<QDateTime> when = {}) override;
    QCoro::Task<void> sendBuffering(bool playing, QString playlistItemId, qint64 positionTicks,
                                    std::optional<QDateTime> when = {}) override;
    QCoro::Task<void> sendPing(qint64 pingMs) override;
    QCoro::Task<void> sendSeek(qint64 positionTicks) override;
    QCoro::Task<void> sendPause() override;
    QCoro::Task<void> sendUnpause() override;
    QCoro::Task<void> sendStop() override;
    QCoro::Task<void> nextItem(QString playlistItemId) override;
    QCoro::Task<void> previousItem(QString playlistItemId) override;
    QCoro::Task<void> setPlaylistItem(QString playlistItemId) override;
    QCoro::Task<void> movePlaylistItem(int newIndex, QString playlistItemId) override;
    QCoro::Task<void> removeFromPlaylist(QStringList playlistItemIds) override;
    QCoro::Task<void> setShuffleMode(SyncPlayShuffleMode mode) override;
    QCoro::Task<void> setRepeatMode(SyncPlayRepeatMode mode) override;
    QCoro::Task<UtcTimeResponse> getUtcTime() override;

private:
    QCoro::Task<void> send(QString endpoint, std::optional<Json> body = std::nullopt);
    static Json readyBody(bool playing, const QString& playlistItemId, qint64 positionTicks,
                          const std::optional<QDateTime>& when);

    HttpClient& http_;
};

} // namespace orvane
