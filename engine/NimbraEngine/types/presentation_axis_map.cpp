#include "types/presentation_axis_map.h"

#include <algorithm>
#include <limits>

namespace nimbra {

void PresentationAxisMap::insertSeam(double offsetSeconds, double startSeconds, PresentationAxisMap& axis)
{
    auto& s = axis.seams;
    s.erase(std::remove_if(s.begin(), s.end(), [&](const Seam& seam) { return seam.itemSeconds >= startSeconds; }),
        s.end());
    const double start = s.empty() ? -std::numeric_limits<double>::infinity() : startSeconds;
    s.push_back({start, offsetSeconds});
    if (s.size() > kMaximumSeams) {
        s.erase(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(s.size() - kMaximumSeams));
        s.front().itemSeconds = -std::numeric_limits<double>::infinity();
    }
}

const PresentationAxisMap::Seam* PresentationAxisMap::seam(double itemSeconds) const
{
    const Seam* found = nullptr;
    for (const auto& s : seams) {
        if (s.itemSeconds <= itemSeconds)
            found = &s;
        else
            break;
    }
    return found;
}

double PresentationAxisMap::presentationSeconds(double itemSeconds) const
{
    const Seam* s = seam(itemSeconds);
    return s ? itemSeconds + s->shiftSeconds : itemSeconds;
}

} // namespace nimbra
