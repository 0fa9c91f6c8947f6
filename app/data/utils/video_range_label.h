#pragma once
// The display label of a video stream's dynamic range: "Dolby Vision", "HDR10+", "HDR10",
// "HLG", "HDR" or "SDR".
#include <QString>

#include "orvane_net/json_fields.h"

namespace orvane {

QString videoRangeLabel(const Json& stream);

} // namespace orvane
