#pragma once
// Enumerated settings. An enumeration declared with ORVANE_ENUM gets its value names (the
// storage form) from its member list; a value is stored as its name. The C++ keyword `auto`
// cannot be a member, so the member `auto_` carries the name "auto".
//
//   ORVANE_ENUM(SortDirection, ascending, descending)
//   EnumPreference<SortDirection> dir{"pref_sort_dir", SortDirection::ascending};
#include "preference_base.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace orvane {
namespace detail {
QStringList splitEnumNames(const char* memberList);
}

// The value names of an enumeration defined elsewhere: the members listed in their declaration
// order. Place it in the enumeration's own namespace.
#define ORVANE_ENUM_NAMES(Name, ...)                                                            \
    inline const QStringList& enumNames(Name)                                                  \
    {                                                                                          \
        static const QStringList names = ::orvane::detail::splitEnumNames(#__VA_ARGS__);      \
        return names;                                                                          \
    }                                                                                          \
    inline const char* enumTypeName(Name) { return #Name; }

#define ORVANE_ENUM(Name, ...)                                                                  \
    enum class Name { __VA_ARGS__ };                                                           \
    ORVANE_ENUM_NAMES(Name, __VA_ARGS__)

// The storage name of a value.
template <typename E>
QString enumName(E value)
{
    return enumNames(E{}).value(static_cast<int>(value));
}

// "TypeName.valueName", the text form used in logs.
template <typename E>
QString enumLogText(E value)
{
    return QString::fromLatin1(enumTypeName(E{})) + QLatin1Char('.') + enumName(value);
}

// Every value of the enumeration in declaration order.
template <typename E>
std::vector<E> allEnumValues()
{
    std::vector<E> out;
    const auto count = enumNames(E{}).size();
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<E>(i));
    return out;
}

// The value whose name equals the text exactly (case-sensitive), among `values`.
template <typename E>
std::optional<E> enumFromName(const QString& name, const std::vector<E>& values)
{
    for (E v : values) {
        if (enumName(v) == name)
            return v;
    }
    return std::nullopt;
}

template <typename E>
std::optional<E> enumFromName(const QString& name)
{
    return enumFromName(name, allEnumValues<E>());
}

// Marker base so that code can tell enumerated declarations apart at compile time.
struct EnumPreferenceTag {};

// A setting over an enumeration, stored as the value's name; `values` lists the accepted values
// (normally all of them, in declaration order).
template <typename E>
class EnumPreference : public PreferenceKey, public EnumPreferenceTag {
public:
    using ValueType = E;
    EnumPreference(QString key, E defaultValue, std::vector<E> values = allEnumValues<E>())
        : PreferenceKey(std::move(key)), defaultValue_(defaultValue), values_(std::move(values))
    {
    }
    E defaultValue() const { return defaultValue_; }
    const std::vector<E>& values() const { return values_; }

    EnumPreference withKey(QString key) const { return EnumPreference(std::move(key), defaultValue_, values_); }

private:
    E defaultValue_;
    std::vector<E> values_;
};

} // namespace orvane
