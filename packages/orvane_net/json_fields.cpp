#include "orvane_net/json_fields.h"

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

} // namespace orvane
