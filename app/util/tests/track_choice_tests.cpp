#include "app/util/audio_track_logic.h"
#include "app/util/subtitle_track_logic.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

Json audio(int index, const char* lang, int channels, bool isDefault = false, const char* title = nullptr)
{
    Json s = {{"Type", "Audio"}, {"Index", index}, {"Language", lang}, {"Channels", channels}};
    if (isDefault)
        s["IsDefault"] = true;
    if (title)
        s["Title"] = title;
    return s;
}

Json sub(int index, const char* lang, const char* title = nullptr, const char* codec = "subrip")
{
    Json s = {{"Type", "Subtitle"}, {"Index", index}, {"Codec", codec}};
    if (lang)
        s["Language"] = lang;
    if (title)
        s["Title"] = title;
    return s;
}

} // namespace

TEST(AudioTrackChoice, DecisionTable)
{
    const std::vector<Json> jpn = {audio(1, "jpn", 2, true), audio(2, "jpn", 6)};
    EXPECT_EQ(computeEffectiveAudioIndex(jpn, {}, "", false, false, "jpn"), 2); // channels first
    EXPECT_EQ(computeEffectiveAudioIndex(jpn, {}, "", false, true, "jpn"), 1);  // default track preferred

    const std::vector<Json> mixed = {audio(1, "eng", 2, true), audio(2, "jpn", 6)};
    EXPECT_EQ(computeEffectiveAudioIndex(mixed, {}, "", false, true, "jpn"), 1);
    EXPECT_EQ(computeEffectiveAudioIndex(mixed, {}, "", false, false, "jpn"), 2);
    EXPECT_EQ(computeEffectiveAudioIndex(mixed, 7, "", false, false, "jpn"), 2); // unknown current ignored
    EXPECT_EQ(computeEffectiveAudioIndex(mixed, 1, "", false, false, "jpn"), 1);

    // "auto": fallback, then English, then ranking.
    const std::vector<Json> three = {audio(1, "fra", 6), audio(2, "eng", 2), audio(3, "deu", 2)};
    EXPECT_EQ(computeEffectiveAudioIndex(three, {}, "ger", false, false, "auto"), 3);
    EXPECT_EQ(computeEffectiveAudioIndex(three, {}, "", false, false, "auto"), 2);
    EXPECT_EQ(computeEffectiveAudioIndex({audio(1, "fra", 2), audio(2, "ita", 6)}, {}, "", false, false, ""), 2);

    // Equal channels, no default: the lower index wins.
    EXPECT_EQ(computeEffectiveAudioIndex({audio(4, "eng", 2), audio(3, "eng", 2)}, {}, "", false, false, "eng"), 3);

    // No audio at all.
    EXPECT_EQ(computeEffectiveAudioIndex({sub(1, "eng")}, {}, "", false, false, "eng"), std::nullopt);
}

TEST(AudioTrackChoice, CommentaryDescriptionAndRememberedChoice)
{
    Json commentary = audio(1, "eng", 6, false, "Director's Commentary");
    Json described = audio(2, "eng", 2, false, "Descriptive Audio");
    Json main = audio(3, "eng", 2);
    EXPECT_TRUE(isCommentaryAudioStream(commentary));
    EXPECT_TRUE(isAudioDescriptionAudioStream(described));
    EXPECT_TRUE(isAudioDescriptionAudioStream(audio(9, "eng", 2, false, "English AD")));
    EXPECT_FALSE(isAudioDescriptionAudioStream(audio(9, "eng", 2, false, "Advert")));

    EXPECT_EQ(computeEffectiveAudioIndex({commentary, described, main}, {}, "", false, false, "eng"), 3);
    EXPECT_EQ(computeEffectiveAudioIndex({commentary, described, main}, {}, "", true, false, "eng"), 2);
    EXPECT_EQ(computeEffectiveAudioIndex({commentary}, {}, "", false, false, "eng"), 1); // only commentary

    // The session's earlier choice applies inside the first matching group only.
    const std::vector<Json> streams = {audio(2, "jpn", 2), audio(3, "eng", 6)};
    EXPECT_EQ(computeEffectiveAudioIndex(streams, {}, "", false, false, "jpn", 3), 2);
    const std::vector<Json> renumbered = {audio(5, "eng", 6, false, "Surround"), audio(6, "eng", 2, false, " Stereo Mix ")};
    EXPECT_EQ(computeEffectiveAudioIndex(renumbered, {}, "", false, false, "eng", 9, QString("stereo mix")), 6);
}

