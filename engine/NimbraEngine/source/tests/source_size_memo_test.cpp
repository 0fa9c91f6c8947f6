#include "source/source_size_memo.h"

#include <gtest/gtest.h>

namespace nimbra {
namespace {

std::string url(int i) { return "http://origin.example/item/" + std::to_string(i); }

TEST(SourceSizeMemoTest, KeepsTheEightMostRecentlyUsed)
{
    SourceSizeMemo::removeAllForTesting();
    SourceSizeMemo::remember(0, url(0));
    SourceSizeMemo::remember(-5, url(0));
    EXPECT_EQ(SourceSizeMemo::lookup(url(0)), std::nullopt);

    for (int i = 1; i <= 8; ++i)
        SourceSizeMemo::remember(i * 100, url(i));
    EXPECT_EQ(SourceSizeMemo::lookup(url(1)), 100) << "the lookup makes the oldest the newest";
    SourceSizeMemo::remember(900, url(9));
    EXPECT_EQ(SourceSizeMemo::lookup(url(2)), std::nullopt) << "so the second-oldest went";
    EXPECT_EQ(SourceSizeMemo::lookup(url(1)), 100);
    SourceSizeMemo::remember(999, url(9));
    EXPECT_EQ(SourceSizeMemo::lookup(url(9)), 999);
    EXPECT_EQ(SourceSizeMemo::lookup(url(3)), 300) << "replacing a held key evicts nothing";
    EXPECT_EQ(SourceSizeMemo::lookup("HTTP://origin.example/item/3"), std::nullopt) << "exact text";
    EXPECT_EQ(SourceSizeMemo::lookup(url(3) + "/"), std::nullopt);
}

} // namespace
} // namespace nimbra
