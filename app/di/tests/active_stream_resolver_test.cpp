#include "app/di/active_stream_resolver.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace orvane;
using Json = nlohmann::ordered_json;

namespace {

TEST(NextSeasonTest, PicksTheNextHigherNumberFirstInServerOrder)
{
    struct Case {
        const char* name;
        const char* seasons;
        int current;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"skipped numbers", R"({"Items":[{"Id":"s1","IndexNumber":1},{"Id":"s4","IndexNumber":4},{"Id":"s2","IndexNumber":2}]})",
         2, QStringLiteral("s4")},
        {"specials never follow", R"({"Items":[{"Id":"s0","IndexNumber":0},{"Id":"s1","IndexNumber":1}]})", 1, std::nullopt},
        {"tie keeps the first", R"({"Items":[{"Id":"a","IndexNumber":3},{"Id":"b","IndexNumber":3}]})", 2,
         QStringLiteral("a")},
        {"parent number and text numbers",
         R"({"Items":[{"Id":"x","ParentIndexNumber":"5"},{"Id":"y","IndexNumber":4.7}]})", 3, QStringLiteral("y")},
        {"no id or no number skipped",
         R"({"Items":[{"IndexNumber":2},{"Id":"","IndexNumber":2},{"Id":"n"},"junk",{"Id":"ok","IndexNumber":9}]})", 1,
         QStringLiteral("ok")},
        {"absent list", R"({})", 1, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nextSeasonIdFrom(Json::parse(c.seasons), c.current), c.expected) << c.name;
}

} // namespace
