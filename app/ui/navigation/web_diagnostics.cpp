#include "web_diagnostics.h"

#include "orvane_net/server_url.h"

namespace orvane {

WebDiagnosticsFailureReason webDiagnosticsFailureReasonFromQuery(const QString& reason)
{
    const QString r = reason.trimmed().toLower();
    if (r == QLatin1String("cors"))
        return WebDiagnosticsFailureReason::cors;
    if (r == QLatin1String("mixed-content"))
        return WebDiagnosticsFailureReason::mixedContent;
    return WebDiagnosticsFailureReason::none;
}

QString normalizeDiagnosticsUrl(const QString& url)
{
    const QString trimmed = url.trimmed();
    return trimmed.isEmpty() ? QString() : normalizeServerBaseUrl(trimmed);
}

QString WebDiagnostics::failureReason(const QString& reason) const
{
    switch (webDiagnosticsFailureReasonFromQuery(reason)) {
    case WebDiagnosticsFailureReason::cors: return QStringLiteral("cors");
    case WebDiagnosticsFailureReason::mixedContent: return QStringLiteral("mixedContent");
    case WebDiagnosticsFailureReason::none: break;
    }
    return {};
}

} // namespace orvane
