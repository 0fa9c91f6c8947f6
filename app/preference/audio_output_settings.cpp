#include "audio_output_settings.h"

#include <algorithm>

namespace orvane {

using U = UserPreferences;

U::AudioCapabilityProfile U::AudioCapabilityProfile::fromMap(const QVariantMap& map)
{
    AudioCapabilityProfile p;
    if (map.isEmpty())
        return p;
    auto flag = [&](const char* key, const char* fallbackKey, bool fallback) {
        const QString k = QString::fromLatin1(key);
        if (map.contains(k))
            return map.value(k).toBool();
        if (fallbackKey && map.contains(QString::fromLatin1(fallbackKey)))
            return map.value(QString::fromLatin1(fallbackKey)).toBool();
        return fallback;
    };
    const QString route = map.value(QStringLiteral("activeRouteType")).toString().trimmed().toLower();
    const bool hdRoute = route == QLatin1String("hdmi") || route == QLatin1String("earc");
    p.canPassthroughAc3 = flag("canPassthroughAc3", "supportsAc3", false);
    p.canPassthroughEac3 = flag("canPassthroughEac3", "supportsAc3", false);
    p.canPassthroughDts = flag("canPassthroughDts", "supportsDts", false);
    p.canPassthroughDtsHd = flag("canPassthroughDtsHd", hdRoute ? "supportsDts" : nullptr, false);
    p.canPassthroughTrueHd = flag("canPassthroughTrueHd", hdRoute ? "supportsTrueHd" : nullptr, false);
    return p;
}

AudioOutputSettings::AudioOutputSettings(UserPreferences& prefs, const PreferencePlatform& platform)
    : prefs_(prefs), platform_(platform)
{
}

U::AudioCapabilityProfile AudioOutputSettings::detectedAudioCapabilities() const
{
    return AudioCapabilityProfile::fromMap(platform_.audioCapabilities ? platform_.audioCapabilities() : QVariantMap());
}

bool AudioOutputSettings::resolvePassthrough(const Preference<bool>& toggle, bool capability) const
{
    switch (prefs_.get(U::audioPassthroughMode())) {
    case AudioPassthroughMode::manual: return prefs_.get(toggle);
    case AudioPassthroughMode::disabled: return false;
    case AudioPassthroughMode::auto_: break;
    }
    return capability;
}

bool AudioOutputSettings::resolveAc3PassthroughEnabled(std::optional<AudioCapabilityProfile> profile) const
{
    return resolvePassthrough(U::ac3PassthroughEnabled(), profile.value_or(detectedAudioCapabilities()).canPassthroughAc3);
}
bool AudioOutputSettings::resolveEac3PassthroughEnabled(std::optional<AudioCapabilityProfile> profile) const
{
    return resolvePassthrough(U::eac3PassthroughEnabled(), profile.value_or(detectedAudioCapabilities()).canPassthroughEac3);
}
bool AudioOutputSettings::resolveDtsCorePassthroughEnabled(std::optional<AudioCapabilityProfile> profile) const
{
    return resolvePassthrough(U::dtsCorePassthroughEnabled(), profile.value_or(detectedAudioCapabilities()).canPassthroughDts);
}
bool AudioOutputSettings::resolveDtsHdPassthroughEnabled(std::optional<AudioCapabilityProfile> profile) const
{
    const auto p = profile.value_or(detectedAudioCapabilities());
    if (!resolveDtsCorePassthroughEnabled(p))
        return false;
    return resolvePassthrough(U::dtsHdPassthroughEnabled(), p.canPassthroughDtsHd);
}
bool AudioOutputSettings::resolveTrueHdPassthroughEnabled(std::optional<AudioCapabilityProfile> profile) const
{
    return resolvePassthrough(U::trueHdPassthroughEnabled(), profile.value_or(detectedAudioCapabilities()).canPassthroughTrueHd);
}

std::vector<PassthroughCodec> AudioOutputSettings::resolvedPassthroughCodecs() const
{
    const auto p = detectedAudioCapabilities();
    std::vector<PassthroughCodec> out;
    if (resolveAc3PassthroughEnabled(p))
        out.push_back(PassthroughCodec::ac3);
    if (resolveEac3PassthroughEnabled(p))
        out.push_back(PassthroughCodec::eac3);
    if (resolveDtsCorePassthroughEnabled(p))
        out.push_back(PassthroughCodec::dtsCore);
    if (resolveDtsHdPassthroughEnabled(p))
        out.push_back(PassthroughCodec::dtsHd);
    if (resolveTrueHdPassthroughEnabled(p))
        out.push_back(PassthroughCodec::trueHd);
    return out;
}

QCoro::Task<void> AudioOutputSettings::setAudioPassthroughMode(AudioPassthroughMode mode)
{
    co_await prefs_.set(U::audioPassthroughMode(), mode);
    if (mode == AudioPassthroughMode::manual)
        co_await seedAbsentPassthroughToggles();
}

QCoro::Task<void> AudioOutputSettings::seedAbsentPassthroughToggles()
{
    const auto p = detectedAudioCapabilities();
    const std::pair<const Preference<bool>*, bool> toggles[] = {
        {&U::ac3PassthroughEnabled(), p.canPassthroughAc3},     {&U::eac3PassthroughEnabled(), p.canPassthroughEac3},
        {&U::dtsCorePassthroughEnabled(), p.canPassthroughDts}, {&U::dtsHdPassthroughEnabled(), p.canPassthroughDtsHd},
        {&U::trueHdPassthroughEnabled(), p.canPassthroughTrueHd},
    };
    for (const auto& [toggle, capability] : toggles) {
        if (!prefs_.containsPreference(*toggle))
            co_await prefs_.set(*toggle, capability);
    }
}

std::vector<QString> AudioOutputSettings::resolveTranscodeAudioCodecs() const
{
    std::vector<QString> out;
    for (const QString& piece : prefs_.get(U::transcodeAudioCodecs()).split(QLatin1Char(','))) {
        const QString word = piece.trimmed();
        if (!word.isEmpty() && std::find(out.begin(), out.end(), word) == out.end())
            out.push_back(word);
    }
    return out;
}

} // namespace orvane
