#include "preferences_bridge.h"

#include "user_preferences.h"

#include <QCoroTask>

namespace orvane {

PreferencesBridge::PreferencesBridge(UserPreferences& preferences, QObject* parent)
    : QObject(parent), preferences_(preferences)
{
    connect(&preferences_, &UserPreferences::changed, this, [this] {
        ++revision_;
        Q_EMIT changed();
    });
}

QVariant PreferencesBridge::value(const QString& key) const { return preferences_.valueForKey(key); }

QStringList PreferencesBridge::enumValues(const QString& key) const
{
    const CatalogueEntry* entry = UserPreferences::catalogueEntry(key);
    return entry ? entry->enumValues : QStringList();
}

void PreferencesBridge::setValue(const QString& key, const QVariant& value)
{
    auto run = [](PreferencesBridge* self, QString key, QVariant value) -> QCoro::Task<void> {
        try {
            co_await self->preferences_.setValueForKey(key, value);
        } catch (const std::exception& e) {
            Q_EMIT self->writeFailed(key, QString::fromUtf8(e.what()));
        }
    };
    QCoro::connect(run(this, key, value), this, [] {});
}

} // namespace orvane
