#include "diagnostics/subtitle_statements.h"

#include <cmath>
#include <cstdio>

namespace nimbra {
namespace {

std::string seconds(std::optional<double> v)
{
    if (!v)
        return "none";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", *v);
    return buf;
}

} // namespace

std::string_view toString(SubtitleResolutionStatement::Frontier value)
{
    switch (value) {
    case SubtitleResolutionStatement::Frontier::prefetch:
        return "prefetch";
    case SubtitleResolutionStatement::Frontier::eof:
        return "eof";
    case SubtitleResolutionStatement::Frontier::pump:
        return "pump";
    }
    return "pump";
}

std::string_view toString(SubtitleResolutionStatement::Reason value)
{
    static constexpr std::string_view names[] = {"reconstruction", "tick", "eof", "frontier", "coverage"};
    return names[static_cast<int>(value)];
}

bool SubtitleResolutionStatement::covers(double time) const
{
    if (!std::isfinite(time) || via == Frontier::pump || !resolvedThrough)
        return false;
    return std::isfinite(*resolvedThrough) && coveredFrom <= time && time <= *resolvedThrough;
}

std::optional<double> SubtitleResolutionStatement::lastFrontier(uint64_t loadGeneration, uint64_t seekGeneration)
{
    return SubtitlePrefetchTelemetry::withLock([&](SubtitlePrefetchTelemetry::Snapshot& s) -> std::optional<double> {
        if (s.fence == Fence{loadGeneration, seekGeneration} && s.running && std::isfinite(s.lastPacketSeconds))
            return s.lastPacketSeconds;
        return std::nullopt;
    });
}

std::string SubtitleResolutionStatement::render() const
{
    return "[NimbraEngine] #250 subtitle-resolution loadGen=" + std::to_string(loadGeneration)
        + " seekGen=" + std::to_string(seekGeneration) + " stream=" + std::to_string(streamIndex)
        + " coveredFrom=" + seconds(coveredFrom) + " retainedFrom=" + seconds(retainedFrom)
        + " resolvedThrough=" + seconds(resolvedThrough) + " via=" + std::string(toString(via))
        + " decodedThrough=" + seconds(decodedThrough) + " reason=" + std::string(toString(reason));
}

std::mutex& SubtitlePrefetchTelemetry::lock()
{
    static std::mutex* m = new std::mutex();
    return *m;
}

SubtitlePrefetchTelemetry::Snapshot& SubtitlePrefetchTelemetry::state()
{
    static Snapshot* s = new Snapshot();
    return *s;
}

std::string SubtitlePrefetchTelemetry::describe(const Snapshot& s, double sourceTime)
{
    if (s.generation == 0)
        return "prefetch=off ";
    std::string text = "prefetch=" + std::string(s.running ? (s.parked ? "parked" : "running") : "stopped") + " ";
    text += "prefetchGen=" + std::to_string(s.generation) + " ";
    text += "prefetchFence=" + std::to_string(s.fence.loadGeneration) + "/" + std::to_string(s.fence.seekGeneration)
        + " ";
    if (std::isfinite(s.lastPacketSeconds)) {
        text += "prefetchAt=" + seconds(s.lastPacketSeconds) + " ";
        if (std::isfinite(sourceTime))
            text += "prefetchAhead=" + seconds(s.lastPacketSeconds - sourceTime) + " ";
    } else {
        text += "prefetchAt=none ";
    }
    text += "harvested=" + std::to_string(s.harvested) + " ";
    text += "tbFallbacks=" + std::to_string(s.timeBaseFallbacks) + " ";
    text += "linkYield=" + std::string(s.linkYield ? "on" : "off") + "/" + seconds(s.linkYieldSeconds) + "s ";
    text += "valves=" + std::to_string(s.linkValveGrants) + " ";
    text += "exit=" + s.exit.value_or("none") + " ";
    return text;
}

std::string_view toString(SubtitleDeliveryStatement::Outcome value)
{
    static constexpr std::string_view names[]
        = {"noDecoder", "empty", "undecodable", "held", "duplicate", "trimOnly", "published", "harvestHole"};
    return names[static_cast<int>(value)];
}

bool SubtitleDeliveryStatement::EventBudget::admit(uint64_t seekGeneration)
{
    if (!generation || *generation != seekGeneration) {
        generation = seekGeneration;
        spent = 0;
    }
    if (spent < limit) {
        ++spent;
        return true;
    }
    return false;
}

SubtitleDeliveryStatement::Outcome SubtitleDeliveryStatement::outcome() const
{
    if (noDecoder)
        return Outcome::noDecoder;
    if (packetsDecoded == 0)
        return holeHoldActive ? Outcome::harvestHole : Outcome::empty;
    if (events == 0)
        return Outcome::undecodable;
    if (published > 0)
        return Outcome::published;
    if (cues > 0)
        return admitted <= 0 ? Outcome::held : Outcome::duplicate;
    return Outcome::trimOnly;
}

std::string SubtitleDeliveryStatement::render() const
{
    return "[NimbraEngine] #357 subtitle-delivery loadGen=" + std::to_string(loadGeneration) + " seekGen="
        + std::to_string(seekGeneration) + " stream=" + std::to_string(streamIndex) + " playhead=" + seconds(playhead)
        + " packets=" + std::to_string(packetsDecoded) + " events=" + std::to_string(events) + " cues="
        + std::to_string(cues) + " admitted=" + std::to_string(admitted) + " published=" + std::to_string(published)
        + " held=" + (held ? "true" : "false") + " recon=" + std::to_string(recon)
        + " outcome=" + std::string(toString(outcome())) + " gapAt=" + seconds(gapAt) + " endsWith=" + seconds(endsWith)
        + " landingWithheld=" + std::to_string(landingWithheld);
}

} // namespace nimbra
