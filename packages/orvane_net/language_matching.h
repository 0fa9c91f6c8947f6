#pragma once
// The one normal form for language tags and the rule that decides whether a stream's
// language matches a preferred language. Every audio and subtitle decision uses it.
#include <QString>

namespace orvane {

// Lower case, trimmed, primary subtag only ("en-US" -> "en", " pt_BR " -> "pt").
// A null or blank tag gives the empty text.
QString normalizeLanguage(const QString& tag);

// Three-character codes through the bibliographic table, all others through the
// two-letter table; an unknown code comes back unchanged (neither trimmed nor case-folded).
QString toIso3Language(const QString& code);

// `preferred` is already normalised and `preferredIso` is toIso3Language(preferred).
bool languageMatchesPreferred(const QString& streamLanguage, const QString& preferred,
                              const QString& preferredIso);

} // namespace orvane
