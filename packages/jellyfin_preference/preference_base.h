#pragma once
// Preference declarations: a storage key and the value a reader gets when the key is missing
// or cannot be read as the declaration's type. Declarations are immutable values; two
// declarations with the same key address the same stored setting.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>

namespace orvane {

// One stored value of the key-value store: boolean, 64-bit integer, double, text or list of texts.
using PreferenceValue = std::variant<bool, std::int64_t, double, QString, QStringList>;

// The value types a plain declaration may carry.
template <typename T>
inline constexpr bool isPreferenceValueType =
    std::is_same_v<T, bool> || std::is_same_v<T, std::int64_t> || std::is_same_v<T, double> ||
    std::is_same_v<T, QString> || std::is_same_v<T, QStringList>;

// Name of a stored value's type, used in type errors and in the store file's type tags.
const char* preferenceValueTypeName(const PreferenceValue& value);

// A raw typed read of a key that holds a value of another type.
class PreferenceTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An operation that needs the opened store was called before init() completed.
class PreferenceStateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A value of a type the store cannot hold.
class PreferenceArgumentError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The durable write of a value failed (the in-memory view still holds the value).
class PreferenceWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Common base of every declaration: just the key.
class PreferenceKey {
public:
    explicit PreferenceKey(QString key) : key_(std::move(key)) {}
    const QString& key() const { return key_; }

private:
    QString key_;
};

// A setting whose values have type T (bool, int64, double, text, list of texts).
template <typename T>
class Preference : public PreferenceKey {
    static_assert(isPreferenceValueType<T>, "Unsupported preference type");

public:
    using ValueType = T;
    Preference(QString key, T defaultValue)
        : PreferenceKey(std::move(key)), defaultValue_(std::move(defaultValue))
    {
    }
    const T& defaultValue() const { return defaultValue_; }

    // The same declaration under another key (used for per-profile copies).
    Preference withKey(QString key) const { return Preference(std::move(key), defaultValue_); }

private:
    T defaultValue_;
};

} // namespace orvane
