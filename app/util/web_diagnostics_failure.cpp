#include "app/util/web_diagnostics_failure.h"

namespace orvane {

std::optional<WebDiagnosticsFailureReason> webDiagnosticsFailureReasonFromQuery(const std::optional<QString>& reason)
{
    const QString r = reason.value_or(QString()).trimmed().toLower();
    if (r == QLatin1String("cors"))
        return WebDiagnosticsFailureReason::cors;
    if (r == QLatin1String("mixed-content"))
        return WebDiagnosticsFailureReason::mixedContent;
    return std::nullopt;
}

} // namespace orvane
