#pragma once
// The composition root of the application library: opens the preference store, brings stored
// settings of older versions up to date, establishes the device identity and registers every
// process-wide service, module by module, in a fixed order.
#include "app/di/device_identity.h"
#include "app/preference/preference_platform.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace orvane {

class SecretStore;
class ServiceLocator;

struct DependencyOptions {
    QString preferencesFile; // empty: the default file under $XDG_CONFIG_HOME/orvane/
    DeviceIdentitySource identity = DeviceIdentitySource::system();
    PreferencePlatform preferencePlatform = PreferencePlatform::system();
    std::shared_ptr<SecretStore> secrets; // none: the platform's secret service
};

// Runs once per process, before any screen exists. Any failure ends it with that error.
QCoro::Task<void> configureDependencies(ServiceLocator& locator, DependencyOptions options);

// The reduced set a headless background run needs; does nothing when a DeviceInfo is already
// registered. A new device identifier is not stored here.
QCoro::Task<void> configureBackgroundDependencies(ServiceLocator& locator, bool offline,
                                                  DependencyOptions options);

} // namespace orvane
