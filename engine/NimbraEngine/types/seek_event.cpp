#include "types/seek_event.h"

#include <cstdio>

namespace nimbra {
namespace {

std::string twoDecimals(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

} // namespace

std::string_view toString(SeekEvent::Origin value)
{
    switch (value) {
    case SeekEvent::Origin::programmatic:
        return "programmatic";
    case SeekEvent::Origin::nativeScrub:
        return "nativeScrub";
    case SeekEvent::Origin::deferred:
        return "deferred";
    }
    return "unknown";
}

std::string_view toString(SeekEvent::Rejection value)
{
    switch (value) {
    case SeekEvent::Rejection::noActiveSession:
        return "noActiveSession";
    case SeekEvent::Rejection::liveWithoutDVR:
        return "liveWithoutDVR";
    case SeekEvent::Rejection::sourceNotSeekable:
        return "sourceNotSeekable";
    }
    return "unknown";
}

std::string SeekEvent::Outcome::description() const
{
    switch (value) {
    case Case::landed:
        return "landed rendered=" + twoDecimals(renderedTime);
    case Case::rejected:
        return "rejected(" + std::string(toString(reason)) + ")";
    case Case::began:
        return "began";
    case Case::stalled:
        return "stalled";
    case Case::superseded:
        return "superseded";
    }
    return "unknown";
}

bool SeekEvent::Outcome::operator==(const Outcome& o) const
{
    if (value != o.value)
        return false;
    if (value == Case::landed)
        return renderedTime == o.renderedTime;
    if (value == Case::rejected)
        return reason == o.reason;
    return true;
}

std::string SeekEvent::description() const
{
    return "seek#" + std::to_string(id) + " " + std::string(toString(origin)) + " " + outcome.description()
        + " target=" + twoDecimals(target);
}

} // namespace nimbra
