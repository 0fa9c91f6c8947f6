#pragma once
// The "X-Plex-Client-Profile-Extra" text: what the client can play, written from the device
// profile every server kind receives.
#include <optional>
#include <QString>

#include "orvane_net/json_fields.h"

namespace orvane {

QString plexClientProfile(const std::optional<Json>& deviceProfile);

} // namespace orvane
