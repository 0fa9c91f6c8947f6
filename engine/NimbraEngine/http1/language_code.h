#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nimbra {

// A language tag ("en", "GER", "pt_BR", "zh-Hant") reduced to its lower-case ISO 639-2
// terminology code, from the ISO 639 tables; "und", empty and unknown tags give none.
std::optional<std::string> normalizedAlpha3LanguageCode(const std::optional<std::string>& tag);

// The text without leading and trailing ASCII white space, in ASCII lower case: the first
// step of reading any language tag.
std::string trimmedLowercaseLanguageText(std::string_view text);

} // namespace nimbra
