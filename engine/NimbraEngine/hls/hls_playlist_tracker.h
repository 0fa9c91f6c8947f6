#pragma once

#include "hls/hls_playlist.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace nimbra {

// Rounds to whole milliseconds (halves away from zero), then up to whole seconds, limited
// to 0 ... 86,400; not-a-number gives 0.
int64_t ceilingSecondsCapped(double seconds);

// The cursor a live reader keeps over successive refreshes of one media playlist: where to
// join behind the live edge, which segments are new, when to re-join after the window moved
// past it or the sequence went backwards, and how many refreshes brought nothing new.
class HLSPlaylistTracker {
public:
    explicit HLSPlaylistTracker(std::optional<double> joinCushionSeconds = std::nullopt);

    // The segments to deliver for this copy of the playlist, in playlist order.
    std::vector<HLSMediaSegment> nextSegments(const HLSMediaPlaylist& playlist);

    static double holdbackSeconds(const std::vector<HLSMediaSegment>& segments);
    static int64_t joinSegmentCount(const std::vector<double>& durations, int64_t limit, double coverage);
    int64_t joinSequence(const HLSMediaPlaylist& playlist) const;

    int64_t edgeOffset;
    double minJoinCoverageSeconds;
    std::optional<int64_t> nextSequence;
    int64_t stallCount = 0;
    int64_t sequenceRegressionCount = 0;

private:
    std::vector<HLSMediaSegment> segmentsFrom(const HLSMediaPlaylist& playlist, bool markDiscontinuity);
    std::vector<HLSMediaSegment> rejoin(const HLSMediaPlaylist& playlist);
};

} // namespace nimbra
