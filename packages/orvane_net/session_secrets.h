#pragma once
// SessionSecrets: the secrets of the current sessions (access tokens, a pending Quick Connect
// secret), registered by the code that receives them so that no log line shows them.
//
// The server log masks them itself; another log (the playback engine's) receives every
// registration through the forwarders installed once at start-up:
//
//   SessionSecrets::setForwarders([](const std::string& s) { nimbra::EngineLog::registerSecret(s); },
//                                 [](const std::string& s) { nimbra::EngineLog::unregisterSecret(s); });
//
// Registrations are counted: several owners may register the same text. Thread-safe.
#include <QString>
#include <functional>
#include <string>

namespace orvane {

class SessionSecrets {
public:
    using Forwarder = std::function<void(const std::string&)>;

    // Empty texts are ignored.
    static void add(const QString& secret);
    static void remove(const QString& secret);
    // Swaps one registration for another (an owner's token changed); either may be empty.
    static void replace(const QString& previous, const QString& next);

    // `text` with each registered secret, as it is and percent-encoded, replaced by "<redacted>".
    static QString mask(const QString& text);

    // Registrations made so far are forwarded at once; later ones as they come. Empty
    // functions stop forwarding.
    static void setForwarders(Forwarder onAdd, Forwarder onRemove);
};

} // namespace orvane
