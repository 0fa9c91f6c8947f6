#include "hidden_rows.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace orvane {
namespace {

QString toJsonText(const std::map<QString, QString>& map)
{
    QJsonObject object;
    for (const auto& [k, v] : map)
        object.insert(k, v);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

namespace detail {

// An entry hidden at `hiddenAt` stays hidden unless the item was played later than that.
bool isHiddenItemStillHidden(const std::optional<QString>& lastPlayedDate, const QString& hiddenAt)
{
    if (!lastPlayedDate || lastPlayedDate->isEmpty())
        return true;
    const QDateTime played = QDateTime::fromString(*lastPlayedDate, Qt::ISODateWithMs);
    if (!played.isValid() || played.date().year() <= 1)
        return true;
    const QDateTime hidden = QDateTime::fromString(hiddenAt, Qt::ISODateWithMs);
    if (!hidden.isValid())
        return true;
    return !(played.toUTC() > hidden.toUTC());
}

} // namespace detail

HiddenRows::HiddenRows(UserPreferences& prefs, const PreferencePlatform& platform)
    : prefs_(prefs), platform_(platform)
{
}

std::map<QString, QString> HiddenRows::readHiddenMap(const Preference<QString>& preference) const
{
    std::map<QString, QString> out;
    const QJsonDocument doc = QJsonDocument::fromJson(prefs_.get(preference).toUtf8());
    if (!doc.isObject())
        return out;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        out.emplace(it.key(), it.value().isString() ? it.value().toString() : QString());
    return out;
}

std::map<QString, QString> HiddenRows::getHiddenNextUpSeries() const
{
    return readHiddenMap(UserPreferences::hiddenNextUpSeries());
}

std::map<QString, QString> HiddenRows::getHiddenContinueWatchingItems() const
{
    return readHiddenMap(UserPreferences::hiddenContinueWatchingItems());
}

QCoro::Task<void> HiddenRows::hide(const Preference<QString>& preference, const QString& id)
{
    auto map = readHiddenMap(preference);
    map[id] = platform_.isoNow();
    co_await prefs_.set(preference, toJsonText(map));
}

QCoro::Task<void> HiddenRows::unhide(const Preference<QString>& preference, const QString& id)
{
    auto map = readHiddenMap(preference);
    if (map.erase(id))
        co_await prefs_.set(preference, toJsonText(map));
}

QCoro::Task<void> HiddenRows::hideFromNextUp(const QString& seriesId)
{
    return hide(UserPreferences::hiddenNextUpSeries(), seriesId);
}

QCoro::Task<void> HiddenRows::hideFromContinueWatching(const QString& id)
{
    return hide(UserPreferences::hiddenContinueWatchingItems(), id);
}

QCoro::Task<void> HiddenRows::unhideFromNextUp(const QString& seriesId)
{
    return unhide(UserPreferences::hiddenNextUpSeries(), seriesId);
}

QCoro::Task<void> HiddenRows::unhideFromContinueWatching(const QString& id)
{
    return unhide(UserPreferences::hiddenContinueWatchingItems(), id);
}

void HiddenRows::startHiddenCleanup(const Preference<QString>& preference, const QStringList& ids)
{
    auto map = readHiddenMap(preference);
    bool removed = false;
    for (const QString& id : ids)
        removed = map.erase(id) > 0 || removed;
    if (!removed)
        return;
    const auto target = prefs_.getEffectivePreference(preference);
    prefs_.store().setValue(target.key(), PreferenceValue{toJsonText(map)});
    prefs_.notifyListeners();
}

} // namespace orvane
