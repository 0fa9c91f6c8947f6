#pragma once
// The SyncPlay records the wire layer reads and writes, and the small routines the SyncPlay
// models share (time parsing, the current time as text, the de-duplication key).
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "orvane_net/json_fields.h"

namespace orvane {

enum class SyncPlayGroupState { idle, waiting, paused, playing };
enum class SyncPlayCommandType { unpause, pause, seek, stop };
enum class SyncPlayShuffleMode { shuffle, sorted };
enum class SyncPlayRepeatMode { repeatNone, repeatOne, repeatAll };
enum class SyncPlayQueueUpdateReason {
    newPlaylist, setCurrentItem, removeItems, moveItem, queue, queueNext, nextItem, previousItem, repeatMode, shuffleMode
};
enum class SyncPlayGroupUpdateType {
    groupJoined, groupLeft, stateUpdate, userJoined, userLeft, playQueue, notInGroup, groupDoesNotExist,
    libraryAccessDenied
};

// The member's name ("pause") and its printed form ("SyncPlayCommandType.pause").
QString syncPlayName(SyncPlayGroupState v);
QString syncPlayName(SyncPlayCommandType v);
QString syncPlayName(SyncPlayShuffleMode v);
QString syncPlayName(SyncPlayRepeatMode v);
QString syncPlayName(SyncPlayQueueUpdateReason v);
QString syncPlayName(SyncPlayGroupUpdateType v);
QString syncPlayPrinted(SyncPlayGroupState v);
QString syncPlayPrinted(SyncPlayCommandType v);
QString syncPlayPrinted(SyncPlayShuffleMode v);
QString syncPlayPrinted(SyncPlayRepeatMode v);
QString syncPlayPrinted(SyncPlayQueueUpdateReason v);
QString syncPlayPrinted(SyncPlayGroupUpdateType v);

struct SyncPlayGroupInfo {
    QString groupId;
    std::optional<QString> groupName;
    std::optional<SyncPlayGroupState> state;
    QStringList participants;
    std::optional<QString> lastUpdatedAt;

    // Throws ResponseTypeError when a member has the wrong JSON type.
    static SyncPlayGroupInfo fromJson(const Json& json);
};

struct SyncPlayCommand {
    QString groupId;
    SyncPlayCommandType command = SyncPlayCommandType::pause;
    std::int64_t positionTicks = 0;
    std::int64_t whenMs = 0;
    std::int64_t emittedAtMs = 0;
    std::optional<QString> playlistItemId;

    // group|command|whenMs|playlistItemId or "-"|emittedAtMs; the position is not part of it.
    QString dedupeKey() const;
};

// The server's clock readings of one time request, milliseconds since the Unix epoch; -1 when
// a value was missing or did not parse.
struct UtcTimeResponse {
    std::int64_t requestReceptionTime = -1;
    std::int64_t responseTransmissionTime = -1;
};

namespace SyncPlayUtils {
// Milliseconds since the Unix epoch of an ISO 8601 date-time (no zone: local time), rounded
// towards minus infinity; none for none, empty or unreadable text.
std::optional<std::int64_t> tryParseISOToMs(const std::optional<QString>& text);
// The current time as UTC ISO 8601 text with milliseconds and "Z".
QString nowIsoUtc();
} // namespace SyncPlayUtils

} // namespace orvane
