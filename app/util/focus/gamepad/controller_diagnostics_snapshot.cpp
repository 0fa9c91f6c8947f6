#include "controller_diagnostics_snapshot.h"

#include <QStringList>

namespace orvane {

bool ControllerChannel::operator==(const ControllerChannel& other) const
{
    if (kind != other.kind || name != other.name)
        return false;
    if (kind == Kind::trigger)
        return value == other.value && reading == other.reading;
    return pressed == other.pressed;
}

QString ControllerChannel::toString() const
{
    if (kind == Kind::trigger)
        return QStringLiteral("TriggerChannel(name: %1, value: %2, reading: %3)").arg(name).arg(value).arg(reading);
    return QStringLiteral("ButtonChannel(name: %1, pressed: %2)").arg(name, pressed ? "true" : "false");
}

bool ControllerDiagnosticsSnapshot::operator==(const ControllerDiagnosticsSnapshot& other) const
{
    return connectionId == other.connectionId && port == other.port && channels == other.channels;
}

QString ControllerDiagnosticsSnapshot::toString() const
{
    QStringList parts;
    for (const auto& c : channels)
        parts << c.toString();
    return QStringLiteral("ControllerDiagnosticsSnapshot(connectionId: %1, port: %2, channels: [%3])")
        .arg(connectionId, port ? QString::number(*port) : QStringLiteral("null"), parts.join(QStringLiteral(", ")));
}

size_t qHash(const ControllerChannel& channel, size_t seed)
{
    seed = qHashMulti(seed, static_cast<int>(channel.kind), channel.name);
    return channel.kind == ControllerChannel::Kind::trigger ? qHashMulti(seed, channel.value, channel.reading)
                                                            : qHashMulti(seed, channel.pressed);
}

size_t qHash(const ControllerDiagnosticsSnapshot& snapshot, size_t seed)
{
    seed = qHashMulti(seed, snapshot.connectionId, snapshot.port.value_or(-1), snapshot.port.has_value());
    for (const auto& c : snapshot.channels)
        seed = qHash(c, seed);
    return seed;
}

} // namespace orvane
