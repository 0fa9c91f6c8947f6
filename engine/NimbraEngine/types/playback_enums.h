#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace nimbra {

// The engine's model enumerations. Each case prints as its name (toString), which is also
// what the engine's log lines show; the order of the cases is part of the contract.

#define NIMBRA_ENUM_NAMES(Enum, ...)                                                                                   \
    inline std::string_view toString(Enum value)                                                                       \
    {                                                                                                                  \
        static constexpr std::string_view names[] = {__VA_ARGS__};                                                     \
        const auto i = static_cast<std::size_t>(value);                                                                \
        return i < std::size(names) ? names[i] : std::string_view("unknown");                                          \
    }

enum class PlaybackBackend { none, nimbra, native, software, audio };
NIMBRA_ENUM_NAMES(PlaybackBackend, "none", "nimbra", "native", "software", "audio")

enum class VideoRoute { none, remoteBypass, loopback, software, audio };
NIMBRA_ENUM_NAMES(VideoRoute, "none", "remoteBypass", "loopback", "software", "audio")

enum class AudioDelivery { none, noAudioInSource, streamCopy, bridged, decoded, droppedNoPipeline, playerManaged };
NIMBRA_ENUM_NAMES(
    AudioDelivery, "none", "noAudioInSource", "streamCopy", "bridged", "decoded", "droppedNoPipeline", "playerManaged")

enum class VideoFormat { sdr, hdr10, hdr10Plus, dolbyVision, hlg };
NIMBRA_ENUM_NAMES(VideoFormat, "sdr", "hdr10", "hdr10Plus", "dolbyVision", "hlg")

enum class DecodePath { automatic, software };
NIMBRA_ENUM_NAMES(DecodePath, "automatic", "software")

enum class DolbyVisionHandling { automatic, baseLayerOnly };
NIMBRA_ENUM_NAMES(DolbyVisionHandling, "automatic", "baseLayerOnly")

enum class DolbyVisionConversion { profile7ToProfile81 };
NIMBRA_ENUM_NAMES(DolbyVisionConversion, "profile7ToProfile81")

enum class DisplayCriteriaOwner { engine, avKit, host };
NIMBRA_ENUM_NAMES(DisplayCriteriaOwner, "engine", "avKit", "host")

enum class AudioBridgeMode { surroundCompat, lossless };
NIMBRA_ENUM_NAMES(AudioBridgeMode, "surroundCompat", "lossless")

enum class StereoPresentation { automatic, mono, sideBySide, overUnder };
NIMBRA_ENUM_NAMES(StereoPresentation, "automatic", "mono", "sideBySide", "overUnder")

enum class LiveJoinProfile { standard, fastZap };
NIMBRA_ENUM_NAMES(LiveJoinProfile, "standard", "fastZap")

// Text raw values equal the case names.
enum class SoftwarePacketCacheStorage { automatic, disk, memory };
NIMBRA_ENUM_NAMES(SoftwarePacketCacheStorage, "automatic", "disk", "memory")

// The first case prints as "auto" (a C++ keyword, so the enumerator is `automatic`).
enum class DeinterlaceMode { automatic, software };
NIMBRA_ENUM_NAMES(DeinterlaceMode, "auto", "software")

enum class DeinterlaceFieldRate { field, frame };
NIMBRA_ENUM_NAMES(DeinterlaceFieldRate, "field", "frame")

enum class SharedOutputRole { primary, secondary };
NIMBRA_ENUM_NAMES(SharedOutputRole, "primary", "secondary")

enum class ReaderNetworkPhase { flowing, reconnecting, exhausted };
NIMBRA_ENUM_NAMES(ReaderNetworkPhase, "flowing", "reconnecting", "exhausted")

enum class StartupCheckpoint {
    dispatched,
    sourceOpened,
    containerOpened,
    streamsProbed,
    displayPrepared,
    routed,
    sessionConstructed,
    ready,
    presenting
};
NIMBRA_ENUM_NAMES(StartupCheckpoint, "dispatched", "sourceOpened", "containerOpened", "streamsProbed",
    "displayPrepared", "routed", "sessionConstructed", "ready", "presenting")

enum class RecordingEndReason { stoppedByHost, sourceReset, sessionEnded };
NIMBRA_ENUM_NAMES(RecordingEndReason, "stoppedByHost", "sourceReset", "sessionEnded")

enum class SessionCacheRoute { none, loopbackFMP4, nativeRemoteHLS };
NIMBRA_ENUM_NAMES(SessionCacheRoute, "none", "loopbackFMP4", "nativeRemoteHLS")

enum class SessionCacheCleanupReason { sessionStopped, sourceChanged, loadFailed };
NIMBRA_ENUM_NAMES(SessionCacheCleanupReason, "sessionStopped", "sourceChanged", "loadFailed")

enum class SessionCacheCleanupResult { notRun, succeeded, failed };
NIMBRA_ENUM_NAMES(SessionCacheCleanupResult, "notRun", "succeeded", "failed")

#undef NIMBRA_ENUM_NAMES

struct StartupProgress {
    uint64_t generation = 0;
    StartupCheckpoint checkpoint = StartupCheckpoint::dispatched;
    bool operator==(const StartupProgress&) const = default;
};

// How object-based audio is rendered: rendered in the engine, passed as APAC, decoded to
// LPCM for a speaker layout, or off.
struct ObjectAudioRendering {
    enum class Kind { render, apac, lpcm, off };
    Kind kind = Kind::render;
    std::string speakerLayout; // lpcm only

    static ObjectAudioRendering render() { return {Kind::render, {}}; }
    static ObjectAudioRendering apac() { return {Kind::apac, {}}; }
    static ObjectAudioRendering lpcm(std::string layout) { return {Kind::lpcm, std::move(layout)}; }
    static ObjectAudioRendering off() { return {Kind::off, {}}; }
    bool operator==(const ObjectAudioRendering&) const = default;
};

} // namespace nimbra