TEST(SubtitleTrackChoice, ModeTable)
{
    Json engForced = sub(1, "eng", "English Forced");
    Json engFull = sub(2, "eng", "English");
    engFull["IsDefault"] = true;
    Json fraFull = sub(3, "fra", "French");

    SubtitleChoiceInput in;
    in.streams = {engForced, engFull, fraFull};
    in.preferredSubtitleLanguage = "eng";
    in.mode = SubtitleMode::flagged;
    EXPECT_EQ(computeEffectiveSubtitleIndex(in), 2); // full default beats forced

    in.selectedSubtitleIndex = 3;
    in.mode = SubtitleMode::none;
    EXPECT_EQ(computeEffectiveSubtitleIndex(in), 3); // selection beats mode
    in.selectedSubtitleIndex.reset();
    EXPECT_EQ(computeEffectiveSubtitleIndex(in), -1);
    in.activeSubtitleIndex = 1;
    EXPECT_EQ(computeEffectiveSubtitleIndex(in), 1);
    in.activeSubtitleIndex.reset();

    // Flagged: no preference available, English allowed.
    SubtitleChoiceInput flagged;
    flagged.mode = SubtitleMode::flagged;
    flagged.preferredSubtitleLanguage = "fra";
    flagged.streams = {sub(1, "eng"), sub(2, "deu")};
    EXPECT_EQ(computeEffectiveSubtitleIndex(flagged), 1);
    flagged.preferredSubtitleLanguage = "deu";
    EXPECT_EQ(computeEffectiveSubtitleIndex(flagged), -1);

    // Forced: a forced stream must fit the wanted languages; "und" always fits.
    SubtitleChoiceInput forced;
    forced.mode = SubtitleMode::forced;
    forced.audioLanguage = "eng";
    forced.preferredSubtitleLanguage = "eng";
    forced.streams = {sub(4, "fra", "Forced")};
    EXPECT_EQ(computeEffectiveSubtitleIndex(forced), -1);
    forced.streams = {sub(4, "und", "Forced")};
    EXPECT_EQ(computeEffectiveSubtitleIndex(forced), 4);

    // Foreign: audio in the user's language keeps subtitles off.
    SubtitleChoiceInput foreign;
    foreign.mode = SubtitleMode::foreign;
    foreign.preferredAudioLanguage = "eng";
    foreign.audioLanguage = "en";
    foreign.streams = {sub(1, "eng"), sub(2, "spa")};
    EXPECT_EQ(computeEffectiveSubtitleIndex(foreign), -1);
    foreign.audioLanguage = "jpn";
    EXPECT_EQ(computeEffectiveSubtitleIndex(foreign), 1);
    foreign.preferredAudioLanguage = "auto";
    foreign.deviceLanguage = "ja_JP";
    EXPECT_EQ(computeEffectiveSubtitleIndex(foreign), -1);
}

TEST(SubtitleTrackChoice, RankingTable)
{
    // SDH only when preferred.
    Json plain = sub(1, "eng", "English");
    Json sdh = sub(2, "eng", "English SDH");
    SubtitleChoiceInput in;
    in.mode = SubtitleMode::always;
    in.streams = {sdh, plain};
    EXPECT_EQ(computeEffectiveSubtitleIndex(in), 1);
    in.preferSdhSubtitles = true;
    EXPECT_EQ(computeEffectiveSubtitleIndex(in), 2);

    // Text preferred: SRT over PGS even with PGS direct play on; otherwise PGS wins.
    SubtitleChoiceInput fmt;
    fmt.mode = SubtitleMode::always;
    fmt.preferredSubtitleLanguage = "eng";
    fmt.streams = {sub(1, "eng", nullptr, "pgssub"), sub(2, "eng", nullptr, "srt")};
    EXPECT_EQ(computeEffectiveSubtitleIndex(fmt), 1);
    fmt.preferTextSubtitles = true;
    EXPECT_EQ(computeEffectiveSubtitleIndex(fmt), 2);

    // Embedded before external unless external is preferred.
    Json external = sub(1, "eng");
    external["IsExternal"] = true;
    SubtitleChoiceInput ext;
    ext.mode = SubtitleMode::always;
    ext.streams = {external, sub(2, "eng")};
    EXPECT_EQ(computeEffectiveSubtitleIndex(ext), 2);
    ext.preferExternalSubtitles = true;
    EXPECT_EQ(computeEffectiveSubtitleIndex(ext), 1);
}

