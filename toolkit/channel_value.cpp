#include "channel_value.h"

#include <QSequentialIterable>
#include <QUrl>
#include <QJSValue>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

#include <bit>
#include <cmath>
#include <ostream>

namespace orvane {

namespace {

const ChannelValue& nullValue()
{
    static const ChannelValue value;
    return value;
}

template <typename T>
const std::vector<T>& emptyArray()
{
    static const std::vector<T> empty;
    return empty;
}

std::size_t combine(std::size_t seed, std::size_t value)
{
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

std::size_t hashDouble(double value)
{
    if (value == 0.0)
        value = 0.0; // -0.0 equals 0.0, so it must hash alike
    if (std::isnan(value))
        return 0x7ff8;
    return std::hash<std::uint64_t>{}(std::bit_cast<std::uint64_t>(value));
}

std::size_t stringHash(QStringView text)
{
    return combine(static_cast<std::size_t>(ChannelValue::Type::String), qHash(text));
}

// Doubles compare by value, except that NaN equals NaN so that values (and map keys)
// compare equal to their own copies.
bool sameDouble(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

template <typename T>
bool sameArray(const std::vector<T>& a, const std::vector<T>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if constexpr (std::is_floating_point_v<T>) {
            if (!sameDouble(a[i], b[i]))
                return false;
        } else if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

template <typename T>
std::shared_ptr<const std::vector<T>> share(std::vector<T> values)
{
    return std::make_shared<const std::vector<T>>(std::move(values));
}

} // namespace

ChannelValue::ChannelValue(const char* utf8) : m_data(QString::fromUtf8(utf8)) {}
ChannelValue::ChannelValue(const QString& text) : m_data(text) {}
ChannelValue::ChannelValue(QStringView text) : m_data(text.toString()) {}
ChannelValue::ChannelValue(QLatin1String text) : m_data(QString(text)) {}
ChannelValue::ChannelValue(const std::string& utf8) : m_data(QString::fromStdString(utf8)) {}
ChannelValue::ChannelValue(std::string_view utf8)
    : m_data(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())))
{
}
ChannelValue::ChannelValue(const QByteArray& bytes) : m_data(bytes) {}
ChannelValue::ChannelValue(std::vector<std::uint8_t> bytes)
    : m_data(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())))
{
}
ChannelValue::ChannelValue(std::vector<std::int32_t> values) : m_data(share(std::move(values))) {}
ChannelValue::ChannelValue(std::vector<std::int64_t> values) : m_data(share(std::move(values))) {}
ChannelValue::ChannelValue(std::vector<float> values) : m_data(share(std::move(values))) {}
ChannelValue::ChannelValue(std::vector<double> values) : m_data(share(std::move(values))) {}
ChannelValue::ChannelValue(ChannelList list) : m_data(std::make_shared<ChannelList>(std::move(list))) {}
ChannelValue::ChannelValue(ChannelMap map) : m_data(std::make_shared<ChannelMap>(std::move(map))) {}
ChannelValue::ChannelValue(const QStringList& strings)
{
    ChannelList list;
    list.reserve(static_cast<std::size_t>(strings.size()));
    for (const QString& s : strings)
        list.emplace_back(s);
    m_data = std::make_shared<ChannelList>(std::move(list));
}

const char* ChannelValue::typeName(Type type)
{
    switch (type) {
    case Type::Null: return "null";
    case Type::Bool: return "bool";
    case Type::Int: return "int";
    case Type::Double: return "double";
    case Type::String: return "string";
    case Type::Bytes: return "bytes";
    case Type::Int32Array: return "int32[]";
    case Type::Int64Array: return "int64[]";
    case Type::Float32Array: return "float32[]";
    case Type::Float64Array: return "float64[]";
    case Type::List: return "list";
    case Type::Map: return "map";
    }
    return "?";
}

bool ChannelValue::toBool(bool fallback) const
{
    const bool* v = std::get_if<bool>(&m_data);
    return v ? *v : fallback;
}

qint64 ChannelValue::toInt(qint64 fallback) const
{
    const qint64* v = std::get_if<qint64>(&m_data);
    return v ? *v : fallback;
}

