#pragma once
// A provider whose every answer is a field the test or benchmark sets, with a record of the
// notices it got.

#include "hls_server/segment_provider.h"

#include <map>
#include <mutex>

namespace nimbra::testing {

class ScriptedProvider : public HLSSegmentProvider {
public:
    struct Segment {
        double duration = 6;
        bool discontinuity = false;
        int initVersion = 0;
        std::optional<std::filesystem::path> file; // served from the file when set
        std::vector<std::uint8_t> bytes;           // else these bytes (empty: not ready)
    };

    std::mutex lock;
    std::vector<Segment> segments;
    std::optional<std::vector<std::uint8_t>> init;
    std::map<int, std::vector<std::uint8_t>> initVersions;
    std::optional<bool> listingComplete = true;
    bool blockReload = false;
    int epoch = 0;
    std::map<int, int> retiredEnds;
    int liveTarget = 6;
    std::optional<std::string> override_;
    std::optional<std::string> codecs;
    std::optional<std::pair<int, int>> size;
    std::optional<HLSVideoRange> range;
    std::optional<std::string> layout;
    std::optional<std::int64_t> peak;
    std::optional<std::string> supplemental;
    std::optional<double> rate;
    std::optional<std::int64_t> average;
    std::optional<std::string> hdcp;
    std::optional<std::string> captions;
    std::optional<AudioRendition> audio;
    std::optional<std::string> channels;
    std::vector<SubtitleRendition> subtitles;
    bool wholeProgram = true;
    std::map<std::pair<int, int>, std::string> subtitleTexts;
    bool iFrames = false;
    std::optional<IFrameRenditionFormat> iFrameFormat;
    std::optional<MediaPlaylistWindow> window; // none: 0 ..< segments.size()
    int refreshes = 0;
    std::optional<double> holdBackFloor;
    bool awaitSequenceAnswer = true;
    bool windowClosed = false;
    std::optional<LiveRejoinStart> rejoin;
    // Called by fetchSegment (may block, call the slow-serve callback, return a progressive source).
    std::function<SegmentFetch(int, std::function<void()>)> fetch;

    // Notices.
    std::vector<std::pair<int, bool>> served;
    std::vector<int> notedAxis;
    std::vector<std::pair<int, double>> notedRejoin;

    std::optional<std::vector<std::uint8_t>> initSegment() override;
    SegmentFetch fetchSegment(int index, std::function<void()> onSlowServe) override;
    std::optional<std::filesystem::path> segmentFileURL(int index) override;
    void segmentServed(int index, bool delivered) override;
    void noteProgressiveChunkServed(int) override {}
    int segmentCount() override;
    double segmentDuration(int index) override;
    bool startsDiscontinuity(int index) override;
    int initVersion(int segment) override;
    std::optional<std::vector<std::uint8_t>> initSegment(int version) override;
    std::optional<bool> vodListingComplete() override;
    bool canBlockReload() override;
    int livePlaylistEpoch() override;
    std::optional<int> retiredPlaylistEnd(int epoch) override;
    int liveTargetDuration(int epoch, double longestSegment) override;
    std::optional<std::string> masterPlaylistOverride() override;
    std::optional<std::string> masterCodecs() override;
    std::optional<std::pair<int, int>> resolution() override;
    std::optional<HLSVideoRange> videoRange() override;
    std::optional<std::string> videoLayout() override;
    std::optional<std::int64_t> peakBandwidth() override;
    std::optional<std::string> supplementalCodecs() override;
    std::optional<double> frameRate() override;
    std::optional<std::int64_t> averageBandwidth() override;
    std::optional<std::string> hdcpLevel() override;
    std::optional<std::string> closedCaptions() override;
    std::optional<AudioRendition> audioRendition() override;
    std::optional<std::string> audioChannels() override;
    std::vector<SubtitleRendition> subtitleRenditions() override;
    bool subtitleWholeProgram() override;
    std::optional<std::string> subtitleSegmentText(int ordinal, int segment) override;
    bool hasIFrameRendition() override;
    std::optional<IFrameRenditionFormat> iFrameRenditionFormat() override;
    std::optional<std::vector<std::uint8_t>> iFrameInitSegment() override;
    std::optional<std::vector<std::uint8_t>> iFrameSegment(int index) override;
    MediaPlaylistWindow mediaPlaylistWindow() override;
    void awaitLiveStartup(double) override {}
    std::optional<double> liveHoldBackFloor() override;
    bool awaitMediaSequence(int sequence, double timeout) override;
    bool awaitFirstListedSegment(double) override { return true; }
    bool liveWindowClosed() override;
    std::optional<LiveRejoinStart> liveRejoinStart() override;
    void noteServedRejoinPlacement(int firstIndex, double timeOffset) override;
    void noteServedLiveAxis(int firstIndex) override;
    double blockingReloadTimeout() override { return 0.1; }
};

} // namespace nimbra::testing
