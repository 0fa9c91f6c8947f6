#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "types/source_network_context.h"
#include "types/external_subtitle_track.h"
#include "types/playback_enums.h"
#include "types/subtitle_session_carryover.h"

namespace nimbra {

// Budgets of a source open, in seconds: the first byte of a non-live open, and the open's
// data retry.
struct SourceOpenPolicy {
    double firstByteTimeout = 15;
    double sizeProbeTimeout = 25;
    bool operator==(const SourceOpenPolicy&) const = default;
};

// Present: the software DVR ring runs in strict mode with these limits.
struct SoftwareDVRRetentionOptions {
    int64_t startupMaximumBytes = 0;
    int64_t playbackCushionBytes = 0;
    double playbackCushionSeconds = 0;
    bool operator==(const SoftwareDVRRetentionOptions&) const = default;
};

// The load options of a session: a plain value with equality whose stored fields can be
// visited by name in declaration order (visitFields). The default value has every field at
// its default; the host sets all of them.
struct LoadOptions {
    std::optional<SourceNetworkDiagnostics::Context> sourceDiagnosticsContext;
    bool omitCriteriaColorExtensions = false;
    bool suppressDisplayCriteria = false;
    DisplayCriteriaOwner displayCriteriaOwner = DisplayCriteriaOwner::engine;
    std::map<std::string, std::string> httpHeaders;
    bool nativeVideoFrameDiagnostics = false;
    bool nativeVideoFrameRecovery = false;
    bool hostRetriesExhaustedLiveReplay = false;
    bool keepDvh1TagWithoutDV = false;
    bool forceDolbyVisionOnNonDVDisplay = false;
    DolbyVisionHandling dolbyVisionHandling = DolbyVisionHandling::automatic;
    bool preferDualLayerDolbyVision = false;
    bool matchContentEnabled = false;
    bool panelIsInHDRMode = false;
    bool attemptsHDRMasterOnUnprovenPanel = false;
    bool panelPresentsDolbyVision = false;
    AudioBridgeMode audioBridgeMode = AudioBridgeMode::surroundCompat;
    ObjectAudioRendering objectAudioRendering = ObjectAudioRendering::render();
    StereoPresentation stereoPresentation = StereoPresentation::automatic;
    bool isLive = false;
    bool audioOnly = false;
    std::optional<double> dvrWindowSeconds;
    std::optional<SoftwareDVRRetentionOptions> softwareDVRRetention;
    std::optional<bool> liveBlockingReload;
    LiveJoinProfile liveJoinProfile = LiveJoinProfile::standard;
    SourceOpenPolicy sourceOpenPolicy;
    std::optional<double> liveStartupGraceSeconds;
    std::optional<double> liveStartupSingleSegmentMinimumSeconds;
    std::optional<double> liveEdgeCushionSeconds;
    bool liveJoinStartsImmediately = false;
    bool clampsLiveResumeToWindow = false;
    bool nativeRemoteHLS = false;
    bool nativeRemoteHLSIngestFallback = false;
    bool preserveASSMarkup = false;
    bool prepareNativeSubtitles = false;
    bool eagerNativeSubtitleReaders = false;
    bool serveIFramePlaylist = false;
    bool confirmAtmos = false;
    std::vector<std::string> nativeSubtitlePreferredLanguages;
    bool sequentialOrigin = false;
    std::optional<int> maxConcurrentSourceRequests;
    bool heldSourceConnection = false;
    std::optional<double> declaredDurationSeconds;
    std::optional<int64_t> probesize;          // bytes
    std::optional<int64_t> maxAnalyzeDuration; // microseconds
    std::vector<std::string> preferredAudioLanguages;
    std::vector<std::string> preferredSubtitleLanguages;
    std::vector<ExternalSubtitleTrack> externalSubtitles;
    std::optional<int> initialSubtitleTrackID;
    std::optional<int> forwardBufferSegments;
    std::optional<int64_t> sessionCacheByteBudget;
    SoftwarePacketCacheStorage softwarePacketCacheStorage = SoftwarePacketCacheStorage::automatic;
    bool progressiveSegmentDelivery = false;
    bool autoplay = true;
    double audioDelaySeconds = 0;
    std::optional<int> teletextPage;
    DeinterlaceMode deinterlaceMode = DeinterlaceMode::automatic;
    DeinterlaceFieldRate deinterlaceFieldRate = DeinterlaceFieldRate::field;
    DecodePath preferredDecodePath = DecodePath::automatic;
    bool escalatesToSoftwarePath = false;
    SharedOutputRole sharedOutputRole = SharedOutputRole::primary;
    bool isLiveRejoin = false;
    std::optional<SubtitleSessionCarryover> subtitleSessionCarryover;

