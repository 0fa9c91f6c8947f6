#pragma once
// ChannelValue: the value that crosses a channel between the application library and
// native code. It keeps its kind across the boundary: an int stays an int and never turns
// into a double, bytes stay bytes and never turn into a list of numbers, and maps keep the
// order in which their keys were inserted.
//
// Building values:
//   ChannelValue v = ChannelMap{{"state", "playing"},
//                               {"position", 12.5},
//                               {"tracks", ChannelList{1, 2, 3}},
//                               {"thumbnail", QByteArray("...")}};
//   v["state"].toString();       // "playing"
//   v["missing"].isNull();       // true
//
// ChannelValue has no initializer-list constructor on purpose (ChannelValue{5} is the int 5,
// never a list); use ChannelList{...} and ChannelMap{...} for containers.
#include <QByteArray>
#include <QDebug>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace orvane {

class ChannelValue;
class ChannelMap;
using ChannelList = std::vector<ChannelValue>;

class ChannelValue {
public:
    enum class Type : std::uint8_t {
        Null,
        Bool,
        Int,          // 64-bit signed integer
        Double,       // 64-bit float
        String,       // Unicode text (UTF-8 on the wire)
        Bytes,        // raw bytes; this is also the uint8 typed array
        Int32Array,
        Int64Array,
        Float32Array,
        Float64Array,
        List,
        Map,          // insertion-ordered; keys may be any value (usually strings)
    };

    ChannelValue() noexcept = default;
    ChannelValue(std::nullptr_t) noexcept {}
    // Exactly bool; a template so that pointers never convert to bool silently.
    template <std::same_as<bool> B>
    ChannelValue(B value) : m_data(static_cast<bool>(value)) {}
    template <std::integral I>
        requires(!std::same_as<I, bool>)
    ChannelValue(I value) : m_data(static_cast<qint64>(value)) {}
    template <std::floating_point F>
    ChannelValue(F value) : m_data(static_cast<double>(value)) {}
    ChannelValue(const char* utf8);
    ChannelValue(const QString& text);
    ChannelValue(QStringView text);
    ChannelValue(QLatin1String text);
    ChannelValue(const std::string& utf8);
    ChannelValue(std::string_view utf8);
    ChannelValue(const QByteArray& bytes);
    ChannelValue(std::vector<std::uint8_t> bytes);
    ChannelValue(std::vector<std::int32_t> values);
    ChannelValue(std::vector<std::int64_t> values);
    ChannelValue(std::vector<float> values);
    ChannelValue(std::vector<double> values);
    ChannelValue(ChannelList list);
    ChannelValue(ChannelMap map);
    ChannelValue(const QStringList& strings); // a list of strings

    static ChannelValue bytes(QByteArray data) { return ChannelValue(data); }

    Type type() const { return static_cast<Type>(m_data.index()); }
    static const char* typeName(Type type);
    const char* typeName() const { return typeName(type()); }

    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInt() const { return type() == Type::Int; }
    bool isDouble() const { return type() == Type::Double; }
    bool isNumber() const { return isInt() || isDouble(); }
    bool isString() const { return type() == Type::String; }
    bool isBytes() const { return type() == Type::Bytes; }
    bool isInt32Array() const { return type() == Type::Int32Array; }
    bool isInt64Array() const { return type() == Type::Int64Array; }
    bool isFloat32Array() const { return type() == Type::Float32Array; }
    bool isFloat64Array() const { return type() == Type::Float64Array; }
    bool isList() const { return type() == Type::List; }
    bool isMap() const { return type() == Type::Map; }

    // Typed reads. Each answers the fallback (or an empty container) when the kind differs;
    // toDouble also accepts an int, nothing else converts between kinds.
    bool toBool(bool fallback = false) const;
    qint64 toInt(qint64 fallback = 0) const;
    double toDouble(double fallback = 0.0) const;
    QString toString(const QString& fallback = {}) const;
    std::string toStdString() const; // UTF-8; empty unless a string
    QByteArray toBytes() const;
    const std::vector<std::int32_t>& toInt32Array() const;
    const std::vector<std::int64_t>& toInt64Array() const;
    const std::vector<float>& toFloat32Array() const;
    const std::vector<double>& toFloat64Array() const;
    const ChannelList& toList() const;
    const ChannelMap& toMap() const;
    QStringList toStringList() const; // the string elements of a list

