#pragma once
// The pieces the units of the settings catalogue share: the declaration rows that the generic
// readers are built from, and the macros that turn catalogue lines into declarations.
// Used only inside app/preference.
#include "user_preferences.h"

namespace orvane::catalogue {

// How the generic readers reach the declarations of one value type: read as a QVariant, and
// write a QVariant (plain types) or the value at a position of the accepted values (enumerations).
// One instance per type, so each declaration is a row of data rather than code of its own.
struct EntryOps {
    const char* typeName;
    QStringList (*acceptedNames)(const PreferenceKey& key);
    QVariant (*read)(const UserPreferences& u, const PreferenceKey& key);
    QCoro::Task<void> (*writePlain)(UserPreferences& u, const PreferenceKey& key, const QVariant& value);
    QCoro::Task<void> (*writeEnum)(UserPreferences& u, const PreferenceKey& key, int index);
};

[[noreturn]] void wrongValue(const PreferenceValue& v);

template <typename T>
T plainFromVariant(const QVariant& value)
{
    const PreferenceValue v = PreferenceStore::preferenceValueFromVariant(value);
    if (auto x = std::get_if<T>(&v))
        return *x;
    if constexpr (std::is_same_v<T, double>) {
        if (auto i = std::get_if<std::int64_t>(&v))
            return static_cast<double>(*i);
    }
    wrongValue(v);
}

template <typename T>
QVariant plainToVariant(const T& value)
{
    if constexpr (std::is_same_v<T, std::int64_t>)
        return QVariant::fromValue<qlonglong>(value);
    else
        return QVariant::fromValue(value);
}

template <typename T>
const EntryOps& plainOps(const char* typeName)
{
    static const EntryOps ops{
        typeName,
        [](const PreferenceKey&) { return QStringList(); },
        [](const UserPreferences& u, const PreferenceKey& key) {
            return plainToVariant(u.get(static_cast<const Preference<T>&>(key)));
        },
        [](UserPreferences& u, const PreferenceKey& key, const QVariant& value) {
            return u.set(static_cast<const Preference<T>&>(key), plainFromVariant<T>(value));
        },
        nullptr};
    return ops;
}

template <typename E>
const EntryOps& enumOps()
{
    static const EntryOps ops{
        enumTypeName(E{}),
        [](const PreferenceKey& key) {
            QStringList out;
            for (E v : static_cast<const EnumPreference<E>&>(key).values())
                out.append(enumName(v));
            return out;
        },
        [](const UserPreferences& u, const PreferenceKey& key) {
            return QVariant(enumName(u.get(static_cast<const EnumPreference<E>&>(key))));
        },
        nullptr,
        [](UserPreferences& u, const PreferenceKey& key, int index) {
            const auto& p = static_cast<const EnumPreference<E>&>(key);
            return u.set(p, p.values()[static_cast<std::size_t>(index)]);
        }};
    return ops;
}

struct CatalogueRow {
    const char* field;
    const PreferenceKey* declaration;
    const EntryOps* ops;
    bool scoped;
};

template <typename T>
const EntryOps* opsFor(const Preference<T>&)
{
    if constexpr (std::is_same_v<T, bool>)
        return &plainOps<T>("bool");
    else if constexpr (std::is_same_v<T, std::int64_t>)
        return &plainOps<T>("int");
    else if constexpr (std::is_same_v<T, double>)
        return &plainOps<T>("double");
    else if constexpr (std::is_same_v<T, QString>)
        return &plainOps<T>("string");
    else
        return &plainOps<T>("stringList");
}

template <typename E>
const EntryOps* opsFor(const EnumPreference<E>&)
{
    return &enumOps<E>();
}


// A declaration's scope in the catalogue lines.
constexpr bool SCOPED = true;
constexpr bool DEVICE = false;

// The rows of each part of the catalogue, in catalogue order.
std::vector<CatalogueRow> playbackRows();
std::vector<CatalogueRow> homeRows();
std::vector<CatalogueRow> interfaceRows();
std::vector<CatalogueRow> servicesRows();

// Writes a generic value through a row's operations; a refused value fails the returned task.
QCoro::Task<void> writeEntry(UserPreferences& u, const EntryOps& ops, const PreferenceKey& key, QStringList names,
                             QVariant value);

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

} // namespace orvane::catalogue

// Defaults that depend on the interface form factor, fixed when the declaration is first used.
#define ORVANE_DEFAULT_TV_ONLY_TRUE (processFormFactor().tv)
#define ORVANE_DEFAULT_MEDIA_BAR_MODE                                                              \
    (processFormFactor().phone && !processFormFactor().tv ? QStringLiteral("gallery") : QStringLiteral("orvane"))
#define ORVANE_VALUES_ALL ::orvane::catalogue::AllValues{}
#define ORVANE_VALUES_VALUES(...) std::vector{__VA_ARGS__}

// Catalogue lines as accessor definitions.
#define ORVANE_CATALOGUE_DEFINE_PREF(T, field, k, dflt, scope)                                 \
    const Preference<T>& UserPreferences::field()                                              \
    {                                                                                          \
        static const Preference<T> p(QStringLiteral(k), T(dflt));                            \
        return p;                                                                              \
    }
#define ORVANE_CATALOGUE_DEFINE_ENUM_PREF(E, field, k, dflt, vals, scope)                      \
    const EnumPreference<E>& UserPreferences::field()                                          \
    {                                                                                          \
        static const EnumPreference<E> p =                                                     \
            ::orvane::catalogue::makeEnumPreference<E>(k, dflt, ORVANE_VALUES_##vals);         \
        return p;                                                                              \
    }
// Catalogue lines as rows.
#define ORVANE_CATALOGUE_ROW(T, field, k, dflt, scope)                                         \
    {#field, &UserPreferences::field(), opsFor(UserPreferences::field()), scope},
#define ORVANE_CATALOGUE_ENUM_ROW(E, field, k, dflt, vals, scope)                              \
    {#field, &UserPreferences::field(), opsFor(UserPreferences::field()), scope},
