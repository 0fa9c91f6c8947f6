#pragma once
// The depth of a metadata or image refresh.
#include <QString>

namespace orvane {

enum class MetadataRefreshMode { none, validationOnly, defaultRefresh, fullRefresh };

// "None", "ValidationOnly", "Default", "FullRefresh".
inline QString metadataRefreshModeServerName(MetadataRefreshMode mode)
{
    switch (mode) {
    case MetadataRefreshMode::none: return QStringLiteral("None");
    case MetadataRefreshMode::validationOnly: return QStringLiteral("ValidationOnly");
    case MetadataRefreshMode::defaultRefresh: return QStringLiteral("Default");
    case MetadataRefreshMode::fullRefresh: return QStringLiteral("FullRefresh");
    }
    return QStringLiteral("Default");
}

} // namespace orvane
