#pragma once
// The sign-in screens over the services of the locator, for the composition root.
#include <QString>
#include <QVariantMap>

#include <functional>

class QObject;

namespace orvane {

class ServiceLocator;

// Builds the screens' services from the locator, registers the QML singleton SignInScreens
// (owned by `owner`), sends the session repository's navigation requests to `navigate`, and
// answers the screens this module shows (screen name -> QML file).
QVariantMap registerSignInScreens(ServiceLocator& locator, std::function<void(const QString&)> navigate, QObject* owner);

} // namespace orvane
