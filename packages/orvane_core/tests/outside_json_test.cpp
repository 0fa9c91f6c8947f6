#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "orvane_core/outside_json.h"

namespace orvane {
namespace {

std::string nested(int depth, const std::string& open = "[", const std::string& close = "]")
{
    std::string out;
    for (int i = 0; i < depth; ++i)
        out += open;
    for (int i = 0; i < depth; ++i)
        out += close;
    return out;
}

TEST(OutsideJson, NestingUpToTheLimitParsesBeyondItIsRefusedBeforeParsing)
{
    EXPECT_NO_THROW(parseOutsideJson(nested(kMaxJsonDepth)));
    try {
        // The size of a hostile answer that overflowed the stack.
        parseOutsideJson(nested(60000));
        FAIL() << "accepted";
    } catch (const OutsideJsonError& e) {
        EXPECT_EQ(e.kind(), OutsideJsonError::Kind::tooDeep);
        EXPECT_EQ(e.offset(), std::size_t(kMaxJsonDepth));
    }
    EXPECT_THROW(parseOutsideOrderedJson(nested(100000, "{\"a\":", "}")), OutsideJsonError);
}

TEST(OutsideJson, BracketsInsideStringsDoNotCount)
{
    const std::string deepText = "{\"a\":\"" + nested(1000) + "\\\"[[[\"}";
    const auto parsed = parseOutsideJson(deepText);
    EXPECT_EQ(parsed["a"].get<std::string>().size(), 2000u + 4u);
}

TEST(OutsideJson, SyntaxErrorsNeverQuoteTheInput)
{
    const std::string canary = "CANARY-TOKEN-0123456789";
    for (const std::string& text : {"{\"AccessToken\":\"" + canary, "{\"AccessToken\":\"" + canary + "\" x", canary}) {
        try {
            parseOutsideJson(text);
            FAIL() << text;
        } catch (const OutsideJsonError& e) {
            EXPECT_EQ(e.kind(), OutsideJsonError::Kind::syntax);
            EXPECT_EQ(std::string(e.what()).find("CANARY"), std::string::npos) << e.what();
        }
    }
}

} // namespace
} // namespace orvane
