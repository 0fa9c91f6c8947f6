#include "app/util/download_utils.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace orvane;

TEST(DownloadUtils, SizeAndEtaTexts)
{
    const std::pair<std::int64_t, const char*> bytes[] = {{0, "0 B"}, {1023, "1023 B"}, {1536, "1.5 KB"},
                                                          {1048575, "1024.0 KB"}, {5242880, "5.0 MB"},
                                                          {1073741823, "1024.0 MB"}, {1073741824, "1.0 GB"}};
    for (const auto& [n, text] : bytes)
        EXPECT_EQ(formatBytes(n), text) << n;
    const std::pair<std::int64_t, const char*> etas[] = {{59, "59s"}, {60, "1m 00s"}, {307, "5m 07s"}, {3599, "59m 59s"},
                                                         {3600, "1h 00m"}, {7265, "2h 01m"}};
    for (const auto& [s, text] : etas)
        EXPECT_EQ(formatEta(s), text) << s;
}

TEST(DownloadUtils, SizeEstimates)
{
    const Json film = {{"RunTimeTicks", 45LL * 60 * 10'000'000}, {"MediaSources", {{{"Size", 123456}}}}};
    EXPECT_EQ(estimateDownloadSizeBytes(film, DownloadQuality::medium720p), 739746000);
    EXPECT_EQ(estimateDownloadSizeBytes(film, DownloadQuality::original), 123456);
    const Json noRuntime = {{"MediaSources", {{{"Size", 999}}}}};
    EXPECT_EQ(estimateDownloadSizeBytes(noRuntime, DownloadQuality::low480p), 999);
    EXPECT_EQ(estimateDownloadSizeBytes(Json{{"Name", "x"}}, DownloadQuality::low480p), 0);
    const Json sourceRuntime = {{"MediaSources", {{{"RunTimeTicks", 10'000'000}}}}};
    EXPECT_EQ(runtimeForEstimate(sourceRuntime), std::chrono::seconds(1));
}

TEST(DownloadUtils, PreferredSourceAndItemId)
{
    const Json item = {{"Id", "i"},
                       {"MediaSources", {{{"Id", "a"}, {"MediaStreams", {{{"Index", 1}}}}},
                                         {{"Id", "b"}, {"ItemId", "ib"}, {"MediaStreams", {{{"Index", 9}}}}}}}};
    const Json chosen = withPreferredMediaSource(item, QString("b"));
    EXPECT_EQ(chosen["MediaSources"][0]["Id"], "b");
    EXPECT_EQ(chosen["MediaSources"][1]["Id"], "a");
    EXPECT_EQ(chosen["MediaStreams"][0]["Index"], 9);
    EXPECT_FALSE(item.contains("MediaStreams")); // input unchanged
    const Json single = {{"MediaSources", {{{"Id", "a"}}}}};
    EXPECT_EQ(withPreferredMediaSource(single, QString("a")), single);
    EXPECT_EQ(mediaSourceItemId(chosen, "i"), "ib");
    EXPECT_EQ(mediaSourceItemId(single, "i"), "i");

    Json stream = {{"Type", "Audio"}, {"Index", 4}, {"Language", "eng"}};
    Json source = {{"MediaStreams", Json::array({stream})}};
    const Json withAudio = {{"MediaSources", Json::array({source})}};
    EXPECT_EQ(transcodeAudioStreamIndex(withAudio, {}, {}), 4);
}

TEST(DownloadUtils, FreeSpaceAndPaths)
{
    QTemporaryDir dir;
    const auto space = availableDiskSpaceBytes(dir.path());
    ASSERT_TRUE(space);
    EXPECT_GT(*space, 0);
    EXPECT_FALSE(availableDiskSpaceBytes(dir.path() + "/does/not/exist"));

    const auto parts = splitDownloadPath("/data/orvane/downloads/Show/S1/e1.mkv", "/data/orvane/downloads");
    EXPECT_EQ(parts.baseDirectory, "/data/orvane/downloads");
    EXPECT_EQ(parts.directory, "Show/S1");
    EXPECT_EQ(parts.fileName, "e1.mkv");
    EXPECT_EQ(splitDownloadPath("/data/orvane/downloads/f.mkv", "/data/orvane/downloads").directory, "");

    EXPECT_FALSE(userCanDownload(true, true, true));
    EXPECT_TRUE(userCanDownload(false, false, true));
    EXPECT_FALSE(userCanDownload(false, false, std::nullopt));
}

TEST(DownloadUtils, Grouping)
{
    std::vector<DownloadedItemView> items = {
        {"e10", "Episode", "Ten", QString("s"), QString("Show"), 10, 1, 100},
        {"m", "Movie", "Film", {}, {}, {}, {}, 50},
        {"e2", "Episode", "Two", QString("s"), QString("Show"), 2, 1, 100},
        {"lone", "Episode", "Lone", {}, {}, 1, 1, 10},
        {"e?", "Episode", "Unnumbered", QString("s"), QString("Show"), {}, {}, 1},
    };
    const auto groups = groupDownloads(items);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].key, "series:s");
    EXPECT_EQ(groups[0].title, "Show");
    EXPECT_EQ(groups[0].items, (std::vector<std::size_t>{2, 0, 4}));
    EXPECT_EQ(groups[0].totalBytes, 201);
    EXPECT_EQ(groups[1].key, "item:m");
    EXPECT_EQ(groups[2].key, "item:lone");

    EXPECT_EQ(episodeNumberLabel(0, 3), "S0 E3");
    EXPECT_EQ(episodeNumberLabel({}, 3), "E3");
    EXPECT_EQ(episodeNumberLabel({}, {}), std::nullopt);
    EXPECT_EQ(downloadNotificationLabel(5, "Ep", 1, QString(" Show ")), "Show S1E5");
    EXPECT_EQ(downloadNotificationLabel(5, "Ep", 1, QString("  ")), "Ep");
}
