#include "orvane_net/json_fields.h"

#include <QVariantList>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace orvane {

const Json* jsonField(const Json& map, const char* key)
{
    if (!map.is_object())
        return nullptr;
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return nullptr;
    return &*it;
}

bool jsonFlag(const Json& map, const char* key)
{
    const Json* v = jsonField(map, key);
    return v && v->is_boolean() && v->get<bool>();
}

std::optional<std::int64_t> jsonInt(const Json& map, const char* key)
{
    const Json* v = jsonField(map, key);
    if (!v || !v->is_number_integer())
        return std::nullopt;
    return v->get<std::int64_t>();
}

std::optional<std::int64_t> readIntRule(const Json& value)
{
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return std::nullopt;
        return static_cast<std::int64_t>(std::trunc(d));
    }
    if (value.is_string()) {
        bool ok = false;
        const qlonglong parsed = QString::fromStdString(value.get<std::string>()).toLongLong(&ok, 10);
        if (ok)
            return parsed;
    }
    return std::nullopt;
}

std::optional<std::int64_t> jsonIntRule(const Json& map, const char* key)
{
    const Json* v = jsonField(map, key);
    if (!v)
        return std::nullopt;
    return readIntRule(*v);
}

std::optional<double> jsonNumber(const Json& map, const char* key)
{
    const Json* v = jsonField(map, key);
    if (!v || !v->is_number())
        return std::nullopt;
    return v->get<double>();
}

std::optional<QString> jsonText(const Json& map, const char* key)
{
    const Json* v = jsonField(map, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return QString::fromStdString(v->get<std::string>());
}

QString jsonValueText(const Json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return QStringLiteral("null");
    return QString::fromStdString(value.dump());
}

std::optional<QString> jsonTextForm(const Json& map, const char* key)
{
    const Json* v = jsonField(map, key);
    if (!v)
        return std::nullopt;
    return jsonValueText(*v);
}

std::vector<Json> jsonMaps(const Json& map, const char* key)
{
    std::vector<Json> out;
    const Json* v = jsonField(map, key);
    if (!v || !v->is_array())
        return out;
    for (const auto& e : *v)
        if (e.is_object())
            out.push_back(e);
    return out;
}

const Json* jsonObject(const Json& map, const char* key)
{
    const Json* v = jsonField(map, key);
    return v && v->is_object() ? v : nullptr;
}

QVariant jsonToVariant(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return QVariant::fromValue(nullptr);
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
        return static_cast<qlonglong>(value.get<std::int64_t>());
    case Json::value_t::number_unsigned: {
        const auto n = value.get<std::uint64_t>();
        if (n <= static_cast<std::uint64_t>(std::numeric_limits<qlonglong>::max()))
            return static_cast<qlonglong>(n);
        return static_cast<double>(n);
    }
    case Json::value_t::number_float: {
        // Like Qt's reader, a whole number written as a real ("2.0", "1e3") is an integer.
        const double d = value.get<double>();
        if (std::trunc(d) == d && d >= -0x1p63 && d < 0x1p63)
            return static_cast<qlonglong>(d);
        return d;
    }
    case Json::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string&>());
    case Json::value_t::array: {
        QVariantList list;
        list.reserve(static_cast<qsizetype>(value.size()));
        for (const auto& element : value)
            list.append(jsonToVariant(element));
        return list;
    }
    case Json::value_t::object: {
        QVariantMap map;
        for (const auto& [key, element] : value.items())
            map.insert(QString::fromStdString(key), jsonToVariant(element));
        return map;
    }
    case Json::value_t::binary: {
        const auto& bytes = value.get_binary();
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    }
    case Json::value_t::discarded:
        break;
    }
    return {};
}

} // namespace orvane
