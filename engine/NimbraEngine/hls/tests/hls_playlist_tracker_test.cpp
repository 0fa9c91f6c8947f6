#include "hls/hls_playlist_tracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace nimbra;

namespace {
HLSMediaPlaylist window(int64_t mediaSequence, int count, double duration = 6, double target = 6)
{
    HLSMediaPlaylist playlist;
    playlist.targetDuration = target;
    playlist.mediaSequence = mediaSequence;
    for (int i = 0; i < count; ++i)
        playlist.segments.push_back({"s" + std::to_string(mediaSequence + i) + ".ts", duration, false, std::nullopt, std::nullopt});
    return playlist;
}

std::vector<std::string> uris(const std::vector<HLSMediaSegment>& segments)
{
    std::vector<std::string> result;
    for (const auto& segment : segments)
        result.push_back(segment.uri);
    return result;
}
} // namespace

TEST(HLSPlaylistTracker, JoinCushionSetsEdgeAndCoverage)
{
    struct Case {
        std::optional<double> cushion;
        int64_t edge;
        double coverage;
    };
    const Case cases[] = {{std::nullopt, 8, 8.0}, {0.0, 8, 8.0}, {3.0, 8, 8.0}, {10.0, 14, 14.0},
                          {10.5, 15, 14.5}, {std::numeric_limits<double>::infinity(), 8, 8.0}};
    for (const Case& c : cases) {
        HLSPlaylistTracker tracker(c.cushion);
        EXPECT_EQ(tracker.edgeOffset, c.edge);
        EXPECT_EQ(tracker.minJoinCoverageSeconds, c.coverage);
    }
}

TEST(HLSPlaylistTracker, HoldbackAndCeiling)
{
    EXPECT_EQ(HLSPlaylistTracker::holdbackSeconds(window(0, 3, 6).segments), 16);
    EXPECT_EQ(HLSPlaylistTracker::holdbackSeconds(window(0, 3, 2).segments), 8);
    EXPECT_EQ(HLSPlaylistTracker::holdbackSeconds(window(0, 3, 10).segments), 25);
    EXPECT_EQ(HLSPlaylistTracker::holdbackSeconds(window(0, 3, 0).segments), 0);
    EXPECT_EQ(HLSPlaylistTracker::holdbackSeconds(window(0, 3, -4).segments), 0);
    EXPECT_EQ(HLSPlaylistTracker::holdbackSeconds({}), 0);
    EXPECT_EQ(ceilingSecondsCapped(4.0004), 4);
    EXPECT_EQ(ceilingSecondsCapped(4.0006), 5);
    EXPECT_EQ(ceilingSecondsCapped(-3), 0);
    EXPECT_EQ(ceilingSecondsCapped(1e9), 86400);
    EXPECT_EQ(ceilingSecondsCapped(std::nan("")), 0);
}

TEST(HLSPlaylistTracker, FirstCopyJoinsBehindTheEdge)
{
    HLSPlaylistTracker tracker;
    auto first = tracker.nextSegments(window(100, 10));
    EXPECT_EQ(uris(first), (std::vector<std::string>{"s107.ts", "s108.ts", "s109.ts"}));
    EXPECT_FALSE(first.front().discontinuityBefore);
    EXPECT_EQ(tracker.nextSequence, 110);

    HLSPlaylistTracker shortWindow;
    EXPECT_EQ(shortWindow.nextSegments(window(0, 3, 2)).size(), 3u); // 6 s cover less than 8 s: all three
}

TEST(HLSPlaylistTracker, JoinSegmentCountTable)
{
    struct Case {
        std::vector<double> durations;
        int64_t limit;
        double coverage;
        int64_t count;
    };
    const Case cases[] = {
        {{}, 8, 16, 0},
        {{6, 6, 6, 6, 6, 6, 6, 6, 6, 6}, 8, 16, 3},
        {{2, 2, 2}, 8, 16, 3},                 // window runs out below the limit and the coverage
        {{20, 1, 1, 1}, 3, 16, 3},             // limit reached first
        {{1, 1, 20}, 8, 16, 1},                // one segment covers it
        {{5, 5, 5, 10, 10}, 8, 16, 3},         // an edge one segment earlier needs three: one extra
        {{2, 2, 2, 2, 8, 8}, 8, 16, 3},        // never more than one beyond the minimal count
    };
    for (const Case& c : cases)
        EXPECT_EQ(HLSPlaylistTracker::joinSegmentCount(c.durations, c.limit, c.coverage), c.count);
}

TEST(HLSPlaylistTracker, RefreshesStallsAndNewSegments)
{
    HLSPlaylistTracker tracker;
    tracker.nextSegments(window(100, 10));
    EXPECT_TRUE(tracker.nextSegments(window(100, 10)).empty());
    EXPECT_TRUE(tracker.nextSegments(window(100, 10)).empty());
    EXPECT_EQ(tracker.stallCount, 2);
    auto fresh = tracker.nextSegments(window(101, 10));
    EXPECT_EQ(uris(fresh), (std::vector<std::string>{"s110.ts"}));
    EXPECT_FALSE(fresh.front().discontinuityBefore);
    EXPECT_EQ(tracker.stallCount, 0);
    EXPECT_EQ(tracker.nextSequence, 111);
}

TEST(HLSPlaylistTracker, WindowMovedPastRejoinsWithDiscontinuity)
{
    HLSPlaylistTracker tracker;
    tracker.nextSegments(window(100, 10));
    tracker.nextSegments(window(100, 10));
    auto rejoined = tracker.nextSegments(window(200, 10));
    ASSERT_EQ(uris(rejoined), (std::vector<std::string>{"s207.ts", "s208.ts", "s209.ts"}));
    EXPECT_TRUE(rejoined.front().discontinuityBefore);
    EXPECT_FALSE(rejoined[1].discontinuityBefore);
    EXPECT_EQ(tracker.stallCount, 0);
    EXPECT_EQ(tracker.sequenceRegressionCount, 0);
    EXPECT_EQ(tracker.nextSequence, 210);
}

TEST(HLSPlaylistTracker, SequenceRegressionRejoinsOnTheThirdRefresh)
{
    HLSPlaylistTracker tracker;
    tracker.nextSegments(window(100, 10)); // next 110
    EXPECT_TRUE(tracker.nextSegments(window(50, 10)).empty());
    EXPECT_TRUE(tracker.nextSegments(window(50, 10)).empty());
    EXPECT_EQ(tracker.sequenceRegressionCount, 2);
    auto rejoined = tracker.nextSegments(window(50, 10));
    ASSERT_FALSE(rejoined.empty());
    EXPECT_TRUE(rejoined.front().discontinuityBefore);
    EXPECT_EQ(tracker.nextSequence, 60);

    HLSPlaylistTracker interrupted;
    interrupted.nextSegments(window(100, 10));
    interrupted.nextSegments(window(50, 10));
    interrupted.nextSegments(window(50, 10));
    interrupted.nextSegments(window(101, 10)); // a good refresh resets the count
    EXPECT_EQ(interrupted.sequenceRegressionCount, 0);
    EXPECT_TRUE(interrupted.nextSegments(window(50, 10)).empty());
    EXPECT_EQ(interrupted.sequenceRegressionCount, 1);
}
