#pragma once
// The CLDR plural category ("zero", "one", "two", "few", "many", "other") of an integer count in
// a locale, from ICU's plural rules; "other" when the locale has no rules.
#include <QString>

namespace orvane {

QString pluralCategory(const QString& localeName, qint64 count);

} // namespace orvane
