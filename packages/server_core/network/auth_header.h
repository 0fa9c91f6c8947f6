#pragma once
// The "Authorization" header of Jellyfin ("MediaBrowser") and Emby ("Emby") requests.
#include <QString>
#include <optional>

#include "server_core/models/device_info.h"

namespace orvane {

inline const QString kJellyfinAuthScheme = QStringLiteral("MediaBrowser");
inline const QString kEmbyAuthScheme = QStringLiteral("Emby");

QString buildServerAuthorizationHeader(const DeviceInfo& device, const QString& scheme,
                                       const std::optional<QString>& accessToken = std::nullopt);
// Printable ASCII only, no quotes, backslashes or commas, single spaces, "Unknown" when empty.
QString sanitizeHeaderValue(const QString& value);

} // namespace orvane
