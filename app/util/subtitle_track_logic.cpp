#include "app/util/subtitle_track_logic.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

#include "orvane_net/language_matching.h"
#include <nlohmann/json.hpp>

namespace orvane {
namespace {

QString titleText(const Json& stream)
{
    QStringList parts;
    for (const char* key : {"DisplayTitle", "Title", "Name"})
        if (const auto v = jsonTextForm(stream, key))
            parts << v->toLower();
    return parts.join(QLatin1Char(' '));
}

const QRegularExpression& forcedTitle()
{
    static const QRegularExpression re(QStringLiteral("(?<!non[\\s-])\\bforced\\b"));
    return re;
}

QString lowerTrimmed(const Json& stream, const char* key)
{
    return jsonTextForm(stream, key).value_or(QString()).trimmed().toLower();
}

QString languageOf(const Json& s)
{
    return jsonText(s, "Language").value_or(QString());
}

int formatPriority(const Json& stream, bool pgsDirectPlay, bool assDirectPlay)
{
    const QString codec = lowerTrimmed(stream, "Codec");
    static const QStringList bitmap{"pgs", "pgssub", "hdmv_pgs_subtitle", "dvdsub", "vobsub"};
    if (pgsDirectPlay && bitmap.contains(codec))
        return 2;
    if (assDirectPlay && (codec == QLatin1String("ass") || codec == QLatin1String("ssa")))
        return 1;
    return 0;
}

bool matchesWithIso(const QString& streamLanguage, const QString& language)
{
    const QString norm = normalizeLanguage(language);
    return languageMatchesPreferred(streamLanguage, norm, toIso3Language(norm));
}

QString streamTitle(const Json& s)
{
    for (const char* key : {"Title", "DisplayTitle", "Name"})
        if (const auto v = jsonTextForm(s, key))
            return normalizedTrackTitle(*v);
    return QString(QLatin1String(""));
}

std::optional<std::int64_t> titleMatch(const QString& wanted, const std::vector<const Json*>& records, bool exact)
{
    if (wanted.isEmpty())
        return std::nullopt;
    for (const Json* s : records) {
        const QString title = streamTitle(*s);
        if (title.isEmpty())
            continue;
        if (exact ? title == wanted : (title.contains(wanted) || wanted.contains(title)))
            return jsonInt(*s, "Index");
    }
    return std::nullopt;
}

} // namespace

bool isForcedSubtitleStream(const Json& stream)
{
    return jsonFlag(stream, "IsForced") || forcedTitle().match(titleText(stream)).hasMatch();
}

bool isExternalSubtitleStream(const Json& stream)
{
    return jsonFlag(stream, "IsExternal") || lowerTrimmed(stream, "DeliveryMethod") == QLatin1String("external");
}

bool isTextSubtitleStream(const Json& stream)
{
    static const QStringList text{"subrip", "srt", "vtt", "webvtt", "mov_text", "tx3g", "ass", "ssa", "ttml"};
    return jsonFlag(stream, "IsTextSubtitleStream") || text.contains(lowerTrimmed(stream, "Codec"));
}

bool isSdhSubtitleStream(const Json& stream)
{
    static const QRegularExpression re(QStringLiteral("\\b(sdh|cc|hoh|hearing\\s*impaired|closed\\s*caption)\\b"));
    return jsonFlag(stream, "IsHearingImpaired") || re.match(titleText(stream)).hasMatch();
}

bool isSpecialSubtitleStream(const Json& stream)
{
    static const QRegularExpression re(QStringLiteral("\\b(commentary|commentaries|jump\\s*scare)\\b"));
    return jsonFlag(stream, "IsCommentary") || re.match(titleText(stream)).hasMatch();
}

bool matchSubtitleLang(const QString& streamLanguage, const QString& preference)
{
    const QString norm = normalizeLanguage(preference);
    if (norm.isEmpty() || norm == QLatin1String("none"))
        return false;
    return languageMatchesPreferred(streamLanguage, norm, toIso3Language(norm));
}

std::int64_t computeEffectiveSubtitleIndex(const SubtitleChoiceInput& in)
{
    if (in.selectedSubtitleIndex)
        return *in.selectedSubtitleIndex;
    if (in.activeSubtitleIndex)
        return *in.activeSubtitleIndex;
    if (in.mode == SubtitleMode::none)
        return -1;
    if (in.mode == SubtitleMode::foreign) {
        QString own = in.preferredAudioLanguage.trimmed();
        if (own.isEmpty() || own == QLatin1String("auto"))
            own = in.deviceLanguage.value_or(QLocale::system().name());
        if (toIso3Language(normalizeLanguage(own)) == toIso3Language(normalizeLanguage(in.audioLanguage.value_or(QString()))))
            return -1;
    }

    const auto& streams = in.streams;
    auto available = [&](const QString& language) {
        if (language.isEmpty() || language == QLatin1String("none"))
            return false;
        return std::any_of(streams.begin(), streams.end(),
                           [&](const Json& s) { return matchSubtitleLang(languageOf(s), language); });
    };
    const bool englishAllowed = !available(in.preferredSubtitleLanguage) && !available(in.fallbackSubtitleLanguage);

    QStringList wanted;
    for (const QString& l : {in.preferredSubtitleLanguage, in.fallbackSubtitleLanguage, in.audioLanguage.value_or(QString())}) {
        const QString n = normalizeLanguage(l);
        if (!n.isEmpty() && n != QLatin1String("none"))
            wanted << l;
    }
    auto forcedFits = [&](const Json& s) {
        const QString lang = normalizeLanguage(languageOf(s));
        if (lang.isEmpty() || lang == QLatin1String("und") || wanted.isEmpty())
            return true;
        return std::any_of(wanted.begin(), wanted.end(), [&](const QString& w) { return matchSubtitleLang(languageOf(s), w); });
    };

    struct Candidate {
        bool forced;
        std::size_t originalIndex;
        const Json* stream;
    };
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < streams.size(); ++i) {
        const Json& s = streams[i];
        if (!jsonInt(s, "Index"))
            continue;
        const bool forced = isForcedSubtitleStream(s);
        bool take = false;
        switch (in.mode) {
        case SubtitleMode::forced:
            take = forced && forcedFits(s);
            break;
        case SubtitleMode::flagged:
            take = (forced && forcedFits(s)) || jsonFlag(s, "IsDefault")
                || (englishAllowed && matchSubtitleLang(languageOf(s), QStringLiteral("eng")));
            break;
        default:
            take = true;
            break;
        }
        if (!take)
            continue;
        std::size_t first = i;
        for (std::size_t j = 0; j < i; ++j)
            if (streams[j] == s) {
                first = j;
                break;
            }
        candidates.push_back({forced, first, &s});
    }
    if (candidates.empty())
        return -1;

