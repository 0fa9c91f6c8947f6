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
    qmlRegisterSingletonInstance("Orvane.L10n", 1, 0, "L10n", instance);
}

} // namespace orvane
