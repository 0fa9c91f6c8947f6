#include "server_core/models/query_filter_values.h"

#include "server_core/network/http_types.h"
#include <nlohmann/json.hpp>

namespace orvane {
namespace {

const Json* listOf(const Json& json, const char* key)
{
    if (!json.contains(key) || json[key].is_null())
        return nullptr;
    if (!json[key].is_array())
        throw ResponseTypeError(std::string("\"") + key + "\" is not a list");
    return &json[key];
}

QStringList textList(const Json& json, const char* key)
{
    QStringList out;
    if (const Json* list = listOf(json, key))
        for (const auto& e : *list) {
            const QString text = e.is_null() ? QString() : jsonValueText(e);
            if (!text.isEmpty())
                out << text;
        }
    return out;
}

std::vector<NamedFilterValue> pairList(const Json& json, const char* key)
{
    std::vector<NamedFilterValue> out;
    if (const Json* list = listOf(json, key))
        for (const auto& e : *list) {
            if (!e.is_object())
                continue;
            const QString value = jsonTextForm(e, "Value").value_or(QString());
            QString name = jsonTextForm(e, "Name").value_or(QString());
            if (name.isEmpty())
                name = value;
            if (!value.isEmpty())
                out.push_back({name, value});
        }
    return out;
}

} // namespace

QueryFilterValues QueryFilterValues::fromLegacyJson(const Json& json)
{
    QueryFilterValues v;
    v.genres = textList(json, "Genres");
    v.officialRatings = textList(json, "OfficialRatings");
    v.tags = textList(json, "Tags");
    if (const Json* years = listOf(json, "Years"))
        for (const auto& e : *years)
            if (e.is_number())
                v.years.push_back(int(e.get<double>()));
    return v;
}

QueryFilterValues QueryFilterValues::fromJson(const Json& json)
{
    QueryFilterValues v;
    if (const Json* genres = listOf(json, "Genres"))
        for (const auto& e : *genres) {
            if (!e.is_object())
                continue;
            const QString name = jsonTextForm(e, "Name").value_or(QString());
            if (!name.isEmpty())
                v.genres << name;
        }
    v.tags = textList(json, "Tags");
    v.audioLanguages = pairList(json, "AudioLanguages");
    v.subtitleLanguages = pairList(json, "SubtitleLanguages");
    return v;
}

QueryFilterValues QueryFilterValues::mergedWith(const QueryFilterValues& o) const
{
    QueryFilterValues r;
    r.genres = genres.isEmpty() ? o.genres : genres;
    r.officialRatings = officialRatings.isEmpty() ? o.officialRatings : officialRatings;
    r.tags = tags.isEmpty() ? o.tags : tags;
    r.years = years.empty() ? o.years : years;
    r.audioLanguages = audioLanguages.empty() ? o.audioLanguages : audioLanguages;
    r.subtitleLanguages = subtitleLanguages.empty() ? o.subtitleLanguages : subtitleLanguages;
    return r;
}

} // namespace orvane
