#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace nimbra {

// Limits of a strict (prepared) sidecar decode.
struct ExternalSubtitlePreparationPolicy {
    int64_t maximumFileBytes = 4194304;
    int64_t maximumCueCount = 50000;
    int64_t maximumCueBytes = 8192;
    int64_t maximumTextBytes = 8388608;
    bool operator==(const ExternalSubtitlePreparationPolicy&) const = default;
};

// A subtitle file given by the host. Equal when all ten fields are equal.
struct ExternalSubtitleTrack {
    std::optional<ExternalSubtitlePreparationPolicy> preparationPolicy; // none: no limits
    std::string url;                                                    // file, http or https URL
    std::optional<std::string> name;
    std::optional<std::string> language;
    bool isForced = false;
    bool isHearingImpaired = false;
    bool isDefault = false;
    std::optional<std::map<std::string, std::string>> httpHeaders;
    std::optional<std::string> formatHint; // "srt", "ass", "vtt", ...
    std::optional<int32_t> sourceStreamIndex;

    bool operator==(const ExternalSubtitleTrack&) const = default;
};

} // namespace nimbra
