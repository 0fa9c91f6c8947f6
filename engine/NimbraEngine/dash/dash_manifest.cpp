#include "dash/dash_manifest.h"

#include "dash/dash_source_error.h"
#include "dash/mpd_parser_delegate.h"

#include <algorithm>
#include <set>

namespace nimbra {

namespace {

std::string lowercased(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool isBlank(uint8_t c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// The best playable representation of a set: the highest bandwidth, the first on a tie.
const DASHManifest::Representation* bestOf(const std::vector<DASHManifest::Representation>& representations)
{
    const DASHManifest::Representation* best = nullptr;
    for (const auto& r : representations)
        if (!r.unplayable && (!best || r.bandwidth > best->bandwidth))
            best = &r;
    return best;
}

} // namespace

bool DASHManifest::looksLikeMPD(const std::vector<uint8_t>& bytes)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    size_t at = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    for (;;) {
        while (at < text.size() && isBlank(static_cast<uint8_t>(text[at])))
            ++at;
        if (text.size() - at < 2 || text[at] != '<')
            return false;
        if (text[at + 1] == '!' || text[at + 1] == '?') {
            const std::string_view closing = text[at + 1] == '!' ? "-->" : "?>";
            const size_t end = text.find(closing, at);
            if (end == std::string_view::npos)
                return false;
            at = end + closing.size();
            continue;
        }
        break;
    }
    size_t end = at + 1;
    while (end < text.size() && !isBlank(static_cast<uint8_t>(text[end])) && text[end] != '/' && text[end] != '>')
        ++end;
    std::string_view name = text.substr(at + 1, end - at - 1);
    if (const size_t colon = name.rfind(':'); colon != std::string_view::npos)
        name = name.substr(colon + 1);
    return name == "MPD";
}

DASHManifest DASHManifest::parse(const std::vector<uint8_t>& bytes, const std::string& baseURL)
{
    if (static_cast<int64_t>(bytes.size()) > DASHSourceError::kManifestByteBound)
        throw DASHSourceError::manifestTooLarge(DASHSourceError::kManifestByteBound);
    MPDParserDelegate delegate(baseURL);
    return delegate.run(bytes);
}

DASHManifest::Kind DASHManifest::classifyRepresentation(const std::optional<std::string>& contentType,
                                                        const std::optional<std::string>& mimeType,
                                                        const std::optional<std::string>& codecs)
{
    if (contentType) {
        const std::string type = lowercased(*contentType);
        if (type == "video")
            return Kind::video;
        if (type == "audio")
            return Kind::audio;
        if (type == "text")
            return Kind::text;
        return Kind::other;
    }
    if (mimeType) {
        const std::string type = lowercased(*mimeType);
        if (type.starts_with("video/"))
            return Kind::video;
        if (type.starts_with("audio/"))
            return Kind::audio;
        if (type.starts_with("text/"))
            return Kind::text;
        if (type.starts_with("image/"))
            return Kind::other;
    }
    if (!codecs)
        return Kind::other;
    std::string first = codecs->substr(0, codecs->find(','));
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!first.empty() && blank(first.front()))
        first.erase(first.begin());
    while (!first.empty() && blank(first.back()))
        first.pop_back();
    first = lowercased(first.substr(0, first.find('.')));
    static const std::set<std::string> video{"avc1", "avc3", "hvc1", "hev1", "dvh1", "dvhe", "av01", "vp09", "vp08"};
    static const std::set<std::string> audio{"mp4a", "ac-3", "ec-3", "ac-4", "opus", "flac", "alac",
                                             "dtsc", "dtsh", "dtsl", "dtse", "mha1", "mhm1"};
    static const std::set<std::string> text{"stpp", "wvtt", "tx3g"};
    if (video.contains(first))
        return Kind::video;
    if (audio.contains(first))
        return Kind::audio;
    if (text.contains(first))
        return Kind::text;
    return Kind::other;
}

std::string DASHManifest::describe(Unplayable reason)
{
    switch (reason) {
    case Unplayable::encrypted:
        return "it is encrypted (ContentProtection)";
    case Unplayable::segmentTemplate:
        return "it is addressed by SegmentTemplate";
    case Unplayable::segmentList:
        return "it is addressed by SegmentList";
    case Unplayable::noSegmentIndex:
        return "its SegmentBase names no indexRange";
    case Unplayable::separateInitializationFile:
        return "its initialization segment is a separate file";
    }
    return {};
}

std::string DASHManifest::unplayableSummary(const std::vector<AdaptationSet>& sets, const std::string& kind)
{
    std::set<std::string> reasons;
    for (const auto& set : sets)
        for (const auto& r : set.representations)
            if (r.unplayable)
                reasons.insert(describe(*r.unplayable));
    std::string text = "no " + kind + " representation is playable: ";
    bool first = true;
    for (const auto& reason : reasons) {
        text += (first ? "" : ", ") + reason;
        first = false;
    }
    return text;
}

std::vector<DASHManifest::Representation> DASHManifest::playableSelection() const
{
    if (isDynamic)
        throw DASHSourceError::liveManifest();
    if (periodCount != 1)
        throw DASHSourceError::periodCount(periodCount);
    std::vector<AdaptationSet> videoSets;
    std::vector<AdaptationSet> audioSets;
    for (const auto& set : adaptationSets) {
        if (set.kind == Kind::video)
            videoSets.push_back(set);
        else if (set.kind == Kind::audio)
            audioSets.push_back(set);
    }
    const Representation* video = nullptr;
    for (const auto& set : videoSets)
        if (const auto* best = bestOf(set.representations); best && (!video || best->bandwidth > video->bandwidth))
            video = best;
    std::vector<Representation> audio;
    for (const auto& set : audioSets)
        if (const auto* best = bestOf(set.representations))
            audio.push_back(*best);
    if (!videoSets.empty() && !video)
        throw DASHSourceError::noPlayableRepresentation(unplayableSummary(videoSets, "video"));
    if (!video) {
        if (!audio.empty())
            return audio;
        if (!audioSets.empty())
            throw DASHSourceError::noPlayableRepresentation(unplayableSummary(audioSets, "audio"));
        throw DASHSourceError::noPlayableRepresentation("the manifest has no video or audio adaptation set");
    }
    std::vector<Representation> chosen{*video};
    chosen.insert(chosen.end(), audio.begin(), audio.end());
    return chosen;
}

size_t DASHManifest::representationCount() const
{
    size_t count = 0;
    for (const auto& set : adaptationSets)
        count += set.representations.size();
    return count;
}

} // namespace nimbra