double ChannelValue::toDouble(double fallback) const
{
    if (const double* d = std::get_if<double>(&m_data))
        return *d;
    if (const qint64* i = std::get_if<qint64>(&m_data))
        return static_cast<double>(*i);
    return fallback;
}

QString ChannelValue::toString(const QString& fallback) const
{
    const QString* v = std::get_if<QString>(&m_data);
    return v ? *v : fallback;
}

std::string ChannelValue::toStdString() const
{
    const QString* v = std::get_if<QString>(&m_data);
    return v ? v->toStdString() : std::string();
}

QByteArray ChannelValue::toBytes() const
{
    const QByteArray* v = std::get_if<QByteArray>(&m_data);
    return v ? *v : QByteArray();
}

const std::vector<std::int32_t>& ChannelValue::toInt32Array() const
{
    auto* v = std::get_if<std::shared_ptr<const std::vector<std::int32_t>>>(&m_data);
    return v ? **v : emptyArray<std::int32_t>();
}

const std::vector<std::int64_t>& ChannelValue::toInt64Array() const
{
    auto* v = std::get_if<std::shared_ptr<const std::vector<std::int64_t>>>(&m_data);
    return v ? **v : emptyArray<std::int64_t>();
}

const std::vector<float>& ChannelValue::toFloat32Array() const
{
    auto* v = std::get_if<std::shared_ptr<const std::vector<float>>>(&m_data);
    return v ? **v : emptyArray<float>();
}

const std::vector<double>& ChannelValue::toFloat64Array() const
{
    auto* v = std::get_if<std::shared_ptr<const std::vector<double>>>(&m_data);
    return v ? **v : emptyArray<double>();
}

const ChannelList& ChannelValue::toList() const
{
    static const ChannelList empty;
    auto* v = std::get_if<std::shared_ptr<ChannelList>>(&m_data);
    return v ? **v : empty;
}

const ChannelMap& ChannelValue::toMap() const
{
    static const ChannelMap empty;
    auto* v = std::get_if<std::shared_ptr<ChannelMap>>(&m_data);
    return v ? **v : empty;
}

QStringList ChannelValue::toStringList() const
{
    QStringList out;
    for (const ChannelValue& v : toList()) {
        if (v.isString())
            out << v.toString();
    }
    return out;
}

qsizetype ChannelValue::size() const
{
    switch (type()) {
    case Type::Bytes: return std::get<QByteArray>(m_data).size();
    case Type::Int32Array: return static_cast<qsizetype>(toInt32Array().size());
    case Type::Int64Array: return static_cast<qsizetype>(toInt64Array().size());
    case Type::Float32Array: return static_cast<qsizetype>(toFloat32Array().size());
    case Type::Float64Array: return static_cast<qsizetype>(toFloat64Array().size());
    case Type::List: return static_cast<qsizetype>(toList().size());
    case Type::Map: return toMap().size();
    default: return 0;
    }
}

const ChannelValue& ChannelValue::operator[](QStringView key) const
{
    if (!isMap())
        return nullValue();
    const ChannelValue* v = toMap().find(key);
    return v ? *v : nullValue();
}

bool ChannelValue::contains(QStringView key) const
{
    return isMap() && toMap().contains(key);
}

const ChannelValue& ChannelValue::at(qsizetype index) const
{
    const ChannelList& list = toList();
    if (index < 0 || index >= static_cast<qsizetype>(list.size()))
        return nullValue();
    return list[static_cast<std::size_t>(index)];
}

ChannelList& ChannelValue::mutableList()
{
    auto& ptr = std::get<std::shared_ptr<ChannelList>>(m_data);
    if (ptr.use_count() > 1)
        ptr = std::make_shared<ChannelList>(*ptr); // copy on write
    return *ptr;
}

ChannelMap& ChannelValue::mutableMap()
{
    auto& ptr = std::get<std::shared_ptr<ChannelMap>>(m_data);
    if (ptr.use_count() > 1)
        ptr = std::make_shared<ChannelMap>(*ptr);
    return *ptr;
}

bool ChannelValue::insert(ChannelValue key, ChannelValue value)
{
    if (isNull())
        m_data = std::make_shared<ChannelMap>();
    if (!isMap())
        return false;
    mutableMap().insert(std::move(key), std::move(value));
    return true;
}

