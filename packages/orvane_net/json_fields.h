#pragma once
// Reading fields of the servers' raw maps (media-server item shape, nlohmann::ordered_json).
#include <QString>
#include <QVariant>
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvane {

using Json = nlohmann::ordered_json;

// The value at `key` when the map is an object holding it and it is not null.
const Json* jsonField(const Json& map, const char* key);
// A flag counts as set only when its value is exactly true.
bool jsonFlag(const Json& map, const char* key);
// The value when it is a JSON integer (an "Index" and the like).
std::optional<std::int64_t> jsonInt(const Json& map, const char* key);
// Integer reading rule: an integer as is, a real truncated, a text parsed as a decimal
// integer, anything else none.
std::optional<std::int64_t> readIntRule(const Json& value);
std::optional<std::int64_t> jsonIntRule(const Json& map, const char* key);
// A number (integer or real) as double.
std::optional<double> jsonNumber(const Json& map, const char* key);
// The value when it is a text; none when absent, null or of another type.
std::optional<QString> jsonText(const Json& map, const char* key);
// The text form of any present non-null value (numbers without a trailing ".0" for integers).
std::optional<QString> jsonTextForm(const Json& map, const char* key);
QString jsonValueText(const Json& value);
// The entries of a raw list that are maps, in order; empty when missing or not a list.
std::vector<Json> jsonMaps(const Json& map, const char* key);
// The map itself when present and an object.
const Json* jsonObject(const Json& map, const char* key);
// The value as Qt's JSON reader would give it: objects as QVariantMap, arrays as QVariantList,
// whole numbers as qint64 (also when written as a real; beyond its range as double), other
// numbers as double, null as a null pointer variant.
QVariant jsonToVariant(const Json& value);

} // namespace orvane
