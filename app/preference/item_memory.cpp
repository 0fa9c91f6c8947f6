#include "item_memory.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace orvane {
namespace {

const QString kSeriesAudio = QStringLiteral("pref_series_audio_lang_");
const QString kSeriesSubtitle = QStringLiteral("pref_series_subtitle_lang_");
const QString kItemAudioIndex = QStringLiteral("pref_item_audio_index_");
const QString kItemSubtitleIndex = QStringLiteral("pref_item_subtitle_index_");
constexpr std::int64_t kNoStreamIndex = -2;

QString rawText(const PreferenceStore& store, const QString& key)
{
    try {
        return store.isInitialized() ? store.getString(key).value_or(QString()) : QString();
    } catch (const std::exception&) {
        return {};
    }
}

QString secondarySelectionKey(const std::optional<QString>& suffix, const QString& itemId)
{
    QString key = QStringLiteral("pref_item_secondary_subtitle_selection_");
    if (suffix)
        key += *suffix + QLatin1Char('_');
    return key + itemId;
}

} // namespace

ItemMemory::ItemMemory(UserPreferences& prefs) : prefs_(prefs), store_(prefs.store()) {}

SeriesTrackPreference ItemMemory::getSeriesAudioPreference(const QString& seriesId) const
{
    return SeriesTrackPreference::fromRawString(rawText(store_, kSeriesAudio + seriesId));
}

SeriesTrackPreference ItemMemory::getSeriesSubtitlePreference(const QString& seriesId) const
{
    return SeriesTrackPreference::fromRawString(rawText(store_, kSeriesSubtitle + seriesId));
}

QCoro::Task<void> ItemMemory::setSeriesAudioPreference(const QString& seriesId, const SeriesTrackPreference& choice)
{
    co_await store_.set(Preference<QString>(kSeriesAudio + seriesId, QString()), choice.toRawString());
    prefs_.notifyListeners();
}

QCoro::Task<void> ItemMemory::setSeriesSubtitlePreference(const QString& seriesId, const SeriesTrackPreference& choice)
{
    co_await store_.set(Preference<QString>(kSeriesSubtitle + seriesId, QString()), choice.toRawString());
    prefs_.notifyListeners();
}

std::int64_t ItemMemory::getItemAudioStreamIndex(const QString& itemId) const
{
    return store_.get(Preference<std::int64_t>(kItemAudioIndex + itemId, kNoStreamIndex));
}

std::int64_t ItemMemory::getItemSubtitleStreamIndex(const QString& itemId) const
{
    return store_.get(Preference<std::int64_t>(kItemSubtitleIndex + itemId, kNoStreamIndex));
}

QCoro::Task<void> ItemMemory::setItemAudioStreamIndex(const QString& itemId, std::optional<std::int64_t> index)
{
    return setStreamIndex(kItemAudioIndex + itemId, index);
}

QCoro::Task<void> ItemMemory::setItemSubtitleStreamIndex(const QString& itemId, std::optional<std::int64_t> index)
{
    return setStreamIndex(kItemSubtitleIndex + itemId, index);
}

QCoro::Task<void> ItemMemory::setStreamIndex(QString key, std::optional<std::int64_t> index)
{
    const Preference<std::int64_t> p(std::move(key), kNoStreamIndex);
    if (index)
        co_await store_.set(p, *index);
    else
        co_await store_.deletePreference(p);
    prefs_.notifyListeners();
}

std::optional<QVariantMap> ItemMemory::getItemSecondarySubtitleSelection(const QString& itemId) const
{
    const QString text = rawText(store_, secondarySelectionKey(prefs_.activeProfileScopeSuffix(), itemId));
    if (text.isEmpty())
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    return doc.object().toVariantMap();
}

QCoro::Task<void> ItemMemory::setItemSecondarySubtitleSelection(const QString& itemId, const QVariantMap& selection)
{
    if (itemId.trimmed().isEmpty())
        co_return;
    const QString text = QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(selection)).toJson(QJsonDocument::Compact));
    co_await store_.set(Preference<QString>(secondarySelectionKey(prefs_.activeProfileScopeSuffix(), itemId), QString()),
                        text);
    prefs_.notifyListeners();
}

Preference<bool> ItemMemory::pluginSyncInitializedForServer(const QString& serverId)
{
    return Preference<bool>(QStringLiteral("pref_plugin_sync_initialized_") + serverId, false);
}

Preference<std::int64_t> ItemMemory::setupWizardVersionForServer(const QString& serverId)
{
    return Preference<std::int64_t>(QStringLiteral("pref_setup_wizard_version_") + serverId, 0);
}

std::optional<double> ItemMemory::gameGridCellAspect(const QString& systemId) const
{
    try {
        return store_.getDouble(QStringLiteral("game_grid_cell_aspect:") + systemId);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void ItemMemory::setGameGridCellAspect(const QString& systemId, double aspect)
{
    store_.setDouble(QStringLiteral("game_grid_cell_aspect:") + systemId, aspect);
}

void ItemMemory::setTouchPadControllerType(const QString& coreId, std::int64_t deviceType)
{
    store_.setInt(QStringLiteral("touch_pad_type:") + coreId, deviceType);
}

} // namespace orvane
