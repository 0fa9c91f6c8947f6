#include "dash/dash_source_error.h"

namespace nimbra {

DASHSourceError::DASHSourceError(Case errorCase, std::string text, int64_t number)
    : std::runtime_error(describe(errorCase, text, number)), _case(errorCase), _text(std::move(text)), _number(number)
{
}

std::string DASHSourceError::describe(Case errorCase, const std::string& text, int64_t number)
{
    const std::string n = std::to_string(number);
    switch (errorCase) {
    case Case::malformedManifest:
        return "DASH: the MPD does not parse (" + text + ")";
    case Case::manifestTooLarge:
        return "DASH: the MPD is larger than the " + n + " byte bound";
    case Case::periodCount:
        return "DASH: only single-Period manifests are supported (this one has " + n + ")";
    case Case::noPlayableRepresentation:
        return "DASH: " + text;
    case Case::malformedIndex:
        return "DASH: the segment index does not parse (" + text + ")";
    case Case::malformedInitialization:
        return "DASH: the initialization segment does not parse (" + text + ")";
    case Case::tooManySubsegments:
        return "DASH: a representation has " + n + " subsegments, more than one sidx can index";
    case Case::representationUnreachable:
        return "DASH: a representation could not be read (" + text + ")";
    case Case::notAManifest:
        return "DASH: the body is not an MPD";
    case Case::liveManifest:
        return "DASH: live (type=\"dynamic\") manifests are not supported";
    case Case::cancelled:
        return "DASH: the open was cancelled";
    }
    return "DASH";
}

} // namespace nimbra
