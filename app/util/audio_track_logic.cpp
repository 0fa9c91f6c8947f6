#include "app/util/audio_track_logic.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

#include "orvane_net/language_matching.h"
#include <nlohmann/json.hpp>

namespace orvane {
namespace {

QString classificationText(const Json& stream)
{
    QStringList parts;
    for (const char* key : {"DisplayTitle", "Title", "Name"})
        if (const auto v = jsonTextForm(stream, key))
            parts << v->toLower();
    return parts.join(QLatin1Char(' '));
}

std::int64_t indexOrZero(const Json& s)
{
    return jsonInt(s, "Index").value_or(0);
}

std::int64_t channelsOrZero(const Json& s)
{
    return jsonInt(s, "Channels").value_or(0);
}

const Json& rankAudioCandidates(const std::vector<const Json*>& candidates, bool preferDefault, bool preferAd)
{
    if (candidates.size() == 1)
        return *candidates.front();
    std::vector<const Json*> sorted = candidates;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const Json* a, const Json* b) {
        if (preferAd) {
            const bool ad = isAudioDescriptionAudioStream(*a), bd = isAudioDescriptionAudioStream(*b);
            if (ad != bd)
                return ad;
        }
        const bool da = jsonFlag(*a, "IsDefault"), db = jsonFlag(*b, "IsDefault");
        if (preferDefault && da != db)
            return da;
        if (channelsOrZero(*a) != channelsOrZero(*b))
            return channelsOrZero(*a) > channelsOrZero(*b);
        if (!preferDefault && da != db)
            return da;
        return indexOrZero(*a) < indexOrZero(*b);
    });
    return *sorted.front();
}

} // namespace

bool isCommentaryAudioStream(const Json& stream)
{
    static const QRegularExpression re(
        QStringLiteral("\\b(commentary|director\\s*commentary|commentaries|directors\\s*commentary)\\b"));
    return jsonFlag(stream, "IsCommentary") || re.match(classificationText(stream)).hasMatch();
}

bool isAudioDescriptionAudioStream(const Json& stream)
{
    static const QRegularExpression re(QStringLiteral(
        "\\b(audio\\s+description|descriptive\\s+audio|visual\\s+description|descriptive|description|ad)\\b"));
    return jsonFlag(stream, "IsAudioDescription") || re.match(classificationText(stream)).hasMatch();
}

std::optional<QString> audioTrackTitle(const Json& stream)
{
    if (const auto t = jsonTextForm(stream, "Title"); t && !t->isEmpty())
        return t;
    return jsonTextForm(stream, "DisplayTitle");
}

bool matchAudioLang(const QString& streamLanguage, const QString& preference)
{
    const QString trimmed = preference.trimmed();
    if (trimmed.isEmpty() || trimmed.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0)
        return false;
    const QString norm = normalizeLanguage(trimmed);
    return languageMatchesPreferred(streamLanguage, norm, toIso3Language(norm));
}

std::optional<std::int64_t> computeEffectiveAudioIndex(
    const std::vector<Json>& streams, std::optional<std::int64_t> currentAudioIndex,
    const QString& fallbackAudioLanguage, bool preferAudioDescription, bool preferDefaultAudioTrack,
    const QString& preferredAudioLanguage, std::optional<std::int64_t> lastExplicitAudioIndex,
    const std::optional<QString>& lastExplicitAudioTitle)
{
    std::vector<const Json*> audio;
    for (const auto& s : streams)
        if (jsonText(s, "Type") == QStringLiteral("Audio"))
            audio.push_back(&s);
    if (audio.empty())
        return std::nullopt;
    if (currentAudioIndex) {
        for (const Json* s : audio)
            if (jsonInt(*s, "Index") == currentAudioIndex)
                return currentAudioIndex;
    }

    std::vector<const Json*> candidates;
    for (const Json* s : audio)
        if (!isCommentaryAudioStream(*s))
            candidates.push_back(s);
    if (candidates.empty())
        candidates = audio;
    if (!preferAudioDescription) {
        std::vector<const Json*> regular;
        for (const Json* s : candidates)
            if (!isAudioDescriptionAudioStream(*s))
                regular.push_back(s);
        if (!regular.empty())
            candidates = regular;
    }
    auto rank = [&](const std::vector<const Json*>& group) {
        return jsonInt(rankAudioCandidates(group, preferDefaultAudioTrack, preferAudioDescription), "Index");
    };
    if (preferDefaultAudioTrack) {
        std::vector<const Json*> defaults;
        for (const Json* s : candidates)
            if (jsonFlag(*s, "IsDefault"))
                defaults.push_back(s);
        if (!defaults.empty())
            return rank(defaults);
    }

    const QString wantedTitle = lastExplicitAudioTitle ? lastExplicitAudioTitle->trimmed().toLower() : QString();
    auto preferRemembered = [&](const std::vector<const Json*>& group) -> std::optional<std::int64_t> {
        if (lastExplicitAudioIndex) {
            for (const Json* s : group)
                if (jsonInt(*s, "Index") == lastExplicitAudioIndex)
                    return lastExplicitAudioIndex;
        }
        if (!wantedTitle.isEmpty()) {
            for (const Json* s : group) {
                const auto title = audioTrackTitle(*s);
                if (title && title->trimmed().toLower() == wantedTitle)
                    return jsonInt(*s, "Index");
            }
        }
        return rank(group);
    };
    auto groupFor = [&](const QString& language) {
        std::vector<const Json*> group;
        for (const Json* s : candidates)
            if (matchAudioLang(jsonText(*s, "Language").value_or(QString()), language))
                group.push_back(s);
        return group;
    };
    for (const QString& language : {preferredAudioLanguage, fallbackAudioLanguage}) {
        const auto group = groupFor(language);
        if (!group.empty())
            return preferRemembered(group);
    }
    const auto english = groupFor(QStringLiteral("eng"));
    if (!english.empty())
        return preferRemembered(english);
    return rank(candidates);
}

} // namespace orvane
