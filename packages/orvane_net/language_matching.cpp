#include "orvane_net/language_matching.h"

#include "orvane_net/language_codes.h"

namespace orvane {

QString normalizeLanguage(const QString& tag)
{
    const auto trimmed = tag.trimmed().toLower();
    if (trimmed.isEmpty())
        return QString(QLatin1String(""));
    qsizetype cut = trimmed.size();
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        if (trimmed[i] == QLatin1Char('-') || trimmed[i] == QLatin1Char('_')) {
            cut = i;
            break;
        }
    }
    return trimmed.left(cut);
}

QString toIso3Language(const QString& code)
{
    const auto hit = code.size() == 3 ? bibliographicToTerminology(code) : twoLetterToIso3(code);
    return hit.isEmpty() ? code : hit;
}

bool languageMatchesPreferred(const QString& streamLanguage, const QString& preferred,
                              const QString& preferredIso)
{
    const auto stream = normalizeLanguage(streamLanguage);
    if (stream.isEmpty() || preferred.isEmpty())
        return false;
    if (stream == preferred)
        return true;
    const auto iso = toIso3Language(stream);
    if (iso.isEmpty())
        return false;
    return iso == preferredIso;
}

} // namespace orvane
