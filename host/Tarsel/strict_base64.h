#pragma once
// Standard Base64 (RFC 4648 alphabet, '=' padding) without any tolerance: whitespace,
// line breaks, URL-safe characters or misplaced padding make the text invalid.
#include <optional>
#include <string>
#include <string_view>

namespace zerivu {

std::optional<std::string> decodeStrictBase64(std::string_view text);
std::string encodeBase64(std::string_view bytes);

} // namespace zerivu
