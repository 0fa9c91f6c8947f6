#pragma once
// The logging front of the server clients: lines go to one process-wide sink when installed.
#include <QString>
#include <functional>
#include <optional>

namespace orvane {

enum class ServerLogLevel { debug, info, warning, error };

QString serverLogLevelName(ServerLogLevel level); // "ServerLogLevel.debug", ...

class ServerLog {
public:
    using Sink = std::function<void(const QString& category, ServerLogLevel level, const QString& message,
                                    const std::optional<QString>& error)>;
    static void setSink(Sink sink);
    static void clearSink();
    static void emitLine(const QString& category, ServerLogLevel level, const QString& message,
                     const std::optional<QString>& error = std::nullopt);
    static void network(const QString& message, ServerLogLevel level = ServerLogLevel::debug,
                        const std::optional<QString>& error = std::nullopt);
};

} // namespace orvane
