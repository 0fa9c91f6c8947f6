#include "types/subtitle_cue.h"

namespace nimbra {

std::optional<std::string> SubtitleCue::Body::plainText() const
{
    if (const auto* t = std::get_if<std::string>(&value))
        return *t;
    if (const auto* runs = std::get_if<std::vector<SubtitleTextRun>>(&value)) {
        std::string joined;
        for (const auto& r : *runs)
            joined += r.text;
        return joined;
    }
    return std::nullopt;
}

} // namespace nimbra