TEST(SubtitleTrackChoice, Classification)
{
    EXPECT_FALSE(isForcedSubtitleStream(sub(1, "eng", "Non-Forced")));
    EXPECT_FALSE(isForcedSubtitleStream(sub(1, "eng", "non forced")));
    EXPECT_TRUE(isForcedSubtitleStream(sub(1, "eng", "English Forced")));
    EXPECT_FALSE(isSdhSubtitleStream(sub(1, "eng", "Closed Captions")));
    EXPECT_TRUE(isSdhSubtitleStream(sub(1, "eng", "English CC")));
    EXPECT_TRUE(isSdhSubtitleStream(sub(1, "eng", "SDH")));
    EXPECT_TRUE(isSpecialSubtitleStream(sub(1, "eng", "Jump Scare")));
    EXPECT_EQ(normalizedTrackTitle("1 - English SDH"), normalizedTrackTitle("English SDH"));
    EXPECT_EQ(normalizedTrackTitle(" 1 - English"), "1 - english");
}

TEST(SeriesTrackMemory, RelativeIndexAndTitle)
{
    const std::vector<Json> episode1 = {sub(10, "eng", "Forced"), sub(11, "eng", "Full A"), sub(12, "eng", "Full B"),
                                        sub(13, "fra", "Full")};
    const auto memory = createSeriesTrackPreferenceFromStream(12, episode1);
    EXPECT_EQ(memory.language, "eng");
    EXPECT_EQ(memory.title, "full b");
    EXPECT_EQ(memory.relativeIndex, 1);

    // Next episode: the second English non-forced stream.
    const std::vector<Json> episode2 = {sub(3, "eng", "Signs Forced"), sub(4, "eng", "Dialogue"), sub(5, "eng", "Songs"),
                                        sub(6, "eng", "Other")};
    EXPECT_EQ(matchSeriesTrackIndex(memory, episode2), 5);
    // A stream of exactly the remembered title wins.
    const std::vector<Json> episode3 = {sub(3, "eng", "Dialogue"), sub(4, "eng", "Songs"), sub(7, "en", "Full B")};
    EXPECT_EQ(matchSeriesTrackIndex(memory, episode3), 7);

    EXPECT_EQ(matchSeriesTrackIndex(createSeriesTrackPreferenceFromStream(-1, episode1), episode2), -1);
    EXPECT_EQ(matchSeriesTrackIndex(SeriesTrackPreference{}, episode2), std::nullopt);
    EXPECT_FALSE(createSeriesTrackPreferenceFromStream(99, episode1).isNotEmpty());

    EXPECT_EQ(SeriesTrackPreference::fromRawString(memory.toRawString()), memory);
    EXPECT_EQ(SeriesTrackPreference::fromRawString(" none ").toRawString(), "none");
    EXPECT_EQ(SeriesTrackPreference::fromRawString("{broken").language, "{broken");
    EXPECT_EQ(SeriesTrackPreference{}.toRawString(), "");
}

TEST(SubtitlePicker, RowsAndIndices)
{
    Json externalEng = sub(5, "eng");
    externalEng["IsExternal"] = true;
    const auto sorted = sortedSubtitleStreams({externalEng, sub(2, "fra")});
    ASSERT_EQ(sorted.size(), 2u);
    EXPECT_EQ(jsonInt(sorted[0], "Index"), 2);
    EXPECT_EQ(computeSubtitleDialogSelectedIndex(sorted, -1), 0);
    EXPECT_EQ(computeSubtitleDialogSelectedIndex(sorted, -2), 0);
    EXPECT_EQ(computeSubtitleDialogSelectedIndex(sorted, 5), 2);
    EXPECT_EQ(computeSubtitleDialogSelectedIndex(sorted, std::nullopt), 0);
    EXPECT_EQ(mapSubtitleResultToStreamIndex(2, sorted), 5);
    EXPECT_EQ(mapSubtitleResultToStreamIndex(0, sorted), -1);
    EXPECT_EQ(mapSubtitleResultToStreamIndex(3, sorted), std::nullopt);
}
