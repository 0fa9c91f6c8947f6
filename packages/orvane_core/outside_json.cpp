#include "orvane_core/outside_json.h"

#include <nlohmann/json.hpp>

namespace orvane {

OutsideJsonError::OutsideJsonError(Kind kind, std::size_t offset, const std::string& message)
    : std::runtime_error(message)
    , kind_(kind)
    , offset_(offset)
{
}

void checkJsonDepth(std::string_view text, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > maxDepth)
                throw OutsideJsonError(OutsideJsonError::Kind::tooDeep, i,
                                       "JSON nested deeper than " + std::to_string(maxDepth) + " levels (at byte "
                                           + std::to_string(i) + ")");
            break;
        case ']':
        case '}':
            if (depth > 0)
                --depth;
            break;
        default:
            break;
        }
    }
}

namespace {

template <typename J> J parseChecked(std::string_view text, int maxDepth)
{
    checkJsonDepth(text, maxDepth);
    try {
        return J::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& e) {
        // e.what() quotes the bytes last read: keep only the position.
        throw OutsideJsonError(OutsideJsonError::Kind::syntax, e.byte,
                               "Invalid JSON (at byte " + std::to_string(e.byte) + ")");
    } catch (const nlohmann::json::exception& e) {
        throw OutsideJsonError(OutsideJsonError::Kind::syntax, 0, "Invalid JSON");
    }
}

} // namespace

nlohmann::json parseOutsideJson(std::string_view text, int maxDepth)
{
    return parseChecked<nlohmann::json>(text, maxDepth);
}

nlohmann::ordered_json parseOutsideOrderedJson(std::string_view text, int maxDepth)
{
    return parseChecked<nlohmann::ordered_json>(text, maxDepth);
}

} // namespace orvane
