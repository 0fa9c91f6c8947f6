#pragma once
// AudioOutputSettings: which compressed formats go to the audio output untouched, from the
// passthrough mode, the manual switches and what the output reports it can carry; and the
// transcoding audio settings read from the catalogue.
#include "user_preferences.h"

namespace orvane {

class AudioOutputSettings {
public:
    using AudioCapabilityProfile = UserPreferences::AudioCapabilityProfile;

    AudioOutputSettings(UserPreferences& prefs, const PreferencePlatform& platform);

    AudioCapabilityProfile detectedAudioCapabilities() const;
    bool resolveAc3PassthroughEnabled(std::optional<AudioCapabilityProfile> profile = {}) const;
    bool resolveEac3PassthroughEnabled(std::optional<AudioCapabilityProfile> profile = {}) const;
    bool resolveDtsCorePassthroughEnabled(std::optional<AudioCapabilityProfile> profile = {}) const;
    bool resolveDtsHdPassthroughEnabled(std::optional<AudioCapabilityProfile> profile = {}) const;
    bool resolveTrueHdPassthroughEnabled(std::optional<AudioCapabilityProfile> profile = {}) const;
    std::vector<PassthroughCodec> resolvedPassthroughCodecs() const;
    QCoro::Task<void> setAudioPassthroughMode(AudioPassthroughMode mode);
    // Gives each manual switch that was never set the detected capability.
    QCoro::Task<void> seedAbsentPassthroughToggles();
    // The configured transcoding codecs, trimmed, without empties and repeats, in order.
    std::vector<QString> resolveTranscodeAudioCodecs() const;

private:
    bool resolvePassthrough(const Preference<bool>& toggle, bool capability) const;

    UserPreferences& prefs_;
    const PreferencePlatform& platform_;
};

} // namespace orvane
