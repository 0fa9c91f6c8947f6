#include "app/util/secondary_subtitle_track_selection.h"

#include "orvane_net/language_matching.h"
#include <nlohmann/json.hpp>

namespace orvane {

Json subtitleStreamIdentity(const Json& stream)
{
    const Json* source = jsonObject(stream, "OriginalSubtitleStream");
    const Json& from = source ? *source : stream;
    Json identity = Json::object();
    for (const char* key : {"Language", "Title", "DisplayTitle", "Codec", "IsExternal", "IsForced", "IsHearingImpaired"}) {
        if (from.is_object() && from.contains(key) && !from[key].is_null())
            identity[key] = from[key];
    }
    return identity;
}

QString subtitleStreamSignature(const Json& identity)
{
    return QString::fromStdString(identity.dump());
}

Json secondarySubtitleTrackSelection(const std::vector<Json>& streams, std::int64_t chosenIndex)
{
    if (chosenIndex >= 0) {
        for (std::size_t i = 0; i < streams.size(); ++i) {
            if (jsonInt(streams[i], "Index") == chosenIndex) {
                Json record = Json::object();
                record["index"] = chosenIndex;
                record["ordinal"] = i;
                record["identity"] = subtitleStreamIdentity(streams[i]);
                return record;
            }
        }
    }
    return Json{{"off", true}};
}

std::optional<std::int64_t> restoreSecondarySubtitleTrack(const std::optional<Json>& record, const std::vector<Json>& streams,
                                                          const std::function<bool(const Json&)>& eligible)
{
    if (!record)
        return std::nullopt;
    if (jsonFlag(*record, "off"))
        return -1;
    const Json* identity = jsonObject(*record, "identity");
    if (!identity || identity->empty())
        return -1;
    const QString signature = subtitleStreamSignature(*identity);
    auto sameStream = [&](const Json& s) { return subtitleStreamSignature(subtitleStreamIdentity(s)) == signature; };
    std::vector<const Json*> candidates;
    for (const auto& s : streams)
        if (eligible(s))
            candidates.push_back(&s);
    const auto wanted = jsonInt(*record, "index");
    if (wanted) {
        for (const Json* s : candidates)
            if (jsonInt(*s, "Index") == wanted && sameStream(*s))
                return wanted;
    }
    const Json* single = nullptr;
    int count = 0;
    for (const Json* s : candidates)
        if (sameStream(*s)) {
            single = s;
            ++count;
        }
    if (count == 1)
        return jsonInt(*single, "Index");
    if (const auto ordinal = jsonInt(*record, "ordinal"); ordinal && *ordinal >= 0 && std::size_t(*ordinal) < streams.size()) {
        const Json& atOrdinal = streams[std::size_t(*ordinal)];
        if (eligible(atOrdinal) && sameStream(atOrdinal))
            return jsonInt(atOrdinal, "Index");
    }
    return -1;
}

std::vector<Json> rankSecondarySubtitleStreams(const std::vector<Json>& streams, const QString& preferredSecondaryLanguage)
{
    const QString norm = normalizeLanguage(preferredSecondaryLanguage);
    if (norm.isEmpty())
        return streams;
    const QString iso = toIso3Language(norm);
    std::vector<Json> matching, rest;
    for (const auto& s : streams)
        (languageMatchesPreferred(jsonText(s, "Language").value_or(QString()), norm, iso) ? matching : rest).push_back(s);
    matching.insert(matching.end(), rest.begin(), rest.end());
    return matching;
}

} // namespace orvane
