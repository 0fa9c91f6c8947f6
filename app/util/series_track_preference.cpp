#include "app/util/series_track_preference.h"

#include <nlohmann/json.hpp>

namespace orvane {

SeriesTrackPreference SeriesTrackPreference::fromRawString(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    if (trimmed == QLatin1String("none"))
        return {QStringLiteral("none"), QString(), 0};
    if (trimmed.startsWith(QLatin1Char('{'))) {
        const auto parsed = nlohmann::ordered_json::parse(trimmed.toStdString(), nullptr, false);
        if (!parsed.is_discarded() && parsed.is_object()) {
            SeriesTrackPreference p;
            if (auto it = parsed.find("language"); it != parsed.end() && it->is_string())
                p.language = QString::fromStdString(it->get<std::string>());
            if (auto it = parsed.find("title"); it != parsed.end() && it->is_string())
                p.title = QString::fromStdString(it->get<std::string>());
            if (auto it = parsed.find("relativeIndex"); it != parsed.end() && it->is_number_integer())
                p.relativeIndex = it->get<int>();
            return p;
        }
    }
    return {trimmed, QString(), 0};
}

QString SeriesTrackPreference::toRawString() const
{
    if (!isNotEmpty())
        return QString(QLatin1String(""));
    if (isNone())
        return QStringLiteral("none");
    nlohmann::ordered_json j;
    j["language"] = language.toStdString();
    j["title"] = title.toStdString();
    j["relativeIndex"] = relativeIndex;
    return QString::fromStdString(j.dump());
}

} // namespace orvane