    const bool preferText = in.preferTextSubtitles;
    const bool preferExternal = in.preferExternalSubtitles;
    const bool preferSdh = in.preferSdhSubtitles;
    std::stable_sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
        const Json& sa = *a.stream;
        const Json& sb = *b.stream;
        auto first = [](bool x, bool y) -> std::optional<bool> {
            if (x != y)
                return x;
            return std::nullopt;
        };
        if (auto r = first(matchSubtitleLang(languageOf(sa), in.preferredSubtitleLanguage),
                           matchSubtitleLang(languageOf(sb), in.preferredSubtitleLanguage)))
            return *r;
        if (auto r = first(matchSubtitleLang(languageOf(sa), in.fallbackSubtitleLanguage),
                           matchSubtitleLang(languageOf(sb), in.fallbackSubtitleLanguage)))
            return *r;
        if (auto r = first(matchSubtitleLang(languageOf(sa), QStringLiteral("eng")),
                           matchSubtitleLang(languageOf(sb), QStringLiteral("eng"))))
            return *r;
        if (auto r = first(!isSpecialSubtitleStream(sa), !isSpecialSubtitleStream(sb)))
            return *r;
        if (preferSdh)
            if (auto r = first(isSdhSubtitleStream(sa), isSdhSubtitleStream(sb)))
                return *r;
        if (preferText || preferExternal)
            if (auto r = first(!a.forced, !b.forced))
                return *r;
        if (preferText)
            if (auto r = first(isTextSubtitleStream(sa), isTextSubtitleStream(sb)))
                return *r;
        const bool ea = isExternalSubtitleStream(sa), eb = isExternalSubtitleStream(sb);
        if (ea != eb)
            return preferExternal ? ea : !ea;
        if (!preferSdh)
            if (auto r = first(!isSdhSubtitleStream(sa), !isSdhSubtitleStream(sb)))
                return *r;
        const int pa = formatPriority(sa, in.pgsDirectPlay, in.assDirectPlay);
        const int pb = formatPriority(sb, in.pgsDirectPlay, in.assDirectPlay);
        if (pa != pb)
            return pa > pb;
        if (a.forced != b.forced)
            return in.mode == SubtitleMode::forced ? a.forced : !a.forced;
        if (auto r = first(jsonFlag(sa, "IsDefault"), jsonFlag(sb, "IsDefault")))
            return *r;
        return a.originalIndex < b.originalIndex;
    });
    return *jsonInt(*candidates.front().stream, "Index");
}

