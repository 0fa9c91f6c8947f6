// The MPD recogniser, the parser's model of a manifest and the choice of representations.

#include "dash/dash_manifest.h"
#include "dash/dash_source_error.h"
#include "dash/mpd_parser_delegate.h"
#include "dash/tests/dash_fixture.h"

#include <gtest/gtest.h>

namespace nimbra {
namespace {

using dashtest::errorOf;

using Kind = DASHManifest::Kind;
using Unplayable = DASHManifest::Unplayable;

constexpr const char* kManifestURL = "http://origin.test/show/manifest.mpd";

std::vector<uint8_t> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

DASHManifest parse(const std::string& text)
{
    return DASHManifest::parse(bytesOf(text), kManifestURL);
}

// One Period around the given adaptation sets.
std::string mpd(const std::string& sets, const std::string& attributes = "type=\"static\"")
{
    return "<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" " + attributes + "><Period>" + sets + "</Period></MPD>";
}

std::string representation(const std::string& id, const std::string& bandwidth, const std::string& inner,
                           const std::string& attributes = "")
{
    return "<Representation id=\"" + id + "\" bandwidth=\"" + bandwidth + "\" " + attributes + "><BaseURL>" + id
           + ".mp4</BaseURL>" + inner + "</Representation>";
}

const std::string kBase = "<SegmentBase indexRange=\"820-1203\"/>";

TEST(MPDRecogniser, FindsTheRootPastPrologueAndRefusesOtherDocuments)
{
    const struct {
        std::string body;
        bool isMPD;
    } cases[] = {
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- made by hand -->\n <dash:MPD xmlns:dash=\"urn:x\">", true},
        {"<MPD>", true},
        {"<MPD/>", true},
        {"<MPDX>", false},
        {"<!DOCTYPE html><html>", false},
        {"<html><MPD>", false},
        {"<!-- never closed <MPD>", false},
        {"  ", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DASHManifest::looksLikeMPD(bytesOf(c.body)), c.isMPD) << c.body;
}

TEST(MPDParser, ReadsRepresentationsWithInheritedAttributesAndResolvedURLs)
{
    const auto manifest = parse(R"(<MPD type="static" mediaPresentationDuration="PT1H2M3.5S">
      <BaseURL>media/</BaseURL>
      <Period>
        <AdaptationSet mimeType="video/mp4" codecs="avc1.640028" width="1920" lang="fr">
          <Label>  Main  </Label>
          <BaseURL>hd/</BaseURL>
          <Representation id="v1" bandwidth="5000000" height="1080">
            <BaseURL>v1.mp4</BaseURL>
            <SegmentBase indexRange="820-1203"/>
          </Representation>
          <Representation id="v2" bandwidth="12x" width="1920px" lang="de">
            <BaseURL>http://cdn.test/v2.mp4</BaseURL>
            <SegmentBase indexRange="900-1000"><Initialization range="0-899"/></SegmentBase>
          </Representation>
        </AdaptationSet>
      </Period>
    </MPD>)");
    EXPECT_FALSE(manifest.isDynamic);
    EXPECT_EQ(manifest.periodCount, 1);
    EXPECT_DOUBLE_EQ(*manifest.durationSeconds, 3723.5);
    ASSERT_EQ(manifest.adaptationSets.size(), 1u);
    const auto& set = manifest.adaptationSets[0];
    EXPECT_EQ(set.kind, Kind::video);
    ASSERT_EQ(set.representations.size(), 2u);

    DASHManifest::Representation v1;
    v1.id = "v1";
    v1.kind = Kind::video;
    v1.mimeType = "video/mp4";
    v1.codecs = "avc1.640028";
    v1.bandwidth = 5000000;
    v1.width = 1920;
    v1.height = 1080;
    v1.language = "fr";
    v1.label = "Main";
    v1.url = "http://origin.test/show/media/hd/v1.mp4";
    v1.segmentBase = DASHManifest::SegmentBase{{0, 819}, {820, 1203}};
    EXPECT_EQ(set.representations[0], v1);

    const auto& v2 = set.representations[1];
    EXPECT_EQ(v2.url, "http://cdn.test/v2.mp4");
    EXPECT_EQ(v2.bandwidth, 0);
    EXPECT_EQ(v2.width, std::nullopt); // its own unreadable width hides the set's
    EXPECT_EQ(v2.language, "de");
    EXPECT_EQ(v2.segmentBase, (DASHManifest::SegmentBase{{0, 899}, {900, 1000}}));

    // Without any BaseURL a representation would be the manifest itself: it is left out.
    const auto bare = parse(mpd("<AdaptationSet contentType=\"video\"><Representation id=\"r\">" + kBase
                                + "</Representation></AdaptationSet>"));
    ASSERT_EQ(bare.adaptationSets.size(), 1u);
    EXPECT_TRUE(bare.adaptationSets[0].representations.empty());
}

TEST(MPDParser, AddressingDecidesPlayability)
{
    const struct {
        const char* name;
        std::string set;
        std::optional<Unplayable> reason;
    } cases[] = {
        {"segment base", "<AdaptationSet contentType=\"video\">" + representation("r", "1", kBase) + "</AdaptationSet>",
         std::nullopt},
        {"index from byte 0", "<AdaptationSet contentType=\"video\">"
                                  + representation("r", "1", "<SegmentBase indexRange=\"0-400\"/>") + "</AdaptationSet>",
         Unplayable::noSegmentIndex},
        {"no indexRange", "<AdaptationSet contentType=\"video\">" + representation("r", "1", "<SegmentBase/>")
                              + "</AdaptationSet>",
         Unplayable::noSegmentIndex},
        {"template above, base here", "<AdaptationSet contentType=\"video\"><SegmentTemplate media=\"x\"/>"
                                          + representation("r", "1", kBase) + "</AdaptationSet>",
         std::nullopt},
        {"template", "<AdaptationSet contentType=\"video\"><SegmentTemplate media=\"x\"/>"
                         + representation("r", "1", "") + "</AdaptationSet>",
         Unplayable::segmentTemplate},
        {"list inside, template outside", "<AdaptationSet contentType=\"video\"><SegmentTemplate media=\"x\"/>"
                                              + representation("r", "1", "<SegmentList/>") + "</AdaptationSet>",
         Unplayable::segmentList},
        {"separate init file", "<AdaptationSet contentType=\"video\">"
                                   + representation("r", "1",
                                                    "<SegmentBase indexRange=\"9-20\"><Initialization "
                                                    "sourceURL=\"init.mp4\"/></SegmentBase>")
                                   + "</AdaptationSet>",
         Unplayable::separateInitializationFile},
        {"nothing declared", "<AdaptationSet contentType=\"video\">" + representation("r", "1", "") + "</AdaptationSet>",
         Unplayable::noSegmentIndex},
        {"protected set", "<AdaptationSet contentType=\"video\"><ContentProtection schemeIdUri=\"x\"/>"
                              + representation("r", "1", kBase) + "</AdaptationSet>",
         Unplayable::encrypted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto manifest = parse(mpd(c.set));
        ASSERT_EQ(manifest.adaptationSets.size(), 1u);
        ASSERT_EQ(manifest.adaptationSets[0].representations.size(), 1u);
        const auto& r = manifest.adaptationSets[0].representations[0];
        EXPECT_EQ(r.unplayable, c.reason);
        EXPECT_EQ(r.segmentBase.has_value(), !c.reason.has_value());
    }
}

TEST(MPDParser, ClassifiesByContentTypeThenMimeTypeThenCodecs)
{
    const auto classify = DASHManifest::classifyRepresentation;
    EXPECT_EQ(classify("AUDIO", "video/mp4", std::nullopt), Kind::audio);
    EXPECT_EQ(classify("image", std::nullopt, "avc1"), Kind::other);
    EXPECT_EQ(classify(std::nullopt, "text/vtt", std::nullopt), Kind::text);
    EXPECT_EQ(classify(std::nullopt, "application/mp4", " EC-3.x , avc1"), Kind::audio);
    EXPECT_EQ(classify(std::nullopt, "application/mp4", "hev1.1.6"), Kind::video);
    EXPECT_EQ(classify(std::nullopt, std::nullopt, "stpp"), Kind::text);
    EXPECT_EQ(classify(std::nullopt, std::nullopt, std::nullopt), Kind::other);
}

TEST(MPDParser, DurationsAndByteRanges)
{
    EXPECT_DOUBLE_EQ(*MPDParserDelegate::parseDuration("PT1H2M3.5S"), 3723.5);
    EXPECT_DOUBLE_EQ(*MPDParserDelegate::parseDuration(" P1DT1S "), 86401);
    for (const char* bad : {"P1Y", "PT", "P", "PT1.2.3S", "PT5", "P1M", "PTT1S", "PT1HT2M", "T1S", ""})
        EXPECT_EQ(MPDParserDelegate::parseDuration(bad), std::nullopt) << bad;
    EXPECT_EQ(MPDParserDelegate::parseByteRange(" 820-1203 "), (ByteRange{820, 1203}));
    for (const char* bad : {"5-4", "-1-4", "1-2-3", "a-4", "4", "1-99999999999999999999", "+1-4"})
        EXPECT_EQ(MPDParserDelegate::parseByteRange(bad), std::nullopt) << bad;
}

TEST(MPDParser, RefusesDocumentTypesEntitiesAndOtherRoots)
{
    const auto malformed = [](const std::string& text) -> std::string { return DASHSourceError::malformedManifest(text).what(); };
    EXPECT_EQ(errorOf([] { parse("<!DOCTYPE MPD SYSTEM \"http://evil.test/x.dtd\"><MPD/>"); }),
              malformed("document type declarations are refused"));
    EXPECT_EQ(errorOf([] { parse("<!DOCTYPE MPD [<!ENTITY x \"y\">]><MPD>&x;</MPD>"); }),
              malformed("document type declarations are refused"));
    EXPECT_EQ(errorOf([] { parse("<MPD>&undefined;</MPD>"); }).rfind("DASH: the MPD does not parse (", 0), 0u);
    EXPECT_EQ(errorOf([] { parse("<html><MPD/></html>"); }), DASHSourceError::notAManifest().what());
    EXPECT_EQ(errorOf([] { parse("<MPD><Period>"); }).rfind("DASH: the MPD does not parse (", 0), 0u);
    std::string big = "<MPD><!--" + std::string(8388608, 'x') + "--></MPD>";
    EXPECT_EQ(errorOf([&] { parse(big); }), DASHSourceError::manifestTooLarge(8388608).what());
}

TEST(MPDSelection, ChoosesTheBestVideoAndOneAudioPerSet)
{
    const std::string video = "<AdaptationSet contentType=\"video\">" + representation("v3", "3000000", kBase)
                              + "</AdaptationSet><AdaptationSet contentType=\"video\">"
                              + representation("v5", "5000000", kBase) + representation("v5b", "5000000", kBase)
                              + "</AdaptationSet>";
    const std::string audio = "<AdaptationSet contentType=\"audio\" lang=\"en\">" + representation("en1", "64000", kBase)
                              + representation("en2", "128000", kBase)
                              + "</AdaptationSet><AdaptationSet contentType=\"audio\" lang=\"fr\">"
                              + representation("fr", "96000", kBase) + "</AdaptationSet>";
    const auto ids = [](const std::vector<DASHManifest::Representation>& chosen) {
        std::vector<std::string> out;
        for (const auto& r : chosen)
            out.push_back(r.id);
        return out;
    };
    EXPECT_EQ(ids(parse(mpd(video + audio)).playableSelection()), (std::vector<std::string>{"v5", "en2", "fr"}));
    EXPECT_EQ(ids(parse(mpd(audio)).playableSelection()), (std::vector<std::string>{"en2", "fr"}));
    const std::string unplayableAudio = "<AdaptationSet contentType=\"audio\">" + representation("x", "1", "")
                                        + "</AdaptationSet>";
    EXPECT_EQ(ids(parse(mpd(video + unplayableAudio)).playableSelection()), (std::vector<std::string>{"v5"}));
}

TEST(MPDSelection, RefusesWhatCannotBePlayed)
{
    const std::string playable = "<AdaptationSet contentType=\"video\">" + representation("v", "1", kBase)
                                 + "</AdaptationSet>";
    const std::string templated = "<AdaptationSet contentType=\"video\"><SegmentTemplate/>"
                                  + representation("t", "1", "") + "</AdaptationSet>";
    const std::string encrypted = "<AdaptationSet contentType=\"video\"><ContentProtection/>"
                                  + representation("e", "1", kBase) + "</AdaptationSet>";
    const std::string audio = "<AdaptationSet contentType=\"audio\">" + representation("a", "1", kBase)
                              + "</AdaptationSet>";
    const auto selectionError = [](const std::string& text) {
        return errorOf([&] { parse(text).playableSelection(); });
    };
    EXPECT_EQ(selectionError(mpd(playable, "type=\"dynamic\"")), DASHSourceError::liveManifest().what());
    EXPECT_EQ(selectionError("<MPD><Period>" + playable + "</Period><Period/></MPD>"),
              DASHSourceError::periodCount(2).what());
    EXPECT_EQ(selectionError("<MPD/>"), DASHSourceError::periodCount(0).what());
    EXPECT_EQ(selectionError(mpd(templated + encrypted + audio)),
              DASHSourceError::noPlayableRepresentation("no video representation is playable: it is addressed by "
                                                        "SegmentTemplate, it is encrypted (ContentProtection)")
                  .what());
    EXPECT_EQ(selectionError(mpd("<AdaptationSet contentType=\"video\"><Representation id=\"x\"/></AdaptationSet>")),
              DASHSourceError::noPlayableRepresentation("no video representation is playable: ").what());
    EXPECT_EQ(selectionError(mpd("<AdaptationSet contentType=\"text\">" + representation("s", "1", kBase)
                                 + "</AdaptationSet>")),
              DASHSourceError::noPlayableRepresentation("the manifest has no video or audio adaptation set").what());
}

} // namespace
} // namespace nimbra
