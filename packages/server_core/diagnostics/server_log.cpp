#include "server_core/diagnostics/server_log.h"

#include "orvane_net/session_secrets.h"

namespace orvane {
namespace {
ServerLog::Sink& sink()
{
    static ServerLog::Sink s;
    return s;
}
} // namespace

QString serverLogLevelName(ServerLogLevel level)
{
    switch (level) {
    case ServerLogLevel::debug: return QStringLiteral("ServerLogLevel.debug");
    case ServerLogLevel::info: return QStringLiteral("ServerLogLevel.info");
    case ServerLogLevel::warning: return QStringLiteral("ServerLogLevel.warning");
    case ServerLogLevel::error: return QStringLiteral("ServerLogLevel.error");
    }
    return {};
}

void ServerLog::setSink(Sink s) { sink() = std::move(s); }
void ServerLog::clearSink() { sink() = nullptr; }

void ServerLog::emitLine(const QString& category, ServerLogLevel level, const QString& message,
                     const std::optional<QString>& error)
{
    if (!sink())
        return;
    // The sessions' secrets never reach a line, whatever put them into the text.
    std::optional<QString> maskedError;
    if (error)
        maskedError = SessionSecrets::mask(*error);
    sink()(category, level, SessionSecrets::mask(message), maskedError);
}

void ServerLog::network(const QString& message, ServerLogLevel level, const std::optional<QString>& error)
{
    emitLine(QStringLiteral("network"), level, message, error);
}

} // namespace orvane