QString normalizedTrackTitle(const QString& title)
{
    static const QRegularExpression prefix(QStringLiteral("^\\d+\\s*-\\s*"));
    QString t = title;
    t.remove(prefix);
    return t.trimmed().toLower();
}

SeriesTrackPreference createSeriesTrackPreferenceFromStream(std::int64_t chosenIndex, const std::vector<Json>& streams)
{
    if (chosenIndex == -1)
        return {QStringLiteral("none"), QString(QLatin1String("")), 0};
    auto chosen = std::find_if(streams.begin(), streams.end(),
                               [&](const Json& s) { return jsonInt(s, "Index") == chosenIndex; });
    if (chosen == streams.end())
        return {};
    SeriesTrackPreference memory;
    memory.language = languageOf(*chosen);
    memory.title = streamTitle(*chosen);
    const bool wantedForced = forcedTitle().match(memory.title).hasMatch();
    int relative = 0;
    for (auto it = streams.begin(); it != chosen; ++it)
        if (isForcedSubtitleStream(*it) == wantedForced && matchesWithIso(languageOf(*it), memory.language))
            ++relative;
    memory.relativeIndex = relative;
    return memory;
}

std::optional<std::int64_t> matchSeriesTrackIndex(const SeriesTrackPreference& memory, const std::vector<Json>& streams)
{
    if (memory.language.isEmpty() && memory.title.isEmpty())
        return std::nullopt;
    if (memory.isNone())
        return -1;
    const QString wanted = normalizedTrackTitle(memory.title);
    std::vector<const Json*> indexed;
    for (const auto& s : streams)
        if (jsonInt(s, "Index"))
            indexed.push_back(&s);
    if (memory.language.isEmpty()) {
        if (auto exact = titleMatch(wanted, indexed, true))
            return exact;
        return titleMatch(wanted, indexed, false);
    }
    std::vector<const Json*> group;
    for (const Json* s : indexed)
        if (matchesWithIso(languageOf(*s), memory.language))
            group.push_back(s);
    if (group.empty())
        return std::nullopt;
    if (auto exact = titleMatch(wanted, group, true))
        return exact;
    const bool wantedForced = forcedTitle().match(wanted).hasMatch();
    std::vector<const Json*> forcedGroup;
    for (const Json* s : group)
        if (isForcedSubtitleStream(*s) == wantedForced)
            forcedGroup.push_back(s);
    if (forcedGroup.empty())
        forcedGroup = group;
    if (memory.relativeIndex >= 0 && std::size_t(memory.relativeIndex) < forcedGroup.size())
        return jsonInt(*forcedGroup[std::size_t(memory.relativeIndex)], "Index");
    if (auto loose = titleMatch(wanted, forcedGroup, false))
        return loose;
    return jsonInt(*forcedGroup.front(), "Index");
}

std::vector<Json> sortedSubtitleStreams(const std::vector<Json>& streams)
{
    std::vector<Json> out;
    for (const auto& s : streams)
        if (!isExternalSubtitleStream(s))
            out.push_back(s);
    for (const auto& s : streams)
        if (isExternalSubtitleStream(s))
            out.push_back(s);
    return out;
}

int computeSubtitleDialogSelectedIndex(const std::vector<Json>& sorted, std::optional<std::int64_t> streamIndex)
{
    if (!streamIndex) {
        for (std::size_t i = 0; i < sorted.size(); ++i)
            if (jsonFlag(sorted[i], "IsDefault"))
                return int(i) + 1;
        return 0;
    }
    if (*streamIndex == -2)
        return 0;
    for (std::size_t i = 0; i < sorted.size(); ++i)
        if (jsonInt(sorted[i], "Index") == streamIndex)
            return int(i) + 1;
    return 0;
}

std::optional<std::int64_t> mapSubtitleResultToStreamIndex(int row, const std::vector<Json>& sorted)
{
    if (row == 0)
        return -1;
    const int position = row - 1;
    if (position < 0 || std::size_t(position) >= sorted.size())
        return std::nullopt;
    return jsonInt(sorted[std::size_t(position)], "Index");
}

} // namespace orvane