bool ChannelValue::append(ChannelValue value)
{
    if (isNull())
        m_data = std::make_shared<ChannelList>();
    if (!isList())
        return false;
    mutableList().push_back(std::move(value));
    return true;
}

bool ChannelValue::operator==(const ChannelValue& other) const
{
    if (type() != other.type())
        return false;
    switch (type()) {
    case Type::Null: return true;
    case Type::Bool: return toBool() == other.toBool();
    case Type::Int: return toInt() == other.toInt();
    case Type::Double: return sameDouble(std::get<double>(m_data), std::get<double>(other.m_data));
    case Type::String: return std::get<QString>(m_data) == std::get<QString>(other.m_data);
    case Type::Bytes: return std::get<QByteArray>(m_data) == std::get<QByteArray>(other.m_data);
    case Type::Int32Array: return toInt32Array() == other.toInt32Array();
    case Type::Int64Array: return toInt64Array() == other.toInt64Array();
    case Type::Float32Array: return sameArray(toFloat32Array(), other.toFloat32Array());
    case Type::Float64Array: return sameArray(toFloat64Array(), other.toFloat64Array());
    case Type::List: return toList() == other.toList();
    case Type::Map: return toMap() == other.toMap();
    }
    return false;
}

std::size_t ChannelValue::hash() const
{
    const auto tag = static_cast<std::size_t>(type());
    switch (type()) {
    case Type::Null: return tag;
    case Type::Bool: return combine(tag, toBool() ? 1 : 0);
    case Type::Int: return combine(tag, std::hash<qint64>{}(toInt()));
    case Type::Double: return combine(tag, hashDouble(std::get<double>(m_data)));
    case Type::String: return stringHash(std::get<QString>(m_data));
    case Type::Bytes: return combine(tag, qHash(std::get<QByteArray>(m_data)));
    case Type::Int32Array: {
        std::size_t h = tag;
        for (auto v : toInt32Array())
            h = combine(h, std::hash<std::int32_t>{}(v));
        return h;
    }
    case Type::Int64Array: {
        std::size_t h = tag;
        for (auto v : toInt64Array())
            h = combine(h, std::hash<std::int64_t>{}(v));
        return h;
    }
    case Type::Float32Array: {
        std::size_t h = tag;
        for (auto v : toFloat32Array())
            h = combine(h, hashDouble(v));
        return h;
    }
    case Type::Float64Array: {
        std::size_t h = tag;
        for (auto v : toFloat64Array())
            h = combine(h, hashDouble(v));
        return h;
    }
    case Type::List: {
        std::size_t h = tag;
        for (const auto& v : toList())
            h = combine(h, v.hash());
        return h;
    }
    case Type::Map: {
        std::size_t h = tag;
        for (const auto& [k, v] : toMap())
            h = combine(combine(h, k.hash()), v.hash());
        return h;
    }
    }
    return tag;
}

QVariant ChannelValue::toVariant() const
{
    switch (type()) {
    case Type::Null: return QVariant::fromValue(nullptr);
    case Type::Bool: return QVariant(toBool());
    case Type::Int: return QVariant(static_cast<qlonglong>(toInt()));
    case Type::Double: return QVariant(std::get<double>(m_data));
    case Type::String: return QVariant(std::get<QString>(m_data));
    case Type::Bytes: return QVariant(std::get<QByteArray>(m_data));
    case Type::Int32Array: {
        QVariantList out;
        for (auto v : toInt32Array())
            out << QVariant(static_cast<int>(v));
        return out;
    }
    case Type::Int64Array: {
        QVariantList out;
        for (auto v : toInt64Array())
            out << QVariant(static_cast<qlonglong>(v));
        return out;
    }
    case Type::Float32Array: {
        QVariantList out;
        for (auto v : toFloat32Array())
            out << QVariant(static_cast<double>(v));
        return out;
    }
    case Type::Float64Array: {
        QVariantList out;
        for (auto v : toFloat64Array())
            out << QVariant(v);
        return out;
    }
    case Type::List: {
        QVariantList out;
        for (const auto& v : toList())
            out << v.toVariant();
        return out;
    }
    case Type::Map: {
        QVariantMap out;
        for (const auto& [k, v] : toMap()) {
            const QString key = k.isString() ? k.toString()
                                : k.isInt()  ? QString::number(k.toInt())
                                             : k.toDebugString();
            out.insert(key, v.toVariant());
        }
        return out;
    }
    }
    return {};
}

