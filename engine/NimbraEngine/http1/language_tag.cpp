#include "http1/language_tag.h"

#include "http1/language_code.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <tuple>

namespace nimbra {

namespace {
const std::map<std::string, std::string>& chineseScriptByRegion()
{
    static const std::map<std::string, std::string> table{
        {"cn", "hans"}, {"sg", "hans"}, {"tw", "hant"}, {"hk", "hant"}, {"mo", "hant"}};
    return table;
}

const std::map<std::string, std::string>& aliasTable()
{
    static const std::map<std::string, std::string> table = [] {
        std::map<std::string, std::string> aliases;
        for (const auto& group : languageEquivalenceGroups()) {
            std::vector<std::string> sorted = group;
            std::sort(sorted.begin(), sorted.end());
            std::optional<std::string> code;
            for (const auto& member : sorted) {
                if ((code = normalizedAlpha3LanguageCode(member)))
                    break;
            }
            if (!code)
                continue;
            for (const auto& member : group)
                aliases[member] = *code;
        }
        return aliases;
    }();
    return table;
}

bool isAsciiLetters(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

bool isAsciiDigits(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct Terms {
    int script;
    int region;
};

// The two distance terms, or none when the scripts conflict under strictScript.
std::optional<Terms> distanceTerms(const LanguageTag& a, const LanguageTag& b, bool strictScript)
{
    int script = 0;
    if (a.script && b.script) {
        if (*a.script != *b.script) {
            if (strictScript)
                return std::nullopt;
            script = 6;
        }
    } else if (a.script || b.script) {
        script = 3;
    }
    int region = 0;
    if (a.region && b.region)
        region = *a.region == *b.region ? 0 : 2;
    else if (a.region || b.region)
        region = 1;
    return Terms{script, region};
}
} // namespace

const std::vector<std::vector<std::string>>& languageEquivalenceGroups()
{
    static const std::vector<std::vector<std::string>> groups{
        {"de", "deu", "ger", "german"}, {"en", "eng", "english"}, {"fr", "fra", "fre", "french"},
        {"es", "spa", "spanish"}, {"it", "ita", "italian"}, {"ja", "jpn", "japanese"}, {"ko", "kor", "korean"},
        {"zh", "zho", "chi", "chinese"}, {"pt", "por", "portuguese"}, {"ru", "rus", "russian"},
        {"nl", "nld", "dut", "dutch"}, {"sv", "swe", "swedish"}, {"da", "dan", "danish"},
        {"no", "nor", "norwegian"}, {"nb", "nob"}, {"nn", "nno"}, {"fi", "fin", "finnish"},
        {"pl", "pol", "polish"}, {"cs", "ces", "cze", "czech"}, {"hu", "hun", "hungarian"},
        {"tr", "tur", "turkish"}, {"el", "ell", "gre", "greek"}, {"ar", "ara", "arabic"},
        {"he", "heb", "hebrew"}, {"hi", "hin", "hindi"}, {"id", "ind", "indonesian"}, {"th", "tha", "thai"},
        {"vi", "vie", "vietnamese"}, {"uk", "ukr", "ukrainian"}, {"ro", "ron", "rum", "romanian"},
        {"sk", "slk", "slo", "slovak"}, {"hr", "hrv", "croatian"}, {"bg", "bul", "bulgarian"},
        {"sr", "srp", "serbian"}, {"pt-br", "por"}, {"pt-pt", "por"},
    };
    return groups;
}

std::optional<std::string> LanguageTag::canonicalLanguage(const std::string& subtag)
{
    if (auto code = normalizedAlpha3LanguageCode(subtag))
        return code;
    const auto& aliases = aliasTable();
    auto it = aliases.find(subtag);
    if (it != aliases.end())
        return it->second;
    return std::nullopt;
}

std::optional<LanguageTag> LanguageTag::parse(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    const std::string lowered = trimmedLowercaseLanguageText(*text);
    if (lowered.empty())
        return std::nullopt;
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : lowered) {
        if (c == '-' || c == '_') {
            if (!piece.empty())
                pieces.push_back(std::move(piece));
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty())
        pieces.push_back(std::move(piece));
    if (pieces.empty())
        return std::nullopt;
    auto canonical = canonicalLanguage(pieces.front());
    if (!canonical)
        return std::nullopt;
    LanguageTag tag{*canonical, std::nullopt, std::nullopt};
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        const std::string& p = pieces[i];
        if (!tag.script && p.size() == 4 && isAsciiLetters(p)) {
            tag.script = p;
            continue;
        }
        if (!tag.region && ((p.size() == 2 && isAsciiLetters(p)) || (p.size() == 3 && isAsciiDigits(p))))
            tag.region = p;
    }
    if (!tag.script && tag.canonical == "zho" && tag.region) {
        const auto& table = chineseScriptByRegion();
        auto it = table.find(*tag.region);
        if (it != table.end())
            tag.script = it->second;
    }
    return tag;
}

std::optional<int> LanguageTag::matchDistance(const std::optional<std::string>& a, const std::optional<std::string>& b,
                                              bool strictScript)
{
    const auto ta = parse(a);
    const auto tb = parse(b);
    if (!ta || !tb || ta->canonical != tb->canonical)
        return std::nullopt;
    const auto terms = distanceTerms(*ta, *tb, strictScript);
    if (!terms)
        return std::nullopt;
    return terms->script + terms->region;
}

std::optional<std::size_t> LanguageTag::bestMatch(const std::vector<std::optional<std::string>>& candidates,
                                                  const std::vector<std::optional<std::string>>& preferences,
                                                  bool strictScript, const std::function<int(std::size_t)>& tieBreak)
{
    std::vector<std::optional<LanguageTag>> parsed;
    parsed.reserve(candidates.size());
    for (const auto& candidate : candidates)
        parsed.push_back(parse(candidate));
    for (const auto& preference : preferences) {
        const auto wanted = parse(preference);
        if (!wanted)
            continue;
        std::optional<std::tuple<int, int, std::size_t>> best;
        for (std::size_t k = 0; k < parsed.size(); ++k) {
            if (!parsed[k] || parsed[k]->canonical != wanted->canonical)
                continue;
            const auto terms = distanceTerms(*parsed[k], *wanted, strictScript);
            if (!terms)
                continue;
            const auto key = std::make_tuple(terms->script + terms->region, tieBreak ? tieBreak(k) : 0, k);
            if (!best || key < *best)
                best = key;
        }
        if (best)
            return std::get<2>(*best);
    }
    return std::nullopt;
}

} // namespace nimbra
