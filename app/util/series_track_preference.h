#pragma once
// A remembered series track choice (audio or subtitles) and its stored text form.
#include <QString>

namespace orvane {

struct SeriesTrackPreference {
    QString language;      // as the stream gave it, or "none" for subtitles switched off
    QString title;         // normalised track title
    int relativeIndex = 0;

    bool isNotEmpty() const { return !language.isEmpty() || !title.isEmpty(); }
    bool isNone() const { return language.toLower() == QLatin1String("none"); }

    // Never fails: "", "none", a JSON object, or a bare language text.
    static SeriesTrackPreference fromRawString(const QString& text);
    QString toRawString() const;

    bool operator==(const SeriesTrackPreference&) const = default;
};

} // namespace orvane