    // Element count of a list, map, bytes or typed array; 0 otherwise.
    qsizetype size() const;

    // Map lookup by string key: a null value when absent or when this is not a map.
    const ChannelValue& operator[](QStringView key) const;
    const ChannelValue& operator[](const char* key) const { return (*this)[QString::fromUtf8(key)]; }
    const ChannelValue& operator[](const QString& key) const { return (*this)[QStringView(key)]; }
    bool contains(QStringView key) const;
    bool contains(const char* key) const { return contains(QString::fromUtf8(key)); }
    // List element: a null value when out of range or when this is not a list.
    const ChannelValue& at(qsizetype index) const;

    // Building in place: insert turns a null value into an empty map first, append turns a
    // null value into an empty list first. On any other kind they do nothing and answer false.
    bool insert(ChannelValue key, ChannelValue value);
    bool append(ChannelValue value);

    bool operator==(const ChannelValue& other) const;
    bool operator!=(const ChannelValue& other) const { return !(*this == other); }
    std::size_t hash() const;

    // The QML boundary. toVariant: null -> QVariant::fromValue(nullptr), int -> qlonglong,
    // bytes -> QByteArray, typed arrays and lists -> QVariantList, maps -> QVariantMap (keys
    // as text; QML objects have no key order). fromVariant accepts the usual QVariant kinds,
    // QJSValue, QVariantMap/QVariantHash (as maps), QVariantList/QStringList (as lists).
    QVariant toVariant() const;
    static ChannelValue fromVariant(const QVariant& variant);

    // A compact one-line rendering for logs and test failures.
    QString toDebugString() const;

private:
    using Data = std::variant<std::monostate, bool, qint64, double, QString, QByteArray,
                              std::shared_ptr<const std::vector<std::int32_t>>,
                              std::shared_ptr<const std::vector<std::int64_t>>,
                              std::shared_ptr<const std::vector<float>>,
                              std::shared_ptr<const std::vector<double>>,
                              std::shared_ptr<ChannelList>, std::shared_ptr<ChannelMap>>;
    ChannelList& mutableList();
    ChannelMap& mutableMap();

    Data m_data;
};

// Insertion-ordered map. Inserting an existing key replaces its value in place (the key keeps
// its first position). Large maps keep a hash index, so decoding one stays linear.
class ChannelMap {
public:
    using Entry = std::pair<ChannelValue, ChannelValue>;

    ChannelMap() = default;
    ChannelMap(std::initializer_list<Entry> entries);

    void insert(ChannelValue key, ChannelValue value);
    bool remove(const ChannelValue& key);
    const ChannelValue* find(const ChannelValue& key) const;
    const ChannelValue* find(QStringView key) const;
    bool contains(const ChannelValue& key) const { return find(key) != nullptr; }
    bool contains(QStringView key) const { return find(key) != nullptr; }
    ChannelValue value(QStringView key, const ChannelValue& fallback = {}) const;
    ChannelValue value(const ChannelValue& key, const ChannelValue& fallback = {}) const;

    qsizetype size() const { return static_cast<qsizetype>(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    const std::vector<Entry>& entries() const { return m_entries; }
    std::vector<Entry>::const_iterator begin() const { return m_entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return m_entries.end(); }
    QStringList stringKeys() const; // the keys that are strings, in order
    void reserve(std::size_t count);

    // Order matters: two maps with the same entries in another order differ.
    bool operator==(const ChannelMap& other) const { return m_entries == other.m_entries; }
    bool operator!=(const ChannelMap& other) const { return !(*this == other); }

private:
    qsizetype indexOf(const ChannelValue& key, std::size_t keyHash) const;
    qsizetype indexOf(QStringView key) const;
    void rebuildIndex();

    static constexpr std::size_t kIndexThreshold = 16;
    std::vector<Entry> m_entries;
    std::unordered_multimap<std::size_t, std::size_t> m_index; // key hash -> entry index
    bool m_indexed = false;
};

QDebug operator<<(QDebug debug, const ChannelValue& value);
// GoogleTest prints values through this.
void PrintTo(const ChannelValue& value, std::ostream* os);

} // namespace orvane

Q_DECLARE_METATYPE(orvane::ChannelValue)