ChannelValue ChannelValue::fromVariant(const QVariant& variant)
{
    if (!variant.isValid() || variant.isNull())
        return {};
    const int id = variant.metaType().id();
    switch (id) {
    case QMetaType::Nullptr: return {};
    case QMetaType::Bool: return variant.toBool();
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return static_cast<qint64>(variant.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return variant.toDouble();
    case QMetaType::QString: return variant.toString();
    case QMetaType::QChar: return QString(variant.toChar());
    case QMetaType::QByteArray: return variant.toByteArray();
    case QMetaType::QUrl: return variant.toUrl().toString();
    case QMetaType::QStringList: return variant.toStringList();
    case QMetaType::QVariantList: {
        ChannelList list;
        const QVariantList in = variant.toList();
        list.reserve(static_cast<std::size_t>(in.size()));
        for (const QVariant& v : in)
            list.push_back(fromVariant(v));
        return list;
    }
    case QMetaType::QVariantMap: {
        ChannelMap map;
        const QVariantMap in = variant.toMap();
        for (auto it = in.begin(); it != in.end(); ++it)
            map.insert(it.key(), fromVariant(it.value()));
        return map;
    }
    case QMetaType::QVariantHash: {
        ChannelMap map;
        const QVariantHash in = variant.toHash();
        for (auto it = in.begin(); it != in.end(); ++it)
            map.insert(it.key(), fromVariant(it.value()));
        return map;
    }
    default: break;
    }
    if (variant.metaType() == QMetaType::fromType<ChannelValue>())
        return variant.value<ChannelValue>();
    if (variant.metaType() == QMetaType::fromType<QJSValue>()) {
        const QJSValue js = variant.value<QJSValue>();
        if (js.isNull() || js.isUndefined())
            return {};
        return fromVariant(js.toVariant());
    }
    if (variant.canConvert<QSequentialIterable>()) {
        // Sequential containers such as QList<int>.
        ChannelList list;
        const QSequentialIterable iterable = variant.value<QSequentialIterable>();
        for (const QVariant& v : iterable)
            list.push_back(fromVariant(v));
        return list;
    }
    if (variant.canConvert<QString>())
        return variant.toString();
    return {};
}

QString ChannelValue::toDebugString() const
{
    auto arrayText = [](const auto& values) {
        QStringList parts;
        for (auto v : values)
            parts << QString::number(v);
        return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
    };
    switch (type()) {
    case Type::Null: return QStringLiteral("null");
    case Type::Bool: return toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Type::Int: return QString::number(toInt());
    case Type::Double: {
        const double d = std::get<double>(m_data);
        QString text = QString::number(d, 'g', 17);
        if (std::isfinite(d) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
            text += QStringLiteral(".0");
        return text;
    }
    case Type::String: {
        QString escaped = std::get<QString>(m_data);
        escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        return QLatin1Char('"') + escaped + QLatin1Char('"');
    }
    case Type::Bytes: {
        const QByteArray& b = std::get<QByteArray>(m_data);
        QString text = QStringLiteral("bytes(%1)").arg(b.size());
        if (b.size() <= 32)
            text += QLatin1Char(':') + QString::fromLatin1(b.toHex());
        return text;
    }
    case Type::Int32Array: return QStringLiteral("int32") + arrayText(toInt32Array());
    case Type::Int64Array: return QStringLiteral("int64") + arrayText(toInt64Array());
    case Type::Float32Array: return QStringLiteral("float32") + arrayText(toFloat32Array());
    case Type::Float64Array: return QStringLiteral("float64") + arrayText(toFloat64Array());
    case Type::List: {
        QStringList parts;
        for (const auto& v : toList())
            parts << v.toDebugString();
        return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
    }
    case Type::Map: {
        QStringList parts;
        for (const auto& [k, v] : toMap())
            parts << k.toDebugString() + QStringLiteral(": ") + v.toDebugString();
        return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
    }
    }
    return {};
}

// ---- ChannelMap ------------------------------------------------------------------------

ChannelMap::ChannelMap(std::initializer_list<Entry> entries)
{
    m_entries.reserve(entries.size());
    for (const Entry& e : entries)
        insert(e.first, e.second);
}

void ChannelMap::reserve(std::size_t count)
{
    m_entries.reserve(count);
}

// Small maps (the usual case) are searched linearly; the hash index exists only once a map
// grows past kIndexThreshold entries, so that decoding a huge map stays linear.
qsizetype ChannelMap::indexOf(const ChannelValue& key, std::size_t keyHash) const
{
    if (!m_indexed) {
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].first == key)
                return static_cast<qsizetype>(i);
        }
        return -1;
    }
    auto [first, last] = m_index.equal_range(keyHash);
    for (auto it = first; it != last; ++it) {
        if (m_entries[it->second].first == key)
            return static_cast<qsizetype>(it->second);
    }
    return -1;
}

