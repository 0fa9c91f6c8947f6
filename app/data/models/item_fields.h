#pragma once
// Reading rules for the servers' raw item maps, shared by the item record and the row code.
// Strict reads throw ResponseTypeError on a value of the wrong kind; lenient reads give none.
#include <QDateTime>
#include <QString>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "orvane_net/json_fields.h"

namespace orvane::itemfields {

// Text, or none when absent or null; throws on another kind.
std::optional<QString> strictText(const Json& map, const char* key);
// Any number as a real, or none when absent; throws on another kind.
std::optional<double> strictReal(const Json& map, const char* key);
// true or false; false when absent; throws on another kind.
bool strictFlag(const Json& map, const char* key);
// The nested map, or null when absent; throws when the value is not a map.
const Json* strictMap(const Json& map, const char* key);
// Strict text inside a nested map.
std::optional<QString> nestedText(const Json& map, const char* outer, const char* inner);
// The strict text lower-cased, "" when absent.
QString lowerText(const Json& map, const char* key);
// A server date (none when not text, unparsable, or in the year 1 or earlier).
std::optional<QDateTime> dateField(const Json& map, const char* key);
// Ticks of 100 ns as a duration, ticks / 10 microseconds.
std::optional<std::chrono::microseconds> ticksToDuration(std::optional<std::int64_t> ticks);

// Lenient reads: text when the value is text, otherwise none.
std::optional<QString> lenientText(const Json& map, const char* key);
// A number (integer or real) as double, otherwise none.
std::optional<double> lenientReal(const Json& map, const char* key);
// The nested map when the value is a map, otherwise null.
const Json* lenientMap(const Json& map, const char* key);

std::optional<QString> providerIdOf(const std::vector<std::pair<QString, QString>>& ids,
                                    std::initializer_list<const char*> keys);

// "cbz", "cbr", "cb7", "cbt".
bool isComicContainer(const QString& extension);
// The part after the last "." of the lower-cased text; "" when there is none or it ends in ".".
QString extensionOf(const QString& text);

} // namespace orvane::itemfields
