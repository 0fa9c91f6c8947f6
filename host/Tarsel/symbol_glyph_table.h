#pragma once
// Symbol name -> glyph of the Material Icons font (the icon font the symbol channel draws).
#include <cstddef>
#include <optional>
#include <string_view>

namespace zerivu {

std::optional<char32_t> glyphForSymbol(std::string_view name);
std::size_t symbolGlyphCount();
bool symbolGlyphTableIsSorted(); // for the table's own test

} // namespace zerivu
