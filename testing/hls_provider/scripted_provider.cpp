#include "scripted_provider.h"

namespace nimbra::testing {

std::optional<std::vector<std::uint8_t>> ScriptedProvider::initSegment()
{
    std::lock_guard guard(lock);
    return init;
}

void ScriptedProvider::segmentServed(int index, bool delivered)
{
    std::lock_guard guard(lock);
    served.emplace_back(index, delivered);
}

int ScriptedProvider::segmentCount()
{
    std::lock_guard guard(lock);
    return static_cast<int>(segments.size());
}

double ScriptedProvider::segmentDuration(int index)
{
    std::lock_guard guard(lock);
    return index >= 0 && index < static_cast<int>(segments.size()) ? segments[index].duration : 0;
}

bool ScriptedProvider::startsDiscontinuity(int index)
{
    std::lock_guard guard(lock);
    return index >= 0 && index < static_cast<int>(segments.size()) && segments[index].discontinuity;
}

int ScriptedProvider::initVersion(int segment)
{
    std::lock_guard guard(lock);
    return segment >= 0 && segment < static_cast<int>(segments.size()) ? segments[segment].initVersion : 0;
}

std::optional<std::vector<std::uint8_t>> ScriptedProvider::initSegment(int version)
{
    std::lock_guard guard(lock);
    auto found = initVersions.find(version);
    if (found == initVersions.end())
        return std::nullopt;
    return found->second;
}

std::optional<bool> ScriptedProvider::vodListingComplete()
{
    std::lock_guard guard(lock);
    return listingComplete;
}

bool ScriptedProvider::canBlockReload()
{
    std::lock_guard guard(lock);
    return blockReload;
}

int ScriptedProvider::livePlaylistEpoch()
{
    std::lock_guard guard(lock);
    return epoch;
}

std::optional<int> ScriptedProvider::retiredPlaylistEnd(int requested)
{
    std::lock_guard guard(lock);
    auto found = retiredEnds.find(requested);
    if (found == retiredEnds.end())
        return std::nullopt;
    return found->second;
}

int ScriptedProvider::liveTargetDuration(int, double)
{
    std::lock_guard guard(lock);
    return liveTarget;
}

std::optional<std::string> ScriptedProvider::masterPlaylistOverride()
{
    std::lock_guard guard(lock);
    return override_;
}

std::optional<std::string> ScriptedProvider::masterCodecs()
{
    std::lock_guard guard(lock);
    return codecs;
}

std::optional<std::pair<int, int>> ScriptedProvider::resolution()
{
    std::lock_guard guard(lock);
    return size;
}

std::optional<HLSVideoRange> ScriptedProvider::videoRange()
{
    std::lock_guard guard(lock);
    return range;
}

std::optional<std::string> ScriptedProvider::videoLayout()
{
    std::lock_guard guard(lock);
    return layout;
}

std::optional<std::int64_t> ScriptedProvider::peakBandwidth()
{
    std::lock_guard guard(lock);
    return peak;
}

std::optional<std::string> ScriptedProvider::supplementalCodecs()
{
    std::lock_guard guard(lock);
    return supplemental;
}

std::optional<double> ScriptedProvider::frameRate()
{
    std::lock_guard guard(lock);
    return rate;
}

std::optional<std::int64_t> ScriptedProvider::averageBandwidth()
{
    std::lock_guard guard(lock);
    return average;
}

std::optional<std::string> ScriptedProvider::hdcpLevel()
{
    std::lock_guard guard(lock);
    return hdcp;
}

std::optional<std::string> ScriptedProvider::closedCaptions()
{
    std::lock_guard guard(lock);
    return captions;
}

std::optional<AudioRendition> ScriptedProvider::audioRendition()
{
    std::lock_guard guard(lock);
    return audio;
}

std::optional<std::string> ScriptedProvider::audioChannels()
{
    std::lock_guard guard(lock);
    return channels;
}

std::vector<SubtitleRendition> ScriptedProvider::subtitleRenditions()
{
    std::lock_guard guard(lock);
    return subtitles;
}

bool ScriptedProvider::subtitleWholeProgram()
{
    std::lock_guard guard(lock);
    return wholeProgram;
}

std::optional<std::string> ScriptedProvider::subtitleSegmentText(int ordinal, int segment)
{
    std::lock_guard guard(lock);
    auto found = subtitleTexts.find({ordinal, segment});
    if (found == subtitleTexts.end())
        return std::nullopt;
    return found->second;
}

bool ScriptedProvider::hasIFrameRendition()
{
    std::lock_guard guard(lock);
    return iFrames;
}

std::optional<IFrameRenditionFormat> ScriptedProvider::iFrameRenditionFormat()
{
    std::lock_guard guard(lock);
    return iFrameFormat;
}

std::optional<std::vector<std::uint8_t>> ScriptedProvider::iFrameInitSegment()
{
    std::lock_guard guard(lock);
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> ScriptedProvider::iFrameSegment(int)
{
    std::lock_guard guard(lock);
    return std::nullopt;
}

std::optional<double> ScriptedProvider::liveHoldBackFloor()
{
    std::lock_guard guard(lock);
    return holdBackFloor;
}

bool ScriptedProvider::awaitMediaSequence(int, double)
{
    std::lock_guard guard(lock);
    return awaitSequenceAnswer;
}

bool ScriptedProvider::liveWindowClosed()
{
    std::lock_guard guard(lock);
    return windowClosed;
}

std::optional<LiveRejoinStart> ScriptedProvider::liveRejoinStart()
{
    std::lock_guard guard(lock);
    return rejoin;
}

void ScriptedProvider::noteServedRejoinPlacement(int firstIndex, double timeOffset)
{
    std::lock_guard guard(lock);
    notedRejoin.emplace_back(firstIndex, timeOffset);
}

void ScriptedProvider::noteServedLiveAxis(int firstIndex)
{
    std::lock_guard guard(lock);
    notedAxis.push_back(firstIndex);
}

SegmentFetch ScriptedProvider::fetchSegment(int index, std::function<void()> onSlowServe)
{
    std::function<SegmentFetch(int, std::function<void()>)> scripted;
    {
        std::lock_guard guard(lock);
        scripted = fetch;
        if (!scripted) {
            if (index < 0 || index >= static_cast<int>(segments.size()) || segments[index].bytes.empty())
                return std::monostate{};
            return SharedBytes::copyOf(segments[index].bytes);
        }
    }
    return scripted(index, std::move(onSlowServe));
}

std::optional<std::filesystem::path> ScriptedProvider::segmentFileURL(int index)
{
    std::lock_guard guard(lock);
    if (index < 0 || index >= static_cast<int>(segments.size()))
        return std::nullopt;
    return segments[index].file;
}

MediaPlaylistWindow ScriptedProvider::mediaPlaylistWindow()
{
    std::lock_guard guard(lock);
    MediaPlaylistWindow answer = window.value_or(MediaPlaylistWindow{static_cast<int>(segments.size()), 0, 0, false, 0});
    answer.refreshCount = refreshes++;
    return answer;
}

} // namespace nimbra::testing
