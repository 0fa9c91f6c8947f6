// The playlists of the local presentation, written on every request from the provider's answers.
#include "hls_server/hls_local_server.h"
#include "hls_server/server_text.h"

#include "diagnostics/engine_log.h"
#include "hls/hls_playlist_tracker.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

namespace nimbra {

namespace {

// "%.3f" in the C locale.
std::string fixed3(double value)
{
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
    if (error != std::errc())
        return "0.000";
    return std::string(text, end);
}

double roundMillis(double seconds)
{
    return std::round(seconds * 1000) / 1000;
}

std::string inQuotes(const std::string& value)
{
    return "\"" + value + "\"";
}

std::string joined(const std::vector<std::string>& items, std::string_view separator)
{
    std::size_t size = 0;
    for (const auto& item : items)
        size += item.size() + separator.size();
    std::string text;
    text.reserve(size + 1);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i)
            text += separator;
        text += items[i];
    }
    return text;
}

std::string playlistText(const std::vector<std::string>& lines)
{
    return joined(lines, "\n") + "\n";
}

std::string basePrefix(const std::optional<std::string>& base)
{
    if (!base)
        return {};
    return base->empty() || base->back() == '/' ? *base : *base + "/";
}

std::string initURI(int version, const std::string& prefix)
{
    return prefix + (version > 0 ? "init" + std::to_string(version) + ".mp4" : "init.mp4");
}

std::optional<int> wholeNumber(std::string_view text)
{
    int value = 0;
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The listed range and its state, shared by the media and the segmented subtitle playlists.
struct Listing {
    MediaPlaylistWindow window;
    int first = 0;
    int end = 0;
    bool live = false;
    bool closedLive = false;
    bool openLive = false;
    bool growing = false;
    bool retired = false;
    int targetDuration = 1;
};

Listing makeListing(HLSSegmentProvider& provider, int epoch)
{
    Listing listing;
    listing.window = provider.mediaPlaylistWindow();
    const auto retiredEnd = provider.retiredPlaylistEnd(epoch);
    listing.retired = retiredEnd.has_value();
    listing.end = retiredEnd ? std::min(listing.window.endIndex, *retiredEnd) : listing.window.endIndex;
    listing.first = std::min(listing.window.firstIndex, listing.end);
    const auto vod = provider.vodListingComplete();
    listing.live = !vod && !listing.window.ended;
    listing.closedLive = listing.live && (listing.retired || provider.liveWindowClosed());
    listing.openLive = listing.live && !listing.closedLive;
    listing.growing = vod == false && !listing.window.ended;

    double longest = 0;
    for (int i = listing.first; i < listing.end; ++i)
        longest = std::max(longest, provider.segmentDuration(i));
    if (listing.live) {
        listing.targetDuration = provider.liveTargetDuration(epoch, longest);
        // A segment longer than the target would break the player's live timing: the list ends
        // before it.
        for (int i = listing.first; i < listing.end; ++i) {
            const double duration = provider.segmentDuration(i);
            if (!std::isfinite(duration) || duration < 0 ||
                std::round(roundMillis(duration)) > listing.targetDuration) {
                listing.end = i;
                break;
            }
        }
    } else {
        listing.targetDuration = static_cast<int>(ceilingSecondsCapped(std::max(longest, 1.0)));
    }
    return listing;
}

} // namespace

std::string HLSLocalServer::videoCodecTags(const std::string& codecs)
{
    static const std::vector<std::string> videoPrefixes = {"avc1", "avc3", "hvc1", "hev1",
                                                           "dvh1", "dvhe", "av01", "vp09"};
    std::vector<std::string> kept;
    std::size_t start = 0;
    while (start <= codecs.size()) {
        auto end = codecs.find(',', start);
        if (end == std::string::npos)
            end = codecs.size();
        const std::string piece = trimmedWhitespace(std::string_view(codecs).substr(start, end - start));
        start = end + 1;
        if (piece.empty())
            continue;
        for (const auto& prefix : videoPrefixes) {
            if (piece.rfind(prefix, 0) == 0) {
                kept.push_back(piece);
                break;
            }
        }
    }
    return kept.empty() ? codecs : joined(kept, ",");
}

