#pragma once

#include "types/hls_video_range.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace nimbra {


inline std::string_view rawValue(HLSVideoRange range)
{
    switch (range) {
    case HLSVideoRange::sdr: return "SDR";
    case HLSVideoRange::pq: return "PQ";
    case HLSVideoRange::hlg: return "HLG";
    }
    return "SDR";
}

// Exact, case-sensitive match of "SDR", "PQ" or "HLG".
inline std::optional<HLSVideoRange> hlsVideoRangeFromRaw(std::string_view raw)
{
    if (raw == "SDR") return HLSVideoRange::sdr;
    if (raw == "PQ") return HLSVideoRange::pq;
    if (raw == "HLG") return HLSVideoRange::hlg;
    return std::nullopt;
}

// The format of the I-frame rendition: JPEG stills of a fixed size and bandwidth, or the
// source's own keyframes.
struct IFrameRenditionFormat {
    enum class Kind { jpeg, keyframes };
    Kind kind = Kind::keyframes;
    int width = 0;              // jpeg only
    int height = 0;             // jpeg only
    std::int64_t bandwidth = 0; // jpeg only, bits per second

    static IFrameRenditionFormat jpeg(int width, int height, std::int64_t bandwidth)
    {
        return {Kind::jpeg, width, height, bandwidth};
    }
    static IFrameRenditionFormat keyframes() { return {}; }

    friend bool operator==(const IFrameRenditionFormat& a, const IFrameRenditionFormat& b)
    {
        if (a.kind != b.kind) return false;
        return a.kind == Kind::keyframes || (a.width == b.width && a.height == b.height && a.bandwidth == b.bandwidth);
    }
};

// Read-only bytes with whatever keeps them alive (a vector, a file mapping). Lets a provider
// hand out a mapped segment without copying it.
struct SharedBytes {
    std::shared_ptr<const void> owner;
    std::span<const std::uint8_t> bytes;

    static SharedBytes copyOf(std::vector<std::uint8_t> data)
    {
        auto held = std::make_shared<const std::vector<std::uint8_t>>(std::move(data));
        return {held, std::span<const std::uint8_t>(held->data(), held->size())};
    }
    bool empty() const { return bytes.empty(); }
    std::size_t size() const { return bytes.size(); }
};

// One answer of a progressive read: the next bytes (never empty), finished (every byte of the
// finished segment went out) or abandoned (the segment will not be completed through this
// reader: given up by the producer, its store is gone, or nothing new arrived in time).
struct ProgressiveRead {
    enum class Kind { chunk, finished, abandoned };
    Kind kind = Kind::abandoned;
    std::vector<std::uint8_t> bytes; // chunk only

    static ProgressiveRead chunk(std::vector<std::uint8_t> bytes) { return {Kind::chunk, std::move(bytes)}; }
    static ProgressiveRead finished() { return {Kind::finished, {}}; }
    static ProgressiveRead abandoned() { return {Kind::abandoned, {}}; }
};

// A media segment that is still being cut, read as it grows. One server connection uses it at
// a time; each read may block up to its time-out waiting for new bytes.
class ProgressiveSegmentSource {
public:
    virtual ~ProgressiveSegmentSource() = default;
    // The segment number.
    virtual int index() const = 0;
    // At most `maxLength` new bytes, polling every `pollInterval` seconds; abandoned once
    // `timeout` seconds of this call passed with nothing new.
    virtual ProgressiveRead read(std::size_t maxLength, double pollInterval, double timeout) = 0;
};

// The answer of a media segment fetch: the whole segment (may be empty, which callers treat as
// nothing), a progressive source over a segment still being cut, or nothing.
using SegmentFetch = std::variant<std::monostate, SharedBytes, std::shared_ptr<ProgressiveSegmentSource>>;

struct AudioRendition {
    std::optional<std::string> language;
    std::string name;
};

struct SubtitleRendition {
    int ordinal = 0;
    std::optional<std::string> language;
    std::string name;
    bool forced = false;
};

// The window the media playlist lists: segments firstIndex ..< endIndex.
struct MediaPlaylistWindow {
    int endIndex = 0;
    int firstIndex = 0;
    int refreshCount = 0;
    bool ended = false;
    int discontinuitySequence = 0;
};

struct LiveRejoinStart {
    int segmentIndex = 0;
    double secondsIntoSegment = 0;
};

// What the local HLS server and its playlist writers read a presentation through. The server
// holds its provider weakly (std::weak_ptr), so the owner decides how long it lives.
//
// Every requirement is called from server connection threads, several at a time. The server
// calls masterCodecs(), masterPlaylistOverride(), livePlaylistEpoch() and vodListingComplete()
// while holding its own state lock: an implementation locks only its own state, never calls
// back into the server, and answers those four quickly. The waiting requirements block only the
// connection that asked. Seconds are given as double.
class HLSSegmentProvider {
public:
    virtual ~HLSSegmentProvider() = default;

