#pragma once
// Parsing JSON that comes from outside the process (server answers, theme files, uploads).
//
// Nesting beyond kMaxJsonDepth is refused before the parser builds anything (a deeply nested
// document would otherwise exhaust the stack when the value is copied or destroyed), and the
// error text never quotes the input: parse errors of the JSON library quote the last bytes
// read, which may be a token of a truncated sign-in answer.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace orvane {

inline constexpr int kMaxJsonDepth = 256;

class OutsideJsonError : public std::runtime_error {
public:
    enum class Kind { tooDeep, syntax };
    OutsideJsonError(Kind kind, std::size_t offset, const std::string& message);
    Kind kind() const { return kind_; }
    // The byte offset at which the input was refused.
    std::size_t offset() const { return offset_; }

private:
    Kind kind_;
    std::size_t offset_;
};

// Throws OutsideJsonError(tooDeep) when arrays and objects nest deeper than `maxDepth` (strings
// are skipped; a malformed document is left to the parser).
void checkJsonDepth(std::string_view text, int maxDepth = kMaxJsonDepth);

// Depth check, then parse. Throw only OutsideJsonError.
nlohmann::json parseOutsideJson(std::string_view text, int maxDepth = kMaxJsonDepth);
nlohmann::ordered_json parseOutsideOrderedJson(std::string_view text, int maxDepth = kMaxJsonDepth);

} // namespace orvane