std::string HLSLocalServer::masterPlaylist(HLSSegmentProvider& provider, bool hdrVariant)
{
    const auto codecs = provider.masterCodecs();
    if (!codecs)
        return "#EXTM3U\n";
    const auto layout = provider.videoLayout();
    std::vector<std::string> lines = {"#EXTM3U", layout ? "#EXT-X-VERSION:12" : "#EXT-X-VERSION:7",
                                      "#EXT-X-INDEPENDENT-SEGMENTS"};
    const auto supplemental = hdrVariant ? std::nullopt : provider.supplementalCodecs();
    const auto resolution = provider.resolution();
    const auto range = provider.videoRange();
    const auto audio = provider.audioRendition();
    const auto subtitles = provider.subtitleRenditions();
    const std::string bandwidth = std::to_string(provider.peakBandwidth().value_or(5000000));

    std::vector<std::string> variant = {"BANDWIDTH=" + bandwidth};
    if (auto average = provider.averageBandwidth())
        variant.push_back("AVERAGE-BANDWIDTH=" + std::to_string(*average));
    variant.push_back("CODECS=" + inQuotes(*codecs));
    if (supplemental)
        variant.push_back("SUPPLEMENTAL-CODECS=" + inQuotes(*supplemental));
    if (resolution)
        variant.push_back("RESOLUTION=" + std::to_string(resolution->first) + "x" + std::to_string(resolution->second));
    if (auto rate = provider.frameRate())
        variant.push_back("FRAME-RATE=" + fixed3(*rate));
    if (range)
        variant.push_back("VIDEO-RANGE=" + std::string(rawValue(*range)));
    if (auto hdcp = provider.hdcpLevel())
        variant.push_back("HDCP-LEVEL=" + *hdcp);
    if (layout)
        variant.push_back("REQ-VIDEO-LAYOUT=" + inQuotes(*layout));
    if (audio)
        variant.push_back("AUDIO=\"aud\"");
    if (auto captions = provider.closedCaptions())
        variant.push_back("CLOSED-CAPTIONS=" + *captions);
    if (!subtitles.empty())
        variant.push_back("SUBTITLES=\"subs\"");

    if (audio) {
        std::vector<std::string> media = {"TYPE=AUDIO", "GROUP-ID=\"aud\"", "NAME=" + inQuotes(audio->name)};
        if (audio->language)
            media.push_back("LANGUAGE=" + inQuotes(*audio->language));
        media.push_back("DEFAULT=YES");
        media.push_back("AUTOSELECT=YES");
        if (auto channels = provider.audioChannels())
            media.push_back("CHANNELS=" + inQuotes(*channels));
        lines.push_back("#EXT-X-MEDIA:" + joined(media, ","));
    }
    for (const auto& subtitle : subtitles) {
        std::vector<std::string> media = {"TYPE=SUBTITLES", "GROUP-ID=\"subs\"", "NAME=" + inQuotes(subtitle.name)};
        if (subtitle.language)
            media.push_back("LANGUAGE=" + inQuotes(*subtitle.language));
        media.push_back("DEFAULT=NO");
        media.push_back("AUTOSELECT=NO");
        media.push_back("URI=" + inQuotes("subs_" + std::to_string(subtitle.ordinal) + ".m3u8"));
        lines.push_back("#EXT-X-MEDIA:" + joined(media, ","));
    }
    lines.push_back("#EXT-X-STREAM-INF:" + joined(variant, ","));
    lines.push_back("media.m3u8");
    if (provider.hasIFrameRendition()) {
        const auto format = provider.iFrameRenditionFormat();
        std::vector<std::string> iframe;
        if (format && format->kind == IFrameRenditionFormat::Kind::jpeg) {
            iframe = {"BANDWIDTH=" + std::to_string(format->bandwidth), "CODECS=\"mjpg\"",
                      "RESOLUTION=" + std::to_string(format->width) + "x" + std::to_string(format->height),
                      "VIDEO-RANGE=SDR"};
        } else {
            iframe = {"BANDWIDTH=" + bandwidth, "CODECS=" + inQuotes(videoCodecTags(*codecs))};
            if (supplemental)
                iframe.push_back("SUPPLEMENTAL-CODECS=" + inQuotes(*supplemental));
            if (resolution)
                iframe.push_back("RESOLUTION=" + std::to_string(resolution->first) + "x" +
                                 std::to_string(resolution->second));
            if (range)
                iframe.push_back("VIDEO-RANGE=" + std::string(rawValue(*range)));
        }
        iframe.push_back("URI=\"iframe.m3u8\"");
        lines.push_back("#EXT-X-I-FRAME-STREAM-INF:" + joined(iframe, ","));
    }
    return playlistText(lines);
}

