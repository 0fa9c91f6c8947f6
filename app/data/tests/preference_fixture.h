#pragma once
// The signed-in user's settings over a store in a private temporary folder, for the library
// data tests.
#include "app/preference/user_preferences.h"

#include <orvane/testing/run_task.h>

#include <QTemporaryDir>

#include <memory>

namespace orvane::testing {

struct TestPreferences {
    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> store;
    std::unique_ptr<UserPreferences> prefs;

    TestPreferences()
    {
        store = std::make_unique<PreferenceStore>(dir.path() + QStringLiteral("/prefs.json"));
        runTask(store->init());
        prefs = std::make_unique<UserPreferences>(*store);
    }
    UserPreferences* get() const { return prefs.get(); }
    UserPreferences* operator->() const { return prefs.get(); }
};

} // namespace orvane::testing
