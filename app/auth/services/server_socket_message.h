#pragma once
// The typed messages a media server pushes over its WebSocket, as remote control and the
// companion read them.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <optional>

namespace orvane {

struct ServerWebSocketMessage {
    enum class Type { play, playstate, generalCommand, serverEvent };
    Type type = Type::serverEvent;
    QString messageType;
    // play
    QStringList itemIds;
    std::optional<std::int64_t> startPositionTicks;
    QString playCommand = QStringLiteral("PlayNow");
    int startIndex = 0;
    std::optional<int> audioStreamIndex;
    std::optional<int> subtitleStreamIndex;
    std::optional<QString> mediaSourceId;
    // playstate
    QString command;
    std::optional<std::int64_t> seekPositionTicks;
    // general command: every argument value as text
    QString name;
    QMap<QString, QString> arguments;
    // server event
    QVariantMap data;

    // One frame of the socket ({"MessageType": ..., "Data": ...}); none for anything else.
    static std::optional<ServerWebSocketMessage> parse(const QByteArray& frame);
};

// Ticks of 100 ns as milliseconds; none for a missing, zero or negative count.
std::optional<std::int64_t> ticksToMilliseconds(const std::optional<std::int64_t>& ticks);

} // namespace orvane
