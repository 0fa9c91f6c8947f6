#pragma once
// A settings object over a store in a private temporary folder, with a fixed platform.
#include "app/preference/user_preferences.h"

#include <orvane/testing/run_task.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane::testing {

class PreferenceFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> store;
    PreferencePlatform platform;
    QVariantMap audioCaps;
    bool wants24h = false;

    void SetUp() override
    {
        platform.localeLanguageCode = [] { return QStringLiteral("en_US"); };
        platform.prefers24HourClock = [this] { return wants24h; };
        platform.audioCapabilities = [this] { return audioCaps; };
        platform.deviceMemory = [] { return QVariantMap(); };
        platform.now = [] { return QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC); };
        reopenStore();
    }

    void reopenStore()
    {
        store.reset();
        store = std::make_unique<PreferenceStore>(dir.path() + QStringLiteral("/orvane/preferences.json"));
        runTask(store->init());
    }

    std::unique_ptr<UserPreferences> makePrefs(SecretStore* secrets = nullptr)
    {
        return std::make_unique<UserPreferences>(*store, platform, secrets);
    }

    void signIn(const QString& server, const QString& user)
    {
        store->setString(QStringLiteral("pref_last_server_id"), server);
        store->setString(QStringLiteral("pref_last_user_id"), user);
    }

    std::optional<PreferenceValue> raw(const QString& key) const { return store->getValue(key); }
    QString text(const QString& key) const { return store->getString(key).value_or(QStringLiteral("<missing>")); }
};

} // namespace orvane::testing