qsizetype ChannelMap::indexOf(QStringView key) const
{
    auto matches = [&](const ChannelValue& k) { return k.isString() && QStringView(k.toString()) == key; };
    if (!m_indexed) {
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            if (matches(m_entries[i].first))
                return static_cast<qsizetype>(i);
        }
        return -1;
    }
    auto [first, last] = m_index.equal_range(stringHash(key));
    for (auto it = first; it != last; ++it) {
        if (matches(m_entries[it->second].first))
            return static_cast<qsizetype>(it->second);
    }
    return -1;
}

void ChannelMap::insert(ChannelValue key, ChannelValue value)
{
    const std::size_t h = m_indexed ? key.hash() : 0;
    const qsizetype existing = indexOf(key, h);
    if (existing >= 0) {
        m_entries[static_cast<std::size_t>(existing)].second = std::move(value);
        return;
    }
    if (m_indexed)
        m_index.emplace(h, m_entries.size());
    m_entries.emplace_back(std::move(key), std::move(value));
    if (!m_indexed && m_entries.size() > kIndexThreshold)
        rebuildIndex();
}

bool ChannelMap::remove(const ChannelValue& key)
{
    const qsizetype i = indexOf(key, m_indexed ? key.hash() : 0);
    if (i < 0)
        return false;
    m_entries.erase(m_entries.begin() + i);
    rebuildIndex();
    return true;
}

void ChannelMap::rebuildIndex()
{
    m_index.clear();
    m_indexed = m_entries.size() > kIndexThreshold;
    if (!m_indexed)
        return;
    m_index.reserve(m_entries.size());
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        m_index.emplace(m_entries[i].first.hash(), i);
}

const ChannelValue* ChannelMap::find(const ChannelValue& key) const
{
    const qsizetype i = indexOf(key, m_indexed ? key.hash() : 0);
    return i < 0 ? nullptr : &m_entries[static_cast<std::size_t>(i)].second;
}

const ChannelValue* ChannelMap::find(QStringView key) const
{
    const qsizetype i = indexOf(key);
    return i < 0 ? nullptr : &m_entries[static_cast<std::size_t>(i)].second;
}

ChannelValue ChannelMap::value(QStringView key, const ChannelValue& fallback) const
{
    const ChannelValue* v = find(key);
    return v ? *v : fallback;
}

ChannelValue ChannelMap::value(const ChannelValue& key, const ChannelValue& fallback) const
{
    const ChannelValue* v = find(key);
    return v ? *v : fallback;
}

QStringList ChannelMap::stringKeys() const
{
    QStringList keys;
    for (const auto& [k, v] : m_entries) {
        if (k.isString())
            keys << k.toString();
    }
    return keys;
}

QDebug operator<<(QDebug debug, const ChannelValue& value)
{
    QDebugStateSaver saver(debug);
    debug.noquote() << value.toDebugString();
    return debug;
}

void PrintTo(const ChannelValue& value, std::ostream* os)
{
    *os << value.toDebugString().toStdString();
}

} // namespace orvane
