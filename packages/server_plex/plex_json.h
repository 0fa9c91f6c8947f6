#pragma once
// Reading rules for Plex answers: attributes of the wrong kind fail with ResponseTypeError,
// missing (or null) attributes read as absent, lists are read leniently.
//
// Throughout this package, query lists are built in a variable before the co_await that uses
// them: g++ 12 cannot keep a braced list's backing array alive across a coroutine suspension
// ("array used as initializer").
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "orvane_net/json_fields.h"
#include "server_core/network/http_types.h"

namespace orvane::plexjson {

bool has(const Json& map, const char* key);
// Strict readers: a present value of another kind throws ResponseTypeError.
std::optional<std::int64_t> intOf(const Json& map, const char* key);
std::optional<QString> textOf(const Json& map, const char* key);
std::optional<double> numberOf(const Json& map, const char* key);
// The text form: a text unchanged, a number in decimal, anything missing "null".
QString textForm(const Json& map, const char* key);
QString textForm(const Json* value);
// The map entries of a list attribute; missing counts as empty. `strict`: a present value
// that is not a list throws.
std::vector<Json> maps(const Json& map, const char* key, bool strict = true);
// The raw value, or JSON null when missing.
Json raw(const Json& map, const char* key);
// Numeric equality for any JSON number.
bool numberEquals(const Json& map, const char* key, double value);
// Seconds since 1970 UTC as "yyyy-MM-ddTHH:mm:ss.zzzZ".
QString epochText(std::int64_t seconds);
QString utcText(const QDateTime& time);
std::string s(const QString& text);
QString q(const std::string& text);
// The first element when it is a non-empty list whose first element is a map.
std::optional<Json> first(const Json* list);
std::optional<Json> first(const Json& map, const char* key);

} // namespace orvane::plexjson
