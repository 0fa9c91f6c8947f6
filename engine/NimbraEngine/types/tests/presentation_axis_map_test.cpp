#include "types/presentation_axis_map.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using nimbra::PresentationAxisMap;
using Seam = PresentationAxisMap::Seam;
constexpr double kNegInf = -std::numeric_limits<double>::infinity();

TEST(PresentationAxisMapTest, InsertSeamKeepsOrderReplacesLaterSeamsAndOpensTheFirst)
{
    struct Step {
        double offset, start;
        std::vector<Seam> after;
    };
    const Step steps[] = {
        // The first seam covers everything: it starts at -inf.
        {5, 100, {{kNegInf, 5}}},
        {7, 200, {{kNegInf, 5}, {200, 7}}},
        {9, 300, {{kNegInf, 5}, {200, 7}, {300, 9}}},
        // A seam at or before later ones replaces them.
        {8, 200, {{kNegInf, 5}, {200, 8}}},
        {6, 150, {{kNegInf, 5}, {150, 6}}},
        // The opening seam starts at -inf, so it is never replaced by a later insertion.
        {1, -1e9, {{kNegInf, 5}, {-1e9, 1}}},
    };
    PresentationAxisMap axis;
    for (const auto& s : steps) {
        PresentationAxisMap::insertSeam(s.offset, s.start, axis);
        EXPECT_EQ(axis.seams, s.after) << "after inserting " << s.start;
    }
}

TEST(PresentationAxisMapTest, InsertSeamKeepsAtMostSixtyFourSeams)
{
    PresentationAxisMap axis;
    for (int i = 0; i < 64; ++i)
        PresentationAxisMap::insertSeam(i, i * 10.0, axis);
    ASSERT_EQ(axis.seams.size(), 64u);
    EXPECT_EQ(axis.seams.front(), (Seam{kNegInf, 0}));
    EXPECT_EQ(axis.seams.back(), (Seam{630, 63}));

    PresentationAxisMap::insertSeam(64, 640, axis);
    ASSERT_EQ(axis.seams.size(), 64u);
    // The oldest seam went; the new first seam is opened to -inf.
    EXPECT_EQ(axis.seams.front(), (Seam{kNegInf, 1}));
    EXPECT_EQ(axis.seams[1], (Seam{20, 2}));
    EXPECT_EQ(axis.seams.back(), (Seam{640, 64}));

    for (int i = 65; i < 200; ++i)
        PresentationAxisMap::insertSeam(i, i * 10.0, axis);
    EXPECT_EQ(axis.seams.size(), 64u);
    EXPECT_EQ(axis.seams.front(), (Seam{kNegInf, 136}));
}

TEST(PresentationAxisMapTest, MapsItemTimeThroughTheCoveringSeam)
{
    PresentationAxisMap axis;
    EXPECT_EQ(axis.presentationSeconds(12), 12);
    PresentationAxisMap::insertSeam(2, 50, axis);
    PresentationAxisMap::insertSeam(-3, 100, axis);
    EXPECT_EQ(axis.presentationSeconds(0), 2);
    EXPECT_EQ(axis.presentationSeconds(99.5), 101.5);
    EXPECT_EQ(axis.presentationSeconds(100), 97);
}

} // namespace
