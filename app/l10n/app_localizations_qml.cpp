#include "app_localizations_qml.h"

#include <QQmlEngine>

namespace orvane {

AppLocalizationsQml::AppLocalizationsQml(AppLocalizations catalogue, QObject* parent)
    : QObject(parent), catalogue_(std::move(catalogue)) {}

void AppLocalizationsQml::setCatalogue(AppLocalizations catalogue) {
    catalogue_ = std::move(catalogue);
    emit catalogueChanged();
}

QString AppLocalizationsQml::tr(const QString& key) const { return catalogue_.tr(key); }

QString AppLocalizationsQml::message(const QString& key, const QVariantList& args) const {
    return catalogue_.message(key, args);
}

QString AppLocalizationsQml::plural(const QString& key, qint64 count, const QVariantList& others) const {
    return catalogue_.plural(key, count, others);
}

void registerAppLocalizationsQml(AppLocalizationsQml* instance) {
    QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
    // Served to every engine that asks (an instance registered as such answers only the first
    // engine that used it); the one catalogue object stays the caller's.
    qmlRegisterSingletonType<AppLocalizationsQml>("Orvane.L10n", 1, 0, "L10n",
                                                  [instance](QQmlEngine*, QJSEngine*) -> QObject* {
                                                      return instance;
                                                  });
}

} // namespace orvane
