#include "app/di/startup_migrations.h"

#include <jellyfin_preference/store/preference_store.h>

namespace orvane {
namespace {

const QString kBitrateMarker = QStringLiteral("pref_max_bitrate_migrated_v3");
const QString kAudioSplitMarker = QStringLiteral("pref_audio_preference_split_v3");
const QString kPassthroughModeMarker = QStringLiteral("pref_audio_passthrough_mode_migrated_v1");
const QString kTrickplayMarker = QStringLiteral("pref_trickplay_consolidation_v1");

const QString kMaxBitrate = QStringLiteral("pref_max_bitrate");
const QString kPassthroughMode = QStringLiteral("pref_audio_passthrough_mode");
const QString kDownmix = QStringLiteral("pref_downmix_to_stereo");
const QString kFallbackCodec = QStringLiteral("audio_fallback_codec");
const QString kAc3 = QStringLiteral("pref_passthrough_ac3");
const QString kEac3 = QStringLiteral("pref_passthrough_eac3");
const QString kDtsCore = QStringLiteral("pref_passthrough_dts_core");
const QString kDtsHd = QStringLiteral("pref_passthrough_dts_hd");
const QString kTrueHd = QStringLiteral("pref_passthrough_truehd");
const QString kTrickplayMode = QStringLiteral("trickplay_mode");

QCoro::Task<void> written(WriteCompletion write, const QString& key)
{
    const bool ok = co_await write.wait();
    if (!ok)
        throw PreferenceWriteError(("Could not store " + key + ": " + write.error()).toStdString());
}

bool isTrue(const PreferenceStore& store, const QString& key)
{
    const auto value = store.getValue(key);
    if (!value)
        return false;
    const bool* flag = std::get_if<bool>(&*value);
    return flag && *flag;
}

std::optional<QString> textOf(const PreferenceStore& store, const QString& key)
{
    const auto value = store.getValue(key);
    if (!value)
        return std::nullopt;
    if (const QString* text = std::get_if<QString>(&*value))
        return *text;
    return std::nullopt;
}

QCoro::Task<void> setIfMissing(PreferenceStore& store, const QString& key, PreferenceValue value)
{
    if (store.containsKey(key))
        co_return;
    co_await written(store.setValue(key, value), key);
}

QCoro::Task<void> mark(PreferenceStore& store, const QString& marker)
{
    co_await written(store.setBool(marker, true), marker);
}

} // namespace

QCoro::Task<void> migrateLegacyBitrateCap(PreferenceStore& store)
{
    if (isTrue(store, kBitrateMarker))
        co_return;
    const QString stored = textOf(store, kMaxBitrate).value_or(QString());
    if (stored == QLatin1String("100")) {
        co_await written(store.setString(kMaxBitrate, QStringLiteral("200")), kMaxBitrate);
    } else {
        bool ok = false;
        const qlonglong bits = stored.toLongLong(&ok);
        if (ok && bits >= 1000000)
            co_await written(store.setString(kMaxBitrate, QString::number(bits / 1000000)), kMaxBitrate);
    }
    co_await mark(store, kBitrateMarker);
}

QCoro::Task<void> migrateAudioPreferenceSplit(PreferenceStore& store)
{
    if (isTrue(store, kAudioSplitMarker))
        co_return;
    bool legacyPassthrough = false;
    if (isTrue(store, QStringLiteral("pref_bitstream_ac3"))) {
        co_await setIfMissing(store, kAc3, true);
        co_await setIfMissing(store, kEac3, true);
        legacyPassthrough = true;
    }
    if (isTrue(store, QStringLiteral("pref_bitstream_dts"))) {
        co_await setIfMissing(store, kDtsCore, true);
        co_await setIfMissing(store, kDtsHd, true);
        legacyPassthrough = true;
    }
    if (isTrue(store, QStringLiteral("pref_bitstream_truncated_hd"))) {
        co_await setIfMissing(store, kTrueHd, true);
        legacyPassthrough = true;
    }
    if (textOf(store, QStringLiteral("audio_behavior")) == QStringLiteral("downmixToStereo")) {
        co_await setIfMissing(store, kDownmix, true);
        co_await setIfMissing(store, kPassthroughMode, QStringLiteral("disabled"));
    } else if (legacyPassthrough) {
        co_await setIfMissing(store, kPassthroughMode, QStringLiteral("manual"));
    }
    const QString stereoAacKey = QStringLiteral("audio_fallback_to_stereo_aac");
    if (const auto value = store.getValue(stereoAacKey)) {
        const bool* flag = std::get_if<bool>(&*value);
        const bool stereoAac = flag ? *flag : true;
        co_await setIfMissing(store, kFallbackCodec, stereoAac ? QStringLiteral("aac") : QStringLiteral("auto"));
    }
    if (const auto codec = textOf(store, kFallbackCodec)) {
        static const std::pair<const char*, const char*> renames[] = {
            {"aacStereo", "aac"}, {"ac3_5_1", "ac3"}, {"eac3_5_1", "eac3"}};
        for (const auto& [from, to] : renames) {
            if (*codec == QLatin1String(from)) {
                co_await written(store.setString(kFallbackCodec, QString::fromLatin1(to)), kFallbackCodec);
                break;
            }
        }
    }
    co_await mark(store, kAudioSplitMarker);
}

QCoro::Task<void> migrateAudioPassthroughMode(PreferenceStore& store)
{
    if (isTrue(store, kPassthroughModeMarker))
        co_return;
    const auto preset = textOf(store, QStringLiteral("pref_audio_passthrough_preset"));
    const auto outputMode = textOf(store, QStringLiteral("audio_output_mode"));
    bool anyCodecKey = false;
    for (const char* key : {"pref_passthrough_ac3", "pref_passthrough_eac3", "pref_passthrough_eac3_joc",
                            "pref_passthrough_dts_core", "pref_passthrough_dts_hd", "pref_passthrough_dts_x",
                            "pref_passthrough_truehd", "pref_passthrough_truehd_atmos"})
        anyCodecKey = anyCodecKey || store.containsKey(QString::fromLatin1(key));
    QString mode;
    bool downmix = false;
    if (preset == QStringLiteral("stereo") || outputMode == QStringLiteral("forceStereo")) {
        mode = QStringLiteral("disabled");
        downmix = true;
    } else if (preset == QStringLiteral("advanced") || anyCodecKey) {
        mode = QStringLiteral("manual");
    } else {
        mode = QStringLiteral("auto");
    }
    if (mode != QLatin1String("auto"))
        co_await setIfMissing(store, kPassthroughMode, mode);
    if (downmix)
        co_await setIfMissing(store, kDownmix, true);
    co_await mark(store, kPassthroughModeMarker);
}

QCoro::Task<void> migrateTrickplayPreferenceConsolidation(PreferenceStore& store)
{
    if (isTrue(store, kTrickplayMarker))
        co_return;
    if (!store.containsKey(kTrickplayMode)) {
        const auto legacy = store.getValue(QStringLiteral("trick_play_enabled"));
        const bool* flag = legacy ? std::get_if<bool>(&*legacy) : nullptr;
        if (flag && !*flag)
            co_await written(store.setString(kTrickplayMode, QStringLiteral("disabled")), kTrickplayMode);
    }
    co_await mark(store, kTrickplayMarker);
}

QCoro::Task<void> runStartupMigrations(PreferenceStore& store)
{
    co_await migrateLegacyBitrateCap(store);
    co_await migrateAudioPreferenceSplit(store);
    co_await migrateAudioPassthroughMode(store);
    co_await migrateTrickplayPreferenceConsolidation(store);
}

} // namespace orvane
