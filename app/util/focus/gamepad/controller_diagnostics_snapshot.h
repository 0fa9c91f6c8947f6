#pragma once
// ControllerDiagnosticsSnapshot: what the controller test and mapping screens show of one
// controller at one moment (its connection, port and channels), compared to tell whether the
// picture changed. A trigger channel equals another trigger channel with the same name, value
// and integer reading; a button channel equals a button channel with the same name and state.
#include <QHashFunctions>
#include <QString>

#include <optional>
#include <vector>

namespace orvane {

struct ControllerChannel {
    enum class Kind { button, trigger };
    Kind kind = Kind::button;
    QString name;
    bool pressed = false; // buttons
    double value = 0.0;   // triggers, 0 .. 1
    int reading = 0;      // triggers: the raw integer reading

    bool operator==(const ControllerChannel& other) const;
    QString toString() const;
};

struct ControllerDiagnosticsSnapshot {
    QString connectionId;
    std::optional<int> port;
    std::vector<ControllerChannel> channels;

    bool operator==(const ControllerDiagnosticsSnapshot& other) const;
    // "ControllerDiagnosticsSnapshot(connectionId: …, port: …, channels: […])"
    QString toString() const;
};

size_t qHash(const ControllerChannel& channel, size_t seed = 0);
size_t qHash(const ControllerDiagnosticsSnapshot& snapshot, size_t seed = 0);

} // namespace orvane
