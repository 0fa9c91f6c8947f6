// The declarations of the settings catalogue, one accessor per declared setting.
#include "user_preferences.h"

namespace orvane {
namespace {

struct AllValues {};

template <typename E>
EnumPreference<E> makeEnumPreference(const char* key, E dflt, AllValues)
{
    return EnumPreference<E>(QString::fromLatin1(key), dflt);
}

template <typename E>
EnumPreference<E> makeEnumPreference(const char* key, E dflt, std::vector<E> values)
{
    return EnumPreference<E>(QString::fromLatin1(key), dflt, std::move(values));
}

} // namespace

// Defaults that depend on the interface form factor, fixed when the declaration is first used.
#define ORVANE_DEFAULT_TV_ONLY_TRUE (processFormFactor().tv)
#define ORVANE_DEFAULT_MEDIA_BAR_MODE                                                              \
    (processFormFactor().phone && !processFormFactor().tv ? QStringLiteral("gallery") : QStringLiteral("orvane"))
#define ORVANE_VALUES_ALL AllValues{}
#define ORVANE_VALUES_VALUES(...) std::vector{__VA_ARGS__}

#define ORVANE_PREF(T, field, k, dflt, scope)                                                    \
    const Preference<T>& UserPreferences::field()                                                  \
    {                                                                                              \
        static const Preference<T> p(QStringLiteral(k), T(dflt));                                \
        return p;                                                                                  \
    }
#define ORVANE_ENUM_PREF(E, field, k, dflt, vals, scope)                                         \
    const EnumPreference<E>& UserPreferences::field()                                              \
    {                                                                                              \
        static const EnumPreference<E> p = makeEnumPreference<E>(k, dflt, ORVANE_VALUES_##vals); \
        return p;                                                                                  \
    }
#include "preference_catalogue.inc"
#undef ORVANE_PREF
#undef ORVANE_ENUM_PREF

} // namespace orvane
