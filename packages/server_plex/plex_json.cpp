#include "server_plex/plex_json.h"

namespace orvane::plexjson {


bool has(const Json& map, const char* key)
{
    return jsonField(map, key) != nullptr;
}

namespace {
[[noreturn]] void wrongKind(const char* key, const char* expected)
{
    throw ResponseTypeError(std::string("Plex attribute \"") + key + "\" is not " + expected);
}
} // namespace

std::optional<std::int64_t> intOf(const Json& map, const char* key)
{
    const Json* v = jsonField(map, key);
    if (!v)
        return std::nullopt;
    if (!v->is_number_integer())
        wrongKind(key, "an integer");
    return v->get<std::int64_t>();
}

std::optional<QString> textOf(const Json& map, const char* key)
{
    const Json* v = jsonField(map, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        wrongKind(key, "a text");
    return QString::fromStdString(v->get<std::string>());
}

std::optional<double> numberOf(const Json& map, const char* key)
{
    const Json* v = jsonField(map, key);
    if (!v)
        return std::nullopt;
    if (!v->is_number())
        wrongKind(key, "a number");
    return v->get<double>();
}

QString textForm(const Json* value)
{
    if (!value)
        return QStringLiteral("null");
    return jsonValueText(*value);
}

QString textForm(const Json& map, const char* key)
{
    return textForm(jsonField(map, key));
}

std::vector<Json> maps(const Json& map, const char* key, bool strict)
{
    std::vector<Json> out;
    const Json* v = jsonField(map, key);
    if (!v)
        return out;
    if (!v->is_array()) {
        if (strict)
            wrongKind(key, "a list");
        return out;
    }
    for (const auto& e : *v)
        if (e.is_object())
            out.push_back(e);
    return out;
}

Json raw(const Json& map, const char* key)
{
    const Json* v = jsonField(map, key);
    return v ? *v : Json();
}

bool numberEquals(const Json& map, const char* key, double value)
{
    const Json* v = jsonField(map, key);
    return v && v->is_number() && v->get<double>() == value;
}

QString utcText(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

QString epochText(std::int64_t seconds)
{
    return utcText(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC));
}

std::string s(const QString& text)
{
    return text.toStdString();
}

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

std::optional<Json> first(const Json* list)
{
    if (!list || !list->is_array() || list->empty() || !list->front().is_object())
        return std::nullopt;
    return list->front();
}

std::optional<Json> first(const Json& map, const char* key)
{
    return first(jsonField(map, key));
}

} // namespace orvane::plexjson
