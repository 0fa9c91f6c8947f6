#include "app/data/models/item_fields.h"

#include "orvane_net/server_date.h"
#include "server_core/network/http_types.h"

#include <nlohmann/json.hpp>

#include <string>

namespace orvane::itemfields {
namespace {

[[noreturn]] void wrongKind(const char* key, const char* wanted)
{
    throw ResponseTypeError(std::string(key) + " is not " + wanted);
}

} // namespace

std::optional<QString> strictText(const Json& map, const char* key)
{
    const Json* value = jsonField(map, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        wrongKind(key, "a text");
    return QString::fromStdString(value->get_ref<const std::string&>());
}

std::optional<double> strictReal(const Json& map, const char* key)
{
    const Json* value = jsonField(map, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        wrongKind(key, "a number");
    return value->get<double>();
}

bool strictFlag(const Json& map, const char* key)
{
    const Json* value = jsonField(map, key);
    if (!value)
        return false;
    if (!value->is_boolean())
        wrongKind(key, "a flag");
    return value->get<bool>();
}

const Json* strictMap(const Json& map, const char* key)
{
    const Json* value = jsonField(map, key);
    if (!value)
        return nullptr;
    if (!value->is_object())
        wrongKind(key, "a map");
    return value;
}

std::optional<QString> nestedText(const Json& map, const char* outer, const char* inner)
{
    const Json* nested = strictMap(map, outer);
    return nested ? strictText(*nested, inner) : std::nullopt;
}

QString lowerText(const Json& map, const char* key)
{
    return strictText(map, key).value_or(QString()).toLower();
}

std::optional<QDateTime> dateField(const Json& map, const char* key)
{
    const Json* value = jsonField(map, key);
    if (!value || !value->is_string())
        return std::nullopt;
    auto parsed = parseServerDate(*value);
    if (!parsed || !parsed->isValid() || parsed->date().year() <= 1)
        return std::nullopt;
    return parsed;
}

std::optional<std::chrono::microseconds> ticksToDuration(std::optional<std::int64_t> ticks)
{
    if (!ticks)
        return std::nullopt;
    return std::chrono::microseconds(*ticks / 10);
}

std::optional<QString> lenientText(const Json& map, const char* key)
{
    const Json* value = jsonField(map, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get_ref<const std::string&>());
}

std::optional<double> lenientReal(const Json& map, const char* key)
{
    const Json* value = jsonField(map, key);
    if (!value || !value->is_number())
        return std::nullopt;
    return value->get<double>();
}

const Json* lenientMap(const Json& map, const char* key)
{
    const Json* value = jsonField(map, key);
    return value && value->is_object() ? value : nullptr;
}

std::optional<QString> providerIdOf(const std::vector<std::pair<QString, QString>>& ids,
                                    std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        for (const auto& [k, v] : ids)
            if (k == QLatin1String(key))
                return v;
    return std::nullopt;
}

bool isComicContainer(const QString& extension)
{
    return extension == QLatin1String("cbz") || extension == QLatin1String("cbr") ||
           extension == QLatin1String("cb7") || extension == QLatin1String("cbt");
}

QString extensionOf(const QString& text)
{
    const QString lower = text.toLower();
    const qsizetype dot = lower.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == lower.size() - 1)
        return QString();
    return lower.mid(dot + 1);
}

} // namespace orvane::itemfields
