#include "plural_category.h"

#include <QHash>

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>

namespace orvane {

QString pluralCategory(const QString& localeName, qint64 count) {
    // Rules are built once per locale; building them parses ICU's data.
    static std::mutex mutex;
    static QHash<QString, std::shared_ptr<icu::PluralRules>> rulesByLocale;
    std::shared_ptr<icu::PluralRules> rules;
    {
        const std::lock_guard lock(mutex);
        auto it = rulesByLocale.find(localeName);
        if (it == rulesByLocale.end()) {
            UErrorCode status = U_ZERO_ERROR;
            std::shared_ptr<icu::PluralRules> created(
                icu::PluralRules::forLocale(icu::Locale(localeName.toUtf8().constData()), status));
            if (U_FAILURE(status)) created.reset();
            it = rulesByLocale.insert(localeName, created);
        }
        rules = it.value();
    }
    if (!rules) return QStringLiteral("other");
    std::string category;
    rules->select(double(count)).toUTF8String(category);
    return QString::fromStdString(category);
}

} // namespace orvane
