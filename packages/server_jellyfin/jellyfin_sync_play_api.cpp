#include "server_jellyfin/jellyfin_sync_play_api.h"

#include "server_core/client/request_helpers.h"

namespace orvane {
namespace {

Json idList(const QStringList& ids)
{
    Json list = Json::array();
    for (const QString& id : ids)
        list.push_back(id.toStdString());
    return list;
}

std::int64_t timeValue(const Json& object, const char* key)
{
    if (!object.contains(key) || object[key].is_null())
        return -1;
    if (!object[key].is_string())
        throw ResponseTypeError(std::string("Server time: \"") + key + "\" is not text");
    return SyncPlayUtils::tryParseISOToMs(QString::fromStdString(object[key].get<std::string>())).value_or(-1);
}

} // namespace

QCoro::Task<void> JellyfinSyncPlayApi::send(QString endpoint, std::optional<Json> body)
{
    co_await http_.post(QStringLiteral("/SyncPlay/") + endpoint, {}, std::move(body));
}

QCoro::Task<std::vector<SyncPlayGroupInfo>> JellyfinSyncPlayApi::getGroups()
{
    const HttpResponse r = co_await http_.get(QStringLiteral("/SyncPlay/List"));
    if (!r.data.is_null() && !r.data.is_array())
        throw ResponseTypeError("The server's SyncPlay group list is not a JSON array");
    std::vector<SyncPlayGroupInfo> groups;
    for (const Json& entry : request::objectsOrEmpty(r.data))
        groups.push_back(SyncPlayGroupInfo::fromJson(entry));
    co_return groups;
}

QCoro::Task<SyncPlayGroupInfo> JellyfinSyncPlayApi::getGroup(QString groupId)
{
    const HttpResponse r = co_await http_.get(QStringLiteral("/SyncPlay/") + pathSegment(groupId));
    co_return SyncPlayGroupInfo::fromJson(request::requireObject(r.data, "the SyncPlay group request", true));
}

QCoro::Task<void> JellyfinSyncPlayApi::createGroup(QString groupName)
{
    return send(QStringLiteral("New"), Json{{"GroupName", groupName.toStdString()}});
}

QCoro::Task<void> JellyfinSyncPlayApi::joinGroup(QString groupId)
{
    return send(QStringLiteral("Join"), Json{{"GroupId", groupId.toStdString()}});
}

QCoro::Task<void> JellyfinSyncPlayApi::leaveGroup()
{
    return send(QStringLiteral("Leave"));
}

QCoro::Task<void> JellyfinSyncPlayApi::setIgnoreWait(bool ignoreWait)
{
    return send(QStringLiteral("SetIgnoreWait"), Json{{"IgnoreWait", ignoreWait}});
}

QCoro::Task<void> JellyfinSyncPlayApi::setNewQueue(QStringList itemIds, int playingItemPosition, qint64 startPositionTicks)
{
    return send(QStringLiteral("SetNewQueue"), Json{{"PlayingQueue", idList(itemIds)},
                                      {"PlayingItemPosition", playingItemPosition},
                                      {"StartPositionTicks", startPositionTicks}});
}

Json JellyfinSyncPlayApi::readyBody(bool playing, const QString& playlistItemId, qint64 positionTicks,
                                    const std::optional<QDateTime>& when)
{
    const QString moment = when ? request::Query::isoUtc(*when) : SyncPlayUtils::nowIsoUtc();
    return Json{{"When", moment.toStdString()},
                {"PositionTicks", positionTicks},
                {"IsPlaying", playing},
                {"PlaylistItemId", playlistItemId.toStdString()}};
}

QCoro::Task<void> JellyfinSyncPlayApi::sendReady(bool playing, QString playlistItemId, qint64 positionTicks,
                                                 std::optional<QDateTime> when)
{
    return send(QStringLiteral("Ready"), readyBody(playing, playlistItemId, positionTicks, when));
}

QCoro::Task<void> JellyfinSyncPlayApi::sendBuffering(bool playing, QString playlistItemId, qint64 positionTicks,
                                                     std::optional<QDateTime> when)
{
    return send(QStringLiteral("Buffering"), readyBody(playing, playlistItemId, positionTicks, when));
}

QCoro::Task<void> JellyfinSyncPlayApi::sendPing(qint64 pingMs)
{
    return send(QStringLiteral("Ping"), Json{{"Ping", pingMs}});
}

QCoro::Task<void> JellyfinSyncPlayApi::sendSeek(qint64 positionTicks)
{
    return send(QStringLiteral("Seek"), Json{{"PositionTicks", positionTicks}});
}

QCoro::Task<void> JellyfinSyncPlayApi::sendPause()
{
    return send(QStringLiteral("Pause"));
}

QCoro::Task<void> JellyfinSyncPlayApi::sendUnpause()
{
    return send(QStringLiteral("Unpause"));
}

QCoro::Task<void> JellyfinSyncPlayApi::sendStop()
{
    return send(QStringLiteral("Stop"));
}

QCoro::Task<void> JellyfinSyncPlayApi::nextItem(QString playlistItemId)
{
    return send(QStringLiteral("NextItem"), Json{{"PlaylistItemId", playlistItemId.toStdString()}});
}

QCoro::Task<void> JellyfinSyncPlayApi::previousItem(QString playlistItemId)
{
    return send(QStringLiteral("PreviousItem"), Json{{"PlaylistItemId", playlistItemId.toStdString()}});
}

QCoro::Task<void> JellyfinSyncPlayApi::setPlaylistItem(QString playlistItemId)
{
    return send(QStringLiteral("SetPlaylistItem"), Json{{"PlaylistItemId", playlistItemId.toStdString()}});
}

QCoro::Task<void> JellyfinSyncPlayApi::movePlaylistItem(int newIndex, QString playlistItemId)
{
    return send(QStringLiteral("MovePlaylistItem"), Json{{"PlaylistItemId", playlistItemId.toStdString()}, {"NewIndex", newIndex}});
}

QCoro::Task<void> JellyfinSyncPlayApi::removeFromPlaylist(QStringList playlistItemIds)
{
    return send(QStringLiteral("RemoveFromPlaylist"), Json{{"PlaylistItemIds", idList(playlistItemIds)},
                                             {"ClearPlaylist", false},
                                             {"ClearPlayingItem", false}});
}

QCoro::Task<void> JellyfinSyncPlayApi::setShuffleMode(SyncPlayShuffleMode mode)
{
    return send(QStringLiteral("SetShuffleMode"), Json{{"Mode", mode == SyncPlayShuffleMode::shuffle ? "Shuffle" : "Sorted"}});
}

QCoro::Task<void> JellyfinSyncPlayApi::setRepeatMode(SyncPlayRepeatMode mode)
{
    const char* text = mode == SyncPlayRepeatMode::repeatOne ? "RepeatOne"
        : mode == SyncPlayRepeatMode::repeatAll              ? "RepeatAll"
                                                             : "RepeatNone";
    return send(QStringLiteral("SetRepeatMode"), Json{{"Mode", text}});
}

QCoro::Task<UtcTimeResponse> JellyfinSyncPlayApi::getUtcTime()
{
    const HttpResponse r = co_await http_.get(QStringLiteral("/GetUtcTime"));
    const Json object = request::requireObject(r.data, "the server time request", true);
    UtcTimeResponse out;
    out.requestReceptionTime = timeValue(object, "RequestReceptionTime");
    out.responseTransmissionTime = timeValue(object, "ResponseTransmissionTime");
    co_return out;
}

} // namespace orvane
