#pragma once
// The catalogue as QML sees it: one object, registered as the singleton L10n of the module
// Orvane.L10n, holding the catalogue of the current locale.
//   L10n.tr("cancel"), L10n.message("chapterNumber", [3]), L10n.plural("chapterCount", n)
#include "app_localizations.h"

#include <QObject>
#include <QVariantList>

class QQmlEngine;

namespace orvane {

class AppLocalizationsQml : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString localeName READ localeName NOTIFY catalogueChanged)
public:
    explicit AppLocalizationsQml(AppLocalizations catalogue, QObject* parent = nullptr);

    QString localeName() const { return catalogue_.localeName(); }
    const AppLocalizations& catalogue() const { return catalogue_; }
    void setCatalogue(AppLocalizations catalogue);

    Q_INVOKABLE QString tr(const QString& key) const;
    Q_INVOKABLE QString message(const QString& key, const QVariantList& args) const;
    Q_INVOKABLE QString plural(const QString& key, qint64 count, const QVariantList& others = {}) const;

signals:
    void catalogueChanged();

private:
    AppLocalizations catalogue_;
};

// Registers `instance` (owned by the caller) as the QML singleton Orvane.L10n 1.0 / L10n of
// every engine.
void registerAppLocalizationsQml(AppLocalizationsQml* instance);

} // namespace orvane
