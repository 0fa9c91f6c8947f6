// Parses a generated 2,000-item Items answer (Jellyfin item shape, card fields) and wraps it into
// item records, as a row loader does; reports time and heap bytes per item, and the time of
// `python3 json.load` on the same answer in the same run as the outside reference.
#include "app/data/services/row_data_source.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kItems = 2000;

std::string makeAnswer()
{
    orvane::Json items = orvane::Json::array();
    for (int i = 0; i < kItems; ++i) {
        const bool episode = i % 3 == 0;
        const std::string id = "a1b2c3d4e5f6" + std::to_string(100000 + i);
        orvane::Json item = {
            {"Name", episode ? "Episode " + std::to_string(i) : "Film number " + std::to_string(i)},
            {"ServerId", "0123456789abcdef0123456789abcdef"},
            {"Id", id},
            {"DateCreated", "2024-03-0" + std::to_string(1 + i % 9) + "T10:11:12.1234567Z"},
            {"CanDelete", false},
            {"OfficialRating", i % 4 == 0 ? "PG-13" : "TV-14"},
            {"Overview", "A long overview of item " + std::to_string(i) +
                             " that runs over a couple of sentences, as real overviews do. It mentions places, "
                             "people and the premise without spoiling the end."},
            {"CommunityRating", 6.5 + (i % 30) / 10.0},
            {"CriticRating", 40 + i % 60},
            {"RunTimeTicks", 36000000000LL + i},
            {"ProductionYear", 1980 + i % 45},
            {"IsFolder", false},
            {"Type", episode ? "Episode" : "Movie"},
            {"Genres", {"Drama", "Thriller", "Mystery"}},
            {"UserData",
             {{"PlaybackPositionTicks", i * 1000}, {"PlayCount", i % 3}, {"IsFavorite", i % 7 == 0},
              {"Played", i % 2 == 0}, {"Key", id}, {"ItemId", id}}},
            {"PrimaryImageAspectRatio", 0.6666666666666666},
            {"ImageTags", {{"Primary", "f00dfeed" + std::to_string(i)}, {"Logo", "c0ffee" + std::to_string(i)}}},
            {"BackdropImageTags", {"deadbeef" + std::to_string(i)}},
            {"ImageBlurHashes", {{"Primary", {{"f00dfeed" + std::to_string(i), "WJE.@}of00WBj[ay~qof9FayRjof"}}}}},
            {"LocationType", "FileSystem"},
            {"MediaType", "Video"},
        };
        if (episode) {
            item["SeriesName"] = "Series " + std::to_string(i % 40);
            item["SeriesId"] = "5e7135" + std::to_string(i % 40);
            item["SeasonId"] = "5ea5011" + std::to_string(i % 40);
            item["IndexNumber"] = i % 12 + 1;
            item["ParentIndexNumber"] = i % 5 + 1;
            item["SeriesPrimaryImageTag"] = "5e71e5" + std::to_string(i % 40);
            item["ParentBackdropItemId"] = item["SeriesId"];
            item["ParentBackdropImageTags"] = {"bacd0" + std::to_string(i % 40)};
        }
        items.push_back(std::move(item));
    }
    return orvane::Json{{"Items", std::move(items)}, {"TotalRecordCount", kItems}, {"StartIndex", 0}}.dump();
}

const std::string& answer()
{
    static const std::string text = makeAnswer();
    return text;
}

std::vector<orvane::AggregatedItem> parseAndWrap(const std::string& text)
{
    return orvane::RowDataSource::parseItems(orvane::Json::parse(text), QStringLiteral("server-1"));
}

void BM_ParseAndWrapItemsAnswer(benchmark::State& state)
{
    const std::string& text = answer();
    for (auto _ : state) {
        auto items = parseAndWrap(text);
        benchmark::DoNotOptimize(items.data());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseAndWrapItemsAnswer)->Unit(benchmark::kMillisecond);

// The parse alone, to show what the wrapping adds.
void BM_ParseItemsAnswerOnly(benchmark::State& state)
{
    const std::string& text = answer();
    for (auto _ : state) {
        auto json = orvane::Json::parse(text);
        benchmark::DoNotOptimize(json.size());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ParseItemsAnswerOnly)->Unit(benchmark::kMillisecond);

double medianMs(std::vector<double> runs)
{
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

double ourMedianMs(int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        auto items = parseAndWrap(answer());
        benchmark::DoNotOptimize(items.data());
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return medianMs(times);
}

// Heap bytes held by the wrapped records (the parsed maps they share included).
double bytesPerItem()
{
    const auto before = mallinfo2().uordblks;
    auto items = parseAndWrap(answer());
    const auto after = mallinfo2().uordblks;
    benchmark::DoNotOptimize(items.data());
    return static_cast<double>(after - before) / kItems;
}

std::optional<double> pythonMedianMs(const std::filesystem::path& file, int runs)
{
    const std::string script =
        "import json,sys,time\n"
        "p=sys.argv[1]; n=int(sys.argv[2]); t=[]\n"
        "for _ in range(n):\n"
        "    s=time.perf_counter()\n"
        "    with open(p) as f: json.load(f)\n"
        "    t.append((time.perf_counter()-s)*1000)\n"
        "t.sort(); print(t[len(t)//2])\n";
    const std::filesystem::path scriptFile = file.parent_path() / "load.py";
    std::ofstream(scriptFile) << script;
    const std::string command = "python3 '" + scriptFile.string() + "' '" + file.string() + "' " + std::to_string(runs);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    char buffer[128] = {};
    const bool got = std::fgets(buffer, sizeof buffer, pipe) != nullptr;
    if (pclose(pipe) != 0 || !got)
        return std::nullopt;
    return std::strtod(buffer, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    char pattern[] = "/tmp/items-bench-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path file = std::filesystem::path(dir) / "items.json";
    std::ofstream(file, std::ios::binary) << answer();

    constexpr int kRuns = 21;
    const double ours = ourMedianMs(kRuns);
    const auto python = pythonMedianMs(file, kRuns);
    std::printf("\nItems answer: %d items, %.1f KiB\n", kItems, answer().size() / 1024.0);
    std::printf("parse + wrap (ours):      %8.2f ms  (%.2f us per item)\n", ours, ours * 1000 / kItems);
    std::printf("heap held per item:       %8.0f bytes (answer text: %.0f bytes per item)\n", bytesPerItem(),
                static_cast<double>(answer().size()) / kItems);
    if (python)
        std::printf("python3 json.load:        %8.2f ms  -> ours / python = %.2f\n", *python, ours / *python);
    else
        std::printf("python3 json.load:        unavailable\n");
    std::filesystem::remove_all(dir);
    return 0;
}
