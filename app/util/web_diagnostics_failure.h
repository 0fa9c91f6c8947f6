#pragma once
// The failure reason the web diagnostics page reports in its query.
#include <QString>

#include <optional>

namespace orvane {

enum class WebDiagnosticsFailureReason { cors, mixedContent };
// "cors" or "mixed-content", trimmed and case-insensitive; anything else gives none.
std::optional<WebDiagnosticsFailureReason> webDiagnosticsFailureReasonFromQuery(const std::optional<QString>& reason);

} // namespace orvane