    bool operator==(const LoadOptions&) const = default;

    // Calls visitor(name, field) for every stored field in declaration order.
    template <class Visitor> void visitFields(Visitor&& visitor) { visit(*this, visitor); }
    template <class Visitor> void visitFields(Visitor&& visitor) const { visit(*this, visitor); }

    static constexpr int kFieldCount = 63;

private:
    template <class Self, class Visitor> static void visit(Self& self, Visitor& v)
    {
#define NIMBRA_FIELD(name) v(#name, self.name);
        NIMBRA_FIELD(sourceDiagnosticsContext)
        NIMBRA_FIELD(omitCriteriaColorExtensions)
        NIMBRA_FIELD(suppressDisplayCriteria)
        NIMBRA_FIELD(displayCriteriaOwner)
        NIMBRA_FIELD(httpHeaders)
        NIMBRA_FIELD(nativeVideoFrameDiagnostics)
        NIMBRA_FIELD(nativeVideoFrameRecovery)
        NIMBRA_FIELD(hostRetriesExhaustedLiveReplay)
        NIMBRA_FIELD(keepDvh1TagWithoutDV)
        NIMBRA_FIELD(forceDolbyVisionOnNonDVDisplay)
        NIMBRA_FIELD(dolbyVisionHandling)
        NIMBRA_FIELD(preferDualLayerDolbyVision)
        NIMBRA_FIELD(matchContentEnabled)
        NIMBRA_FIELD(panelIsInHDRMode)
        NIMBRA_FIELD(attemptsHDRMasterOnUnprovenPanel)
        NIMBRA_FIELD(panelPresentsDolbyVision)
        NIMBRA_FIELD(audioBridgeMode)
        NIMBRA_FIELD(objectAudioRendering)
        NIMBRA_FIELD(stereoPresentation)
        NIMBRA_FIELD(isLive)
        NIMBRA_FIELD(audioOnly)
        NIMBRA_FIELD(dvrWindowSeconds)
        NIMBRA_FIELD(softwareDVRRetention)
        NIMBRA_FIELD(liveBlockingReload)
        NIMBRA_FIELD(liveJoinProfile)
        NIMBRA_FIELD(sourceOpenPolicy)
        NIMBRA_FIELD(liveStartupGraceSeconds)
        NIMBRA_FIELD(liveStartupSingleSegmentMinimumSeconds)
        NIMBRA_FIELD(liveEdgeCushionSeconds)
        NIMBRA_FIELD(liveJoinStartsImmediately)
        NIMBRA_FIELD(clampsLiveResumeToWindow)
        NIMBRA_FIELD(nativeRemoteHLS)
        NIMBRA_FIELD(nativeRemoteHLSIngestFallback)
        NIMBRA_FIELD(preserveASSMarkup)
        NIMBRA_FIELD(prepareNativeSubtitles)
        NIMBRA_FIELD(eagerNativeSubtitleReaders)
        NIMBRA_FIELD(serveIFramePlaylist)
        NIMBRA_FIELD(confirmAtmos)
        NIMBRA_FIELD(nativeSubtitlePreferredLanguages)
        NIMBRA_FIELD(sequentialOrigin)
        NIMBRA_FIELD(maxConcurrentSourceRequests)
        NIMBRA_FIELD(heldSourceConnection)
        NIMBRA_FIELD(declaredDurationSeconds)
        NIMBRA_FIELD(probesize)
        NIMBRA_FIELD(maxAnalyzeDuration)
        NIMBRA_FIELD(preferredAudioLanguages)
        NIMBRA_FIELD(preferredSubtitleLanguages)
        NIMBRA_FIELD(externalSubtitles)
        NIMBRA_FIELD(initialSubtitleTrackID)
        NIMBRA_FIELD(forwardBufferSegments)
        NIMBRA_FIELD(sessionCacheByteBudget)
        NIMBRA_FIELD(softwarePacketCacheStorage)
        NIMBRA_FIELD(progressiveSegmentDelivery)
        NIMBRA_FIELD(autoplay)
        NIMBRA_FIELD(audioDelaySeconds)
        NIMBRA_FIELD(teletextPage)
        NIMBRA_FIELD(deinterlaceMode)
        NIMBRA_FIELD(deinterlaceFieldRate)
        NIMBRA_FIELD(preferredDecodePath)
        NIMBRA_FIELD(escalatesToSoftwarePath)
        NIMBRA_FIELD(sharedOutputRole)
        NIMBRA_FIELD(isLiveRejoin)
        NIMBRA_FIELD(subtitleSessionCarryover)
#undef NIMBRA_FIELD
    }
};

} // namespace nimbra