std::string HLSLocalServer::mediaPlaylist(HLSSegmentProvider& provider, int epoch,
                                          const std::optional<std::string>& subResourceBaseURL)
{
    const Listing listing = makeListing(provider, epoch);
    const std::string prefix = basePrefix(subResourceBaseURL);
    std::vector<std::string> lines = {"#EXTM3U", "#EXT-X-VERSION:7"};
    if (listing.openLive) {
        std::vector<std::string> control;
        if (provider.canBlockReload())
            control.push_back("CAN-BLOCK-RELOAD=YES");
        const double holdBack = std::max(3.0 * listing.targetDuration, provider.liveHoldBackFloor().value_or(0));
        control.push_back("HOLD-BACK=" + fixed3(holdBack));
        lines.push_back("#EXT-X-SERVER-CONTROL:" + joined(control, ","));
    }
    lines.push_back("#EXT-X-TARGETDURATION:" + std::to_string(listing.targetDuration));
    lines.push_back("#EXT-X-MEDIA-SEQUENCE:" + std::to_string(listing.first));
    if (listing.live) {
        if (!listing.retired)
            provider.noteServedLiveAxis(listing.first);
        lines.push_back("#EXT-X-DISCONTINUITY-SEQUENCE:" + std::to_string(listing.window.discontinuitySequence));
        if (listing.openLive) {
            const auto rejoin = provider.liveRejoinStart();
            if (rejoin && rejoin->segmentIndex >= listing.first && rejoin->segmentIndex < listing.end) {
                double toSegment = 0;
                for (int i = listing.first; i < rejoin->segmentIndex; ++i)
                    toSegment += roundMillis(provider.segmentDuration(i));
                const double start = roundMillis(toSegment + roundMillis(std::max(0.0, rejoin->secondsIntoSegment)));
                double total = 0;
                for (int i = listing.first; i < listing.end; ++i)
                    total += roundMillis(provider.segmentDuration(i));
                if (start >= 0 && start <= roundMillis(total - 3.0 * listing.targetDuration)) {
                    const std::string tag = "#EXT-X-START:TIME-OFFSET=" + fixed3(start) + ",PRECISE=YES";
                    lines.push_back(tag);
                    char into[64];
                    std::snprintf(into, sizeof into, "%.2f", rejoin->secondsIntoSegment);
                    EngineLog::log("[HLSLocalServer] #454 serving " + tag + " for segment " +
                                       std::to_string(rejoin->segmentIndex) + " + " + into + "s, " +
                                       std::to_string(listing.end - listing.first) + " segment(s) listed from seg" +
                                       std::to_string(listing.first),
                                   EngineLog::Category::session, EngineLog::Level::info);
                    provider.noteServedRejoinPlacement(listing.first, start);
                }
            }
            lines.push_back("#EXT-X-QUARZEL-REFRESH:" + std::to_string(listing.window.refreshCount));
        }
    } else if (listing.growing) {
        lines.push_back("#EXT-X-PLAYLIST-TYPE:EVENT");
        lines.push_back("#EXT-X-QUARZEL-REFRESH:" + std::to_string(listing.window.refreshCount));
    } else {
        lines.push_back("#EXT-X-PLAYLIST-TYPE:VOD");
    }
    int version = provider.initVersion(listing.first);
    lines.push_back("#EXT-X-MAP:URI=" + inQuotes(initURI(version, prefix)));
    const bool listedWhileCut = provider.vodListingComplete() == false;
    for (int i = listing.first; i < listing.end; ++i) {
        if (provider.startsDiscontinuity(i))
            lines.push_back("#EXT-X-DISCONTINUITY");
        const int needed = provider.initVersion(i);
        if (needed != version) {
            version = needed;
            lines.push_back("#EXT-X-MAP:URI=" + inQuotes(initURI(version, prefix)));
        }
        const double duration = provider.segmentDuration(i);
        if (listedWhileCut && !(duration > 0))
            continue;
        lines.push_back("#EXTINF:" + fixed3(duration) + ",");
        lines.push_back(prefix + "seg" + std::to_string(i) + ".mp4");
    }
    if (!listing.openLive && !(listing.growing && !listing.window.ended))
        lines.push_back("#EXT-X-ENDLIST");
    return playlistText(lines);
}

