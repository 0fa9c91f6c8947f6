#pragma once
#include <QDateTime>
#include <optional>

#include "orvane_net/json_fields.h"

namespace orvane {

// An ISO 8601 date-time text from a server; none for other values, unreadable texts and
// dates whose year is 1 or less.
std::optional<QDateTime> parseServerDate(const Json& value);
std::optional<QDateTime> parseServerDateText(const QString& text);

} // namespace orvane