    // The initialisation segment of the main rendition; may wait a bounded time for it.
    // None or empty when not available.
    virtual std::optional<std::vector<std::uint8_t>> initSegment() = 0;
    // Media segment `index`; may block until it is cut. When producing it takes longer than the
    // provider's slow-serve threshold, calls `onSlowServe` once from the provider's own timer
    // thread, and stops that timer before returning.
    virtual SegmentFetch fetchSegment(int index, std::function<void()> onSlowServe) = 0;
    // The file of finished segment `index`; none outside 0 <= index < segmentCount() or when
    // the segment is not finished.
    virtual std::optional<std::filesystem::path> segmentFileURL(int index) = 0;
    // After an answer for segment `index`: delivered is true when the whole segment went out on
    // a connection that stays open.
    virtual void segmentServed(int index, bool delivered) = 0;
    // After each progressive chunk of segment `index`.
    virtual void noteProgressiveChunkServed(int index) = 0;
    // Segments currently listed; a listed segment without bytes is answered 503, not 404.
    virtual int segmentCount() = 0;
    // Seconds; 0 out of range.
    virtual double segmentDuration(int index) = 0;
    virtual bool startsDiscontinuity(int index) = 0;
    // The initialisation segment version segment `index` needs (0: "init.mp4", v: "init<v>.mp4").
    virtual int initVersion(int segment) = 0;
    // The initialisation segment of version `version` (> 0).
    virtual std::optional<std::vector<std::uint8_t>> initSegment(int version) = 0;
    // None: live presentation; true: complete on-demand list; false: on-demand list still being
    // cut.
    virtual std::optional<bool> vodListingComplete() = 0;
    // Blocking playlist reload is offered now.
    virtual bool canBlockReload() = 0;
    // The current live playlist generation (0 when there never was a renewal).
    virtual int livePlaylistEpoch() = 0;
    // End index of a retired live generation; none for the current one.
    virtual std::optional<int> retiredPlaylistEnd(int epoch) = 0;
    // Target duration in whole seconds of a live generation.
    virtual int liveTargetDuration(int epoch, double longestSegment) = 0;

    // A complete master playlist to serve instead of the written one.
    virtual std::optional<std::string> masterPlaylistOverride() = 0;
    // CODECS of the main variant; none means this presentation has no master playlist.
    virtual std::optional<std::string> masterCodecs() = 0;
    virtual std::optional<std::pair<int, int>> resolution() = 0;
    virtual std::optional<HLSVideoRange> videoRange() = 0;
    virtual std::optional<std::string> videoLayout() = 0;
    virtual std::optional<std::int64_t> peakBandwidth() = 0;
    virtual std::optional<std::string> supplementalCodecs() = 0;
    virtual std::optional<double> frameRate() = 0;
    virtual std::optional<std::int64_t> averageBandwidth() = 0;
    virtual std::optional<std::string> hdcpLevel() = 0;
    virtual std::optional<std::string> closedCaptions() = 0;
    virtual std::optional<AudioRendition> audioRendition() = 0;
    virtual std::optional<std::string> audioChannels() = 0;
    virtual std::vector<SubtitleRendition> subtitleRenditions() = 0;
    // Each subtitle rendition is one segment covering the whole program.
    virtual bool subtitleWholeProgram() = 0;
    // WebVTT text of one subtitle segment.
    virtual std::optional<std::string> subtitleSegmentText(int ordinal, int segment) = 0;

    virtual bool hasIFrameRendition() = 0;
    virtual std::optional<IFrameRenditionFormat> iFrameRenditionFormat() = 0;
    virtual std::optional<std::vector<std::uint8_t>> iFrameInitSegment() = 0;
    virtual std::optional<std::vector<std::uint8_t>> iFrameSegment(int index) = 0;

    // The window to list in the media playlist; each call counts a refresh.
    virtual MediaPlaylistWindow mediaPlaylistWindow() = 0;
    // Blocks until the live presentation may be served for the first time, at most `timeout`.
    virtual void awaitLiveStartup(double timeout) = 0;
    // Live edge cushion in seconds.
    virtual std::optional<double> liveHoldBackFloor() = 0;
    // Blocks until media sequence number `sequence` is listed or `timeout` passes; true when
    // listed.
    virtual bool awaitMediaSequence(int sequence, double timeout) = 0;
    // For a presentation listed while it is cut: blocks until it lists a segment, ends or gives
    // up, at most `timeout`.
    virtual bool awaitFirstListedSegment(double timeout) = 0;
    // The live window is to be served as finished.
    virtual bool liveWindowClosed() = 0;
    // Start point after rejoining a live source.
    virtual std::optional<LiveRejoinStart> liveRejoinStart() = 0;
    virtual void noteServedRejoinPlacement(int firstIndex, double timeOffset) = 0;
    virtual void noteServedLiveAxis(int firstIndex) = 0;
    // Longest wait of a blocking reload, in seconds.
    virtual double blockingReloadTimeout() = 0;
};

} // namespace nimbra
