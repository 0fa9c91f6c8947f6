#pragma once
// Runs a fuzz entry point over a seed corpus and a few thousand deterministic random
// mutations of it, so a plain (non-libFuzzer) test build still throws garbage at a parser.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace nimbra::fuzz {

inline std::vector<std::string> loadCorpus(const std::filesystem::path& folder)
{
    std::vector<std::string> corpus;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream file(entry.path(), std::ios::binary);
        corpus.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return corpus;
}

// Answers how many inputs ran.
inline std::size_t replayWithMutations(const std::vector<std::string>& corpus, const std::vector<std::string>& tokens,
                                       const std::function<int(const uint8_t*, std::size_t)>& entry,
                                       std::size_t mutations, uint32_t seed)
{
    std::size_t runs = 0;
    auto run = [&](const std::string& input) {
        entry(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        ++runs;
    };
    for (const auto& seedInput : corpus)
        run(seedInput);
    if (corpus.empty())
        return runs;
    std::mt19937 random(seed);
    auto pick = [&](std::size_t n) { return n == 0 ? std::size_t(0) : std::size_t(random() % n); };
    std::string input = corpus.front();
    for (std::size_t i = 0; i < mutations; ++i) {
        if (i % 64 == 0 || input.size() > 200000)
            input = corpus[pick(corpus.size())];
        const int steps = 1 + static_cast<int>(pick(4));
        for (int step = 0; step < steps; ++step) {
            switch (pick(8)) {
            case 0: // flip a bit
                if (!input.empty())
                    input[pick(input.size())] ^= static_cast<char>(1u << pick(8));
                break;
            case 1: // random byte
                if (!input.empty())
                    input[pick(input.size())] = static_cast<char>(random());
                break;
            case 2: // insert a token
                input.insert(pick(input.size() + 1), tokens[pick(tokens.size())]);
                break;
            case 3: // erase a range
                if (!input.empty()) {
                    const std::size_t at = pick(input.size());
                    input.erase(at, 1 + pick(16));
                }
                break;
            case 4: { // duplicate a range
                if (input.empty())
                    break;
                const std::size_t at = pick(input.size());
                input.insert(pick(input.size() + 1), input.substr(at, 1 + pick(64)));
                break;
            }
            case 5: { // splice another corpus entry
                const std::string& other = corpus[pick(corpus.size())];
                input = input.substr(0, pick(input.size() + 1)) + other.substr(pick(other.size() + 1));
                break;
            }
            case 6: // truncate
                input.resize(pick(input.size() + 1));
                break;
            default: // a run of one byte
                input.insert(pick(input.size() + 1), std::string(1 + pick(300), static_cast<char>(random())));
                break;
            }
        }
        run(input);
    }
    return runs;
}

} // namespace nimbra::fuzz
