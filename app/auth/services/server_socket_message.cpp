#include "app/auth/services/server_socket_message.h"

#include "orvane_net/json_fields.h"

#include <nlohmann/json.hpp>

namespace orvane {
namespace {

std::optional<int> smallInt(const Json& map, const char* key)
{
    const auto v = jsonIntRule(map, key);
    return v ? std::optional<int>(static_cast<int>(*v)) : std::nullopt;
}

} // namespace

std::optional<std::int64_t> ticksToMilliseconds(const std::optional<std::int64_t>& ticks)
{
    if (!ticks || *ticks <= 0)
        return std::nullopt;
    return *ticks / 10000;
}

std::optional<ServerWebSocketMessage> ServerWebSocketMessage::parse(const QByteArray& frame)
{
    Json root;
    try {
        root = Json::parse(frame.toStdString());
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    if (!root.is_object())
        return std::nullopt;
    const std::optional<QString> type = jsonText(root, "MessageType");
    if (!type)
        return std::nullopt;
    const Json* dataPtr = jsonField(root, "Data");
    const Json data = dataPtr ? *dataPtr : Json::object();
    ServerWebSocketMessage m;
    m.messageType = *type;
    if (*type == QLatin1String("Play")) {
        if (const Json* ids = jsonField(data, "ItemIds"); ids && ids->is_array()) {
            for (const Json& id : *ids)
                m.itemIds.push_back(jsonValueText(id));
        }
        if (m.itemIds.isEmpty())
            return std::nullopt;
        m.type = Type::play;
        m.startPositionTicks = jsonIntRule(data, "StartPositionTicks");
        m.playCommand = jsonText(data, "PlayCommand").value_or(QStringLiteral("PlayNow"));
        m.startIndex = smallInt(data, "StartIndex").value_or(0);
        m.audioStreamIndex = smallInt(data, "AudioStreamIndex");
        m.subtitleStreamIndex = smallInt(data, "SubtitleStreamIndex");
        m.mediaSourceId = jsonText(data, "MediaSourceId");
        return m;
    }
    if (*type == QLatin1String("Playstate")) {
        m.type = Type::playstate;
        m.command = jsonText(data, "Command").value_or(QString());
        m.seekPositionTicks = jsonIntRule(data, "SeekPositionTicks");
        return m;
    }
    if (*type == QLatin1String("GeneralCommand")) {
        m.type = Type::generalCommand;
        m.name = jsonText(data, "Name").value_or(QString());
        if (const Json* args = jsonObject(data, "Arguments")) {
            for (const auto& [k, v] : args->items())
                m.arguments.insert(QString::fromStdString(k), jsonValueText(v));
        }
        return m;
    }
    m.type = Type::serverEvent;
    m.data = jsonToVariant(data).toMap();
    return m;
}

} // namespace orvane
