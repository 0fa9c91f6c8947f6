#pragma once
// The start-up probes that fill PlatformDetection: the interface layout and performance mode
// read from the preferences, the audio capabilities seeded from their cache, and the playback
// engine's codec capabilities asked over the engine control channel ("getCapabilities"),
// cached per operating-system version, with a fixed fallback map when the engine does not
// answer and nothing usable is cached.
#include <QCoroTask>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvane {

class BinaryMessenger;

inline constexpr const char* kEngineControlChannel = "orvane/ios_nimbra_control";
inline constexpr const char* kVideoCapabilityCacheKey = "device_capability_apple_video";
inline constexpr const char* kAudioCapabilityCacheKey = "device_capability_audio";

// Capability maps kept on disk, one file per key, each with the build mark (the operating
// system's version text) it was written under. Folder 0700, files 0600, written atomically.
class CapabilityCache {
public:
    // `directory` empty: "$XDG_CACHE_HOME/orvane/capabilities".
    explicit CapabilityCache(QString directory = {});
    const QString& directory() const { return directory_; }

    // With a build mark, a map written under another mark is not returned.
    std::optional<QVariantMap> read(const QString& key, const std::optional<QString>& buildMark = std::nullopt) const;
    bool write(const QString& key, const QVariantMap& map, const QString& buildMark);

private:
    QString directory_;
};

// The answer used when the engine cannot be asked and no cached answer exists.
QVariantMap fallbackCodecCapabilities();

// Reads "pref_interface_layout" from the store at `preferencesFile` (empty: the default file)
// into PlatformDetection and sets the process form factor; failures leave `automatic`.
QCoro::Task<void> applyInterfaceLayoutOverride(QString preferencesFile);
// Reads "pref_performance_mode" the same way; failures leave `auto`.
QCoro::Task<void> readPerformanceModeOverride(QString preferencesFile);
// The cached audio capabilities, without an operating-system check.
void seedCapabilitiesFromCache(const CapabilityCache& cache);

struct EngineCapabilityQuery {
    BinaryMessenger* messenger = nullptr; // nullptr: the process messenger
    CapabilityCache* cache = nullptr;
    QString buildMark; // the operating system's version text
};

// The engine's map (keys as text; written to the cache under the build mark), else the map
// cached under the same build mark, else none.
QCoro::Task<std::optional<QVariantMap>> queryEngineVideoCapabilities(EngineCapabilityQuery query);
// Sets the codec map from that answer, or from the fallback map.
QCoro::Task<void> detectAndSetEngineCapabilities(EngineCapabilityQuery query);

// The operating system's version text, used as the build mark.
QString operatingSystemBuildMark();

} // namespace orvane