std::string HLSLocalServer::subtitlePlaylist(HLSSegmentProvider& provider, int ordinal, int epoch)
{
    const std::string name = "subs_" + std::to_string(ordinal) + "_";
    if (provider.subtitleWholeProgram()) {
        const auto window = provider.mediaPlaylistWindow();
        const auto retiredEnd = provider.retiredPlaylistEnd(epoch);
        const int end = retiredEnd ? std::min(window.endIndex, *retiredEnd) : window.endIndex;
        double total = 0;
        for (int i = std::min(window.firstIndex, end); i < end; ++i)
            total += provider.segmentDuration(i);
        return playlistText({"#EXTM3U", "#EXT-X-VERSION:7",
                             "#EXT-X-TARGETDURATION:" + std::to_string(ceilingSecondsCapped(std::max(total, 1.0))),
                             "#EXT-X-MEDIA-SEQUENCE:0", "#EXT-X-PLAYLIST-TYPE:VOD", "#EXTINF:" + fixed3(total) + ",",
                             name + "0.vtt", "#EXT-X-ENDLIST"});
    }
    const Listing listing = makeListing(provider, epoch);
    std::vector<std::string> lines = {"#EXTM3U", "#EXT-X-VERSION:7",
                                      "#EXT-X-TARGETDURATION:" + std::to_string(listing.targetDuration),
                                      "#EXT-X-MEDIA-SEQUENCE:" + std::to_string(listing.first)};
    if (listing.openLive)
        lines.push_back("#EXT-X-DISCONTINUITY-SEQUENCE:" + std::to_string(listing.window.discontinuitySequence));
    else
        lines.push_back(listing.growing ? "#EXT-X-PLAYLIST-TYPE:EVENT" : "#EXT-X-PLAYLIST-TYPE:VOD");
    for (int i = listing.first; i < listing.end; ++i) {
        if (listing.openLive && provider.startsDiscontinuity(i))
            lines.push_back("#EXT-X-DISCONTINUITY");
        lines.push_back("#EXTINF:" + fixed3(provider.segmentDuration(i)) + ",");
        lines.push_back(name + std::to_string(i) + ".vtt");
    }
    if (!listing.openLive && !listing.growing)
        lines.push_back("#EXT-X-ENDLIST");
    return playlistText(lines);
}

std::string HLSLocalServer::iFramePlaylist(HLSSegmentProvider& provider,
                                           const std::optional<std::string>& subResourceBaseURL)
{
    const std::string prefix = basePrefix(subResourceBaseURL);
    const int count = provider.segmentCount();
    double longest = 0;
    for (int i = 0; i < count; ++i)
        longest = std::max(longest, provider.segmentDuration(i));
    std::vector<std::string> lines = {"#EXTM3U",
                                      "#EXT-X-VERSION:7",
                                      "#EXT-X-I-FRAMES-ONLY",
                                      "#EXT-X-TARGETDURATION:" + std::to_string(ceilingSecondsCapped(std::max(longest, 1.0))),
                                      "#EXT-X-MEDIA-SEQUENCE:0",
                                      "#EXT-X-PLAYLIST-TYPE:VOD",
                                      "#EXT-X-MAP:URI=" + inQuotes(prefix + "iframe_init.mp4")};
    for (int i = 0; i < count; ++i) {
        lines.push_back("#EXTINF:" + fixed3(provider.segmentDuration(i)) + ",");
        lines.push_back(prefix + "iframe" + std::to_string(i) + ".mp4");
    }
    lines.push_back("#EXT-X-ENDLIST");
    return playlistText(lines);
}

std::optional<int> HLSLocalServer::parseBlockingReloadMSN(std::string_view query)
{
    std::size_t start = 0;
    while (start < query.size()) {
        auto end = query.find('&', start);
        if (end == std::string_view::npos)
            end = query.size();
        const auto piece = query.substr(start, end - start);
        start = end + 1;
        const auto equals = piece.find('=');
        if (equals == std::string_view::npos || piece.substr(0, equals) != "_HLS_msn")
            continue;
        if (auto value = wholeNumber(piece.substr(equals + 1)))
            return value;
    }
    return std::nullopt;
}

std::optional<std::pair<int, std::optional<int>>> HLSLocalServer::parseSubtitlePath(std::string_view path)
{
    if (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    if (path.rfind("subs_", 0) != 0)
        return std::nullopt;
    path.remove_prefix(5);
    path = path.substr(0, path.find('.'));
    const auto underscore = path.find('_');
    const auto ordinal = wholeNumber(path.substr(0, underscore));
    if (!ordinal)
        return std::nullopt;
    std::pair<int, std::optional<int>> parsed{*ordinal, std::nullopt};
    if (underscore != std::string_view::npos) {
        const auto segment = wholeNumber(path.substr(underscore + 1));
        if (!segment)
            return std::nullopt;
        parsed.second = *segment;
    }
    return parsed;
}

std::optional<int> HLSLocalServer::parseIFrameFragmentIndex(std::string_view path)
{
    constexpr std::string_view prefix = "/iframe";
    constexpr std::string_view suffix = ".mp4";
    if (path.size() <= prefix.size() + suffix.size() || path.substr(0, prefix.size()) != prefix ||
        path.substr(path.size() - suffix.size()) != suffix)
        return std::nullopt;
    return wholeNumber(path.substr(prefix.size(), path.size() - prefix.size() - suffix.size()));
}

} // namespace nimbra
