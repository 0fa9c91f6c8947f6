#include "server_core/models/sync_play_models.h"

#include <QRegularExpression>
#include <cmath>

#include <orvane_core/clock.h>

#include "server_core/network/http_types.h"
#include <nlohmann/json.hpp>

namespace orvane {
namespace {

template <typename E, std::size_t N>
QString nameIn(const char* const (&names)[N], E v)
{
    const auto i = std::size_t(v);
    return i < N ? QString::fromLatin1(names[i]) : QString();
}

const char* const kStates[] = {"idle", "waiting", "paused", "playing"};
const char* const kCommands[] = {"unpause", "pause", "seek", "stop"};
const char* const kShuffle[] = {"shuffle", "sorted"};
const char* const kRepeat[] = {"repeatNone", "repeatOne", "repeatAll"};
const char* const kReasons[] = {"newPlaylist", "setCurrentItem", "removeItems", "moveItem", "queue",
                                "queueNext", "nextItem", "previousItem", "repeatMode", "shuffleMode"};
const char* const kUpdates[] = {"groupJoined", "groupLeft", "stateUpdate", "userJoined", "userLeft",
                                "playQueue", "notInGroup", "groupDoesNotExist", "libraryAccessDenied"};

std::optional<QString> optionalText(const Json& json, const char* key)
{
    if (!json.contains(key) || json[key].is_null())
        return std::nullopt;
    if (!json[key].is_string())
        throw ResponseTypeError(std::string("SyncPlay group: \"") + key + "\" is not text");
    return QString::fromStdString(json[key].get<std::string>());
}

} // namespace

QString syncPlayName(SyncPlayGroupState v) { return nameIn(kStates, v); }
QString syncPlayName(SyncPlayCommandType v) { return nameIn(kCommands, v); }
QString syncPlayName(SyncPlayShuffleMode v) { return nameIn(kShuffle, v); }
QString syncPlayName(SyncPlayRepeatMode v) { return nameIn(kRepeat, v); }
QString syncPlayName(SyncPlayQueueUpdateReason v) { return nameIn(kReasons, v); }
QString syncPlayName(SyncPlayGroupUpdateType v) { return nameIn(kUpdates, v); }
QString syncPlayPrinted(SyncPlayGroupState v) { return QStringLiteral("SyncPlayGroupState.") + syncPlayName(v); }
QString syncPlayPrinted(SyncPlayCommandType v) { return QStringLiteral("SyncPlayCommandType.") + syncPlayName(v); }
QString syncPlayPrinted(SyncPlayShuffleMode v) { return QStringLiteral("SyncPlayShuffleMode.") + syncPlayName(v); }
QString syncPlayPrinted(SyncPlayRepeatMode v) { return QStringLiteral("SyncPlayRepeatMode.") + syncPlayName(v); }
QString syncPlayPrinted(SyncPlayQueueUpdateReason v)
{
    return QStringLiteral("SyncPlayQueueUpdateReason.") + syncPlayName(v);
}
QString syncPlayPrinted(SyncPlayGroupUpdateType v)
{
    return QStringLiteral("SyncPlayGroupUpdateType.") + syncPlayName(v);
}

SyncPlayGroupInfo SyncPlayGroupInfo::fromJson(const Json& json)
{
    if (!json.is_object())
        throw ResponseTypeError("SyncPlay group: not a JSON object");
    SyncPlayGroupInfo info;
    info.groupId = optionalText(json, "GroupId").value_or(QString());
    info.groupName = optionalText(json, "GroupName");
    if (json.contains("State") && json["State"].is_string()) {
        const std::string s = json["State"].get<std::string>();
        if (s == "Idle")
            info.state = SyncPlayGroupState::idle;
        else if (s == "Waiting")
            info.state = SyncPlayGroupState::waiting;
        else if (s == "Paused")
            info.state = SyncPlayGroupState::paused;
        else if (s == "Playing")
            info.state = SyncPlayGroupState::playing;
    }
    if (json.contains("Participants") && !json["Participants"].is_null()) {
        if (!json["Participants"].is_array())
            throw ResponseTypeError("SyncPlay group: \"Participants\" is not a list");
        for (const auto& p : json["Participants"])
            info.participants << jsonValueText(p);
    }
    info.lastUpdatedAt = optionalText(json, "LastUpdatedAt");
    return info;
}

QString SyncPlayCommand::dedupeKey() const
{
    return QStringList{groupId, syncPlayName(command), QString::number(whenMs),
                       playlistItemId.value_or(QStringLiteral("-")), QString::number(emittedAtMs)}
        .join(QLatin1Char('|'));
}

namespace SyncPlayUtils {

std::optional<std::int64_t> tryParseISOToMs(const std::optional<QString>& text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    QString t = text->trimmed();
    // Qt reads at most milliseconds; further digits (servers send up to seven) are cut off,
    // which rounds towards minus infinity for times after the epoch.
    static const QRegularExpression fraction(QStringLiteral("(\\.\\d{1,3})\\d*"));
    t.replace(fraction, QStringLiteral("\\1"));
    const QDateTime parsed = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toMSecsSinceEpoch();
}

QString nowIsoUtc()
{
    return defaultClock().wallNow().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

} // namespace SyncPlayUtils
} // namespace orvane
