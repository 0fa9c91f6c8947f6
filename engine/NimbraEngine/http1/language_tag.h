#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nimbra {

// A language text reduced to a comparable form: an ISO 639-2/T code with an optional script
// and region, and the rules that rank candidate tracks against preferred languages.
struct LanguageTag {
    std::string canonical;             // "eng", "deu", "zho"
    std::optional<std::string> script; // "hans", "hant", "latn"
    std::optional<std::string> region; // "us", "tw", "419"

    bool operator==(const LanguageTag&) const = default;

    static std::optional<LanguageTag> parse(const std::optional<std::string>& text);
    static std::optional<std::string> canonicalLanguage(const std::string& subtag);
    // 0 is a perfect match, larger is worse; none when the languages differ (or, with
    // strictScript, when both scripts are set and differ).
    static std::optional<int> matchDistance(const std::optional<std::string>& a, const std::optional<std::string>& b,
                                            bool strictScript);
    // The index of the candidate that best matches the earliest preference that matches any.
    static std::optional<std::size_t> bestMatch(const std::vector<std::optional<std::string>>& candidates,
                                                const std::vector<std::optional<std::string>>& preferences,
                                                bool strictScript,
                                                const std::function<int(std::size_t)>& tieBreak = nullptr);
};

// The engine's groups of equivalent language names and codes.
const std::vector<std::vector<std::string>>& languageEquivalenceGroups();

} // namespace nimbra
