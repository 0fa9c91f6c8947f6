#include "app/util/detail_track_highlight.h"
#include "app/util/secondary_subtitle_track_selection.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace orvane;

namespace {
Json sub(int index, const char* lang, const char* title = "Full")
{
    return Json{{"Type", "Subtitle"}, {"Index", index}, {"Language", lang}, {"Title", title}, {"Codec", "subrip"}};
}
const auto any = [](const Json&) { return true; };
} // namespace

TEST(SecondarySubtitle, RememberAndRestore)
{
    const std::vector<Json> streams = {sub(2, "eng"), sub(3, "spa")};
    const Json record = secondarySubtitleTrackSelection(streams, 3);
    EXPECT_EQ(record.dump(),
              R"({"index":3,"ordinal":1,"identity":{"Language":"spa","Title":"Full","Codec":"subrip"}})");
    EXPECT_EQ(secondarySubtitleTrackSelection(streams, -1), (Json{{"off", true}}));
    EXPECT_EQ(secondarySubtitleTrackSelection(streams, 9), (Json{{"off", true}}));

    EXPECT_EQ(restoreSecondarySubtitleTrack(std::nullopt, streams, any), std::nullopt);
    EXPECT_EQ(restoreSecondarySubtitleTrack(Json{{"off", true}}, streams, any), -1);
    EXPECT_EQ(restoreSecondarySubtitleTrack(Json{{"index", 3}}, streams, any), -1);
    EXPECT_EQ(restoreSecondarySubtitleTrack(record, streams, any), 3);
    // Renumbered file: the one stream with the same identity.
    EXPECT_EQ(restoreSecondarySubtitleTrack(record, {sub(7, "eng"), sub(8, "spa")}, any), 8);
    // Two look-alikes, remembered index gone: the ordinal decides when it points at one.
    EXPECT_EQ(restoreSecondarySubtitleTrack(record, {sub(7, "spa"), sub(8, "spa")}, any), 8);
    EXPECT_EQ(restoreSecondarySubtitleTrack(record, {sub(7, "spa"), sub(8, "eng"), sub(9, "spa")}, any), -1);
    // Ineligible streams (the main subtitle) never come back.
    EXPECT_EQ(restoreSecondarySubtitleTrack(record, streams, [](const Json& s) { return jsonInt(s, "Index") != 3; }), -1);

    // A converted stream is recognised as its source.
    Json converted = sub(12, "spa", "Converted");
    converted["Codec"] = "webvtt";
    converted["OriginalSubtitleStream"] = sub(3, "spa");
    EXPECT_EQ(restoreSecondarySubtitleTrack(record, {sub(2, "eng"), converted}, any), 12);

    const auto ranked = rankSecondarySubtitleStreams({sub(1, "eng"), sub(2, "spa"), sub(3, "fra"), sub(4, "es")}, "spa");
    EXPECT_EQ(jsonInt(ranked[0], "Index"), 2);
    EXPECT_EQ(jsonInt(ranked[1], "Index"), 4);
    EXPECT_EQ(jsonInt(ranked[2], "Index"), 1);
    EXPECT_EQ(rankSecondarySubtitleStreams({sub(1, "eng"), sub(2, "spa")}, "").front(), sub(1, "eng"));
}

TEST(TrackHighlight, SeriesMemoryAndModes)
{
    const std::vector<Json> audio = {Json{{"Type", "Audio"}, {"Index", 1}, {"Language", "jpn"}, {"Channels", 2}},
                                     Json{{"Type", "Audio"}, {"Index", 2}, {"Language", "eng"}, {"Channels", 6}}};
    const std::vector<Json> subs = {sub(3, "eng"), sub(4, "fra")};
    TrackHighlightContext c;
    c.subtitleMode = SubtitleMode::always;
    c.seriesSubtitleMemory = [](const QString&) { return SeriesTrackPreference{"none", "", 0}; };
    EXPECT_EQ(highlightedSubtitleIndex(c, 1, {}, audio, {}, QString("series"), subs), -1);
    EXPECT_EQ(highlightedSubtitleIndex(c, 1, {}, audio, 4, QString("series"), subs), 4);

    // A remembered series language with mode none still highlights (mode becomes always).
    c.subtitleMode = SubtitleMode::none;
    c.seriesSubtitleMemory = [](const QString&) { return SeriesTrackPreference{"fra", "unmatched title", 5}; };
    EXPECT_EQ(highlightedSubtitleIndex(c, 1, {}, audio, {}, QString("series"), subs), 4);
    EXPECT_EQ(highlightedSubtitleIndex(c, 1, {}, audio, {}, std::nullopt, subs), -1);

    c.seriesAudioMemory = [](const QString&) { return SeriesTrackPreference{"jpn", "", 0}; };
    EXPECT_EQ(highlightedAudioIndex(c, {}, audio, {}, QString("series")), 1);
    EXPECT_EQ(highlightedAudioIndex(c, {}, audio, {}, std::nullopt), 2);
    c.carriedAudioLanguage = "jpn";
    EXPECT_EQ(highlightedAudioIndex(c, {}, audio, {}, std::nullopt), 1);
    EXPECT_EQ(highlightedAudioIndex(c, 2, audio, {}, std::nullopt), 2);
    EXPECT_EQ(highlightedAudioIndex(c, {}, {}, {}, std::nullopt), std::nullopt);
}
