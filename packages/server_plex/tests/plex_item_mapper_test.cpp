// Plex metadata into the common item shape: whole-item golden mappings and the rules around
// identifiers, user data, ratings and the Dolby Vision classification.
#include <gtest/gtest.h>

#include "server_core/network/http_types.h"
#include "server_plex/plex_item_mapper.h"
#include "server_plex/plex_media_sources.h"
#include "plex_test_support.h"

namespace orvane {
namespace {

Json longFilm()
{
    return Json::parse(R"({
 "ratingKey": "101", "key": "/library/metadata/101", "type": "movie", "title": "The Long Film", "titleSort": "Long Film",
 "summary": "A film in three reels.", "year": 1999, "originallyAvailableAt": "1999-03-31",
 "addedAt": 1700000000, "duration": 7200000, "rating": 8.6, "ratingImage": "rottentomatoes://image.rating.ripe",
 "audienceRating": 9.1, "contentRating": "R", "studio": "North Studio", "tagline": "Three reels.",
 "thumb": "/library/metadata/101/thumb/1700000001", "art": "/library/metadata/101/art/1700000002",
 "viewOffset": 600000, "viewCount": 2, "lastViewedAt": 1700003600, "userRating": 10.0,
 "Genre": [{"tag": "Drama"}, {"tag": "Mystery"}, "not a tag"],
 "Role": [{"id": 7, "tag": "Ann Actor", "role": "Lead", "thumb": "https://images.example/ann.jpg"}, {"tag": "No Id"}],
 "Director": [{"id": 8, "tag": "Dee Rector"}],
 "Writer": [{"id": 9, "tag": "Wri Ter"}],
 "Guid": [{"id": "imdb://tt0000101"}, {"id": "tmdb://603"}, {"id": "tvdb://a://b"}, {"id": "plex://movie/xyz"}],
 "Chapter": [{"startTimeOffset": 0, "tag": "Opening", "thumb": "/library/media/5/chapterImages/1"}, {"startTimeOffset": 120000}],
 "Image": [{"type": "clearLogo", "url": "/library/metadata/101/clearLogo/3"}],
 "Media": [
   {"id": 500, "container": "mkv", "bitrate": 8000, "duration": 7200000, "Part": [
      {"id": 601, "key": "/library/parts/601/file.mkv", "file": "/films/Long Film/part1.mkv", "size": 1000, "duration": 2400000,
       "Stream": [
          {"id": 1, "index": 0, "streamType": 1, "codec": "h264", "width": 1920, "height": 1080, "frameRate": 23.976,
           "bitDepth": 8, "level": 41, "profile": "high", "scanType": "progressive", "default": true, "displayTitle": "1080p H.264"},
          {"id": 2, "index": 1, "streamType": 2, "codec": "aac", "channels": 2, "bitrate": 192, "languageCode": "eng",
           "samplingRate": 48000, "audioChannelLayout": "stereo", "selected": true, "default": true},
          {"id": 3, "index": 2, "streamType": 3, "codec": "srt", "languageCode": "eng", "forced": true},
          {"id": 4, "streamType": 3, "codec": "srt", "key": "/library/streams/4", "languageCode": "fra",
           "hearingImpaired": true, "title": "SDH"},
          {"id": 5, "index": 3, "streamType": 3, "codec": "eia_608", "embeddedInVideo": "1"},
          {"id": 6, "index": 4, "streamType": 4, "codec": "lrc"}
      ]},
      {"id": 602, "key": "/library/parts/602/file.mkv", "file": "/films/Long Film/part2.mkv", "size": 2000, "duration": 2400000},
      {"id": 603, "key": "/library/parts/603/file.mkv", "file": "/films/Long Film/part3.final.mkv", "size": 3000, "duration": 2400000}
   ]},
   {"id": 501, "container": "mp4", "bitrate": 4000, "duration": 7100000, "Part": [
      {"id": 604, "key": "/library/parts/604/file.mp4", "file": "/films/Long Film (SD).mp4", "size": 4000}
   ]}
 ]})");
}

const char* kLongFilmItem = R"({
  "Id": "101", "Name": "The Long Film", "SortName": "Long Film", "Type": "Movie", "IsFolder": false, "MediaType": "Video",
  "Overview": "A film in three reels.", "ProductionYear": 1999, "PremiereDate": "1999-03-31T00:00:00.000Z",
  "DateCreated": "2023-11-14T22:13:20.000Z", "RunTimeTicks": 72000000000, "CommunityRating": 9.1, "CriticRating": 86,
  "OfficialRating": "R", "Genres": ["Drama", "Mystery"], "Studios": [{"Name": "North Studio"}], "Taglines": ["Three reels."],
  "People": [
    {"Id": "person-7", "Name": "Ann Actor", "Type": "Actor", "Role": "Lead", "PrimaryImageTag": "https://images.example/ann.jpg"},
    {"Id": "person-8", "Name": "Dee Rector", "Type": "Director"},
    {"Id": "person-9", "Name": "Wri Ter", "Type": "Writer"}],
  "ProviderIds": {"Imdb": "tt0000101", "Tmdb": "603"},
  "Chapters": [
    {"StartPositionTicks": 0, "Name": "Opening", "ImageTag": "/library/media/5/chapterImages/1"},
    {"StartPositionTicks": 1200000000}],
  "ImageTags": {"Primary": "/library/metadata/101/thumb/1700000001", "Logo": "/library/metadata/101/clearLogo/3"},
  "BackdropImageTags": ["/library/metadata/101/art/1700000002"],
  "UserData": {"PlaybackPositionTicks": 6000000000, "PlayCount": 2, "IsFavorite": true, "Played": true,
               "PlayedPercentage": 8.333333333333334, "LastPlayedDate": "2023-11-14T23:13:20.000Z"},
  "MediaSources": [
    {"Id": "101-0", "ItemId": "101", "Container": "mkv", "Bitrate": 8000000, "RunTimeTicks": 24000000000, "Size": 1000,
     "Path": "/films/Long Film/part1.mkv", "DirectStreamUrl": "/library/parts/601/file.mkv",
     "MediaStreams": [
       {"Index": 0, "Type": "Video", "Codec": "h264", "DisplayTitle": "1080p H.264", "IsDefault": true, "IsForced": false,
        "IsHearingImpaired": false, "IsExternal": false, "Width": 1920, "Height": 1080, "Profile": "high",
        "RealFrameRate": 23.976, "AverageFrameRate": 23.976, "BitDepth": 8, "Level": 41, "IsInterlaced": false,
        "VideoRange": "SDR", "VideoRangeType": "SDR"},
       {"Index": 1, "Type": "Audio", "Codec": "aac", "Language": "eng", "IsDefault": true, "IsForced": false,
        "IsHearingImpaired": false, "IsExternal": false, "Channels": 2, "BitRate": 192000, "SampleRate": 48000,
        "ChannelLayout": "stereo"},
       {"Index": 2, "Type": "Subtitle", "Codec": "srt", "Language": "eng", "IsDefault": false, "IsForced": true,
        "IsHearingImpaired": false, "IsExternal": false},
       {"Index": 4, "Type": "Subtitle", "Codec": "srt", "Language": "fra", "Title": "SDH", "IsDefault": false,
        "IsForced": false, "IsHearingImpaired": true, "IsExternal": true, "DeliveryUrl": "/library/streams/4",
        "DeliveryMethod": "External", "SupportsExternalStream": true}]},
    {"Id": "101-1", "ItemId": "101", "Container": "mp4", "Bitrate": 4000000, "RunTimeTicks": 71000000000, "Size": 4000,
     "Path": "/films/Long Film (SD).mp4", "DirectStreamUrl": "/library/parts/604/file.mp4", "MediaStreams": []}],
  "MediaStreams": "first source's",
  "PartCount": 3
})";

TEST(PlexItemMapper, MovieWithTwoMediaEntriesAndAThreePartFile)
{
    Json expected = Json::parse(kLongFilmItem);
    expected["MediaStreams"] = expected["MediaSources"][0]["MediaStreams"];
    const Json item = plexItemToJellyfin(longFilm());
    EXPECT_JSON_EQ(item, expected);

    // Parts 2 and 3 of the first media entry are items of their own.
    const std::vector<Json> parts = plexAdditionalParts(longFilm(), 0);
    ASSERT_EQ(parts.size(), 2u);
    Json part2 = expected;
    part2.erase("PartCount");
    part2["Id"] = "part-101-0-1";
    part2["Name"] = "part2";
    part2["RunTimeTicks"] = 24000000000LL;
    part2["MediaSources"] = Json::parse(R"([{"Id": "part-101-0-1", "ItemId": "part-101-0-1", "Container": "mkv",
        "Bitrate": 8000000, "RunTimeTicks": 24000000000, "Size": 2000, "Path": "/films/Long Film/part2.mkv",
        "DirectStreamUrl": "/library/parts/602/file.mkv", "MediaStreams": []}])");
    part2["MediaStreams"] = Json::array();
    part2["UserData"] = Json::object();
    EXPECT_JSON_EQ(parts[0], part2);
    EXPECT_EQ(parts[1]["Id"], "part-101-0-2");
    EXPECT_EQ(parts[1]["Name"], "part3.final");
    EXPECT_EQ(parts[1]["MediaSources"][0]["Path"], "/films/Long Film/part3.final.mkv");

    EXPECT_TRUE(plexAdditionalParts(longFilm(), 1).empty());
    EXPECT_TRUE(plexAdditionalParts(longFilm(), 5).empty());
    EXPECT_THROW(plexPartItem(longFilm(), 0, 3), std::out_of_range);
    EXPECT_THROW(plexPartItem(longFilm(), 2, 0), std::out_of_range);
}

TEST(PlexItemMapper, EpisodeCarryingItsShowsArtAndLogo)
{
    const Json episode = Json::parse(R"({"ratingKey": 301, "type": "episode", "title": "Pilot", "index": 1, "parentIndex": 1,
      "parentRatingKey": "300", "parentTitle": "Season 1", "grandparentRatingKey": "200", "grandparentTitle": "The Show",
      "grandparentThumb": "/library/metadata/200/thumb/5", "thumb": "/library/metadata/301/thumb/6",
      "art": "/library/metadata/200/art/7", "originallyAvailableAt": "2020-01-05T23:30:00-05:00",
      "duration": 0, "viewOffset": 1000, "leafCount": null, "contentRating": "TV-14",
      "Image": [{"type": "coverPoster", "url": "/library/metadata/301/thumb/6"},
                {"type": "clearLogo", "url": "/library/metadata/200/clearLogo/8"}]})");
    const Json expected = Json::parse(R"({
      "Id": "301", "Name": "Pilot", "Type": "Episode", "IsFolder": false, "MediaType": "Video",
      "PremiereDate": "2020-01-06T00:00:00.000Z", "RunTimeTicks": 0, "OfficialRating": "TV-14", "Genres": [], "People": [],
      "ProviderIds": {}, "IndexNumber": 1, "ParentIndexNumber": 1, "ParentId": "300", "SeriesId": "200",
      "SeriesName": "The Show", "SeriesPrimaryImageTag": "/library/metadata/200/thumb/5", "SeasonId": "300",
      "SeasonName": "Season 1", "ImageTags": {"Primary": "/library/metadata/301/thumb/6"}, "BackdropImageTags": [],
      "ParentBackdropItemId": "200", "ParentBackdropImageTags": ["/library/metadata/200/art/7"],
      "ParentLogoItemId": "200", "ParentLogoImageTag": "/library/metadata/200/clearLogo/8",
      "UserData": {"PlaybackPositionTicks": 10000000, "PlayCount": 0, "IsFavorite": false, "Played": false}})");
    EXPECT_JSON_EQ(plexItemToJellyfin(episode), expected);

    // Art under the episode's own key stays its own backdrop.
    Json own = episode;
    own["art"] = "/library/metadata/301/art/9";
    const Json mapped = plexItemToJellyfin(own);
    EXPECT_EQ(mapped["BackdropImageTags"], Json::array({"/library/metadata/301/art/9"}));
    EXPECT_FALSE(mapped.contains("ParentBackdropItemId"));

    // Without parent keys the series and season are "null".
    const Json bare = plexItemToJellyfin(Json{{"type", "episode"}});
    EXPECT_EQ(bare["Id"], "null");
    EXPECT_EQ(bare["SeriesId"], "null");
    EXPECT_EQ(bare["SeasonId"], "null");
}

TEST(PlexItemMapper, DolbyVisionMovie)
{
    const Json movie = Json::parse(R"({"ratingKey": "77", "type": "movie", "title": "Bright",
      "Media": [{"container": "mkv", "Part": [{"id": 9, "key": "/library/parts/9/f.mkv", "file": "/m/Bright.mkv",
        "Stream": [
          {"id": 11, "index": 0, "streamType": 1, "codec": "hevc", "width": 3840, "height": 2160, "bitDepth": 10,
           "colorSpace": "BT2020NC", "colorTrc": "smpte2084", "colorPrimaries": "bt2020", "DOVIPresent": true,
           "DOVIProfile": 8, "DOVIBLCompatID": 1, "DOVIRPUPresent": true, "DOVIBLPresent": true, "DOVIELPresent": false},
          {"id": 12, "index": 1, "streamType": 2, "codec": "eac3", "channels": 6, "languageCode": "eng"}]}]}]})");
    const Json expected = Json::parse(R"({
      "Id": "77", "Name": "Bright", "Type": "Movie", "IsFolder": false, "MediaType": "Video", "Genres": [], "People": [],
      "ProviderIds": {}, "ImageTags": {}, "BackdropImageTags": [],
      "UserData": {"PlaybackPositionTicks": 0, "PlayCount": 0, "IsFavorite": false, "Played": false},
      "MediaSources": [{"Id": "77-0", "ItemId": "77", "Container": "mkv", "Path": "/m/Bright.mkv",
        "DirectStreamUrl": "/library/parts/9/f.mkv", "MediaStreams": [
          {"Index": 0, "Type": "Video", "Codec": "hevc", "IsDefault": false, "IsForced": false, "IsHearingImpaired": false,
           "IsExternal": false, "Width": 3840, "Height": 2160, "BitDepth": 10, "DvProfile": 8,
           "DvBlSignalCompatibilityId": 1, "IsInterlaced": false, "VideoRange": "HDR", "VideoRangeType": "DOVIWithHDR10"},
          {"Index": 1, "Type": "Audio", "Codec": "eac3", "Language": "eng", "IsDefault": false, "IsForced": false,
           "IsHearingImpaired": false, "IsExternal": false, "Channels": 6}]}],
      "MediaStreams": "first source's"})");
    Json full = expected;
    full["MediaStreams"] = full["MediaSources"][0]["MediaStreams"];
    EXPECT_JSON_EQ(plexItemToJellyfin(movie), full);
}

TEST(PlexItemMapper, VideoRangeClassification)
{
    const Json dv81 = Json::parse(R"({"DOVIProfile": 8, "DOVIBLCompatID": 1, "DOVIRPUPresent": true, "DOVIBLPresent": true,
      "colorSpace": "BT2020NC", "colorTrc": "smpte2084", "colorPrimaries": "bt2020"})");
    auto with = [](Json base, const Json& changes) {
        for (auto& [k, v] : changes.items())
            if (v.is_null())
                base.erase(k);
            else
                base[k] = v;
        return base;
    };
    struct Case {
        const char* name;
        Json stream;
        const char* range;
        const char* type;
    };
    const std::vector<Case> cases{
        {"profile 8.1", dv81, "HDR", "DOVIWithHDR10"},
        {"8.1 with HDR10+", with(dv81, {{"HDR10PlusPresent", true}}), "HDR", "DOVIWithHDR10Plus"},
        {"8.1 with bt709 primaries", with(dv81, {{"colorPrimaries", "bt709"}}), "HDR", "DOVIInvalid"},
        {"8.1 with bt709 transfer", with(dv81, {{"colorTrc", "bt709"}}), "SDR", "DOVIInvalid"},
        {"profile 5 any transfer", with(dv81, {{"DOVIProfile", 5}, {"DOVIBLCompatID", 0}, {"colorTrc", "bt709"}}), "HDR", "DOVI"},
        {"profile 10.0", with(dv81, {{"DOVIProfile", 10}, {"DOVIBLCompatID", 0}}), "HDR", "DOVI"},
        {"profile 7 with HDR10+", with(dv81, {{"DOVIProfile", 7}, {"DOVIBLCompatID", 6}, {"HDR10PlusPresent", true}}), "HDR",
         "DOVIWithELHDR10Plus"},
        {"8.4 HLG", with(dv81, {{"DOVIBLCompatID", 4}, {"colorTrc", "arib-std-b67"}}), "HDR", "DOVIWithHLG"},
        {"8.2 SDR", with(dv81, {{"DOVIBLCompatID", 2}, {"colorTrc", "bt709"}}), "SDR", "DOVIWithSDR"},
        {"8.6 keeps the base range", with(dv81, {{"DOVIBLCompatID", 6}}), "HDR", "DOVIInvalid"},
        {"profile 4 is not Dolby Vision", with(dv81, {{"DOVIProfile", 4}}), "HDR", "HDR10"},
        {"no RPU flag", with(dv81, {{"DOVIRPUPresent", nullptr}}), "HDR", "HDR10"},
        {"HLG", Json{{"colorTrc", "arib-std-b67"}}, "HDR", "HLG"},
        {"HDR10+", Json{{"colorTrc", "SMPTE2084"}, {"HDR10PlusPresent", true}}, "HDR", "HDR10Plus"},
        {"no transfer", Json::object(), "SDR", "SDR"},
    };
    for (const Case& c : cases) {
        const Json r = plexVideoRange(c.stream);
        EXPECT_EQ(r, (Json{{"VideoRange", c.range}, {"VideoRangeType", c.type}})) << c.name;
    }
}

TEST(PlexItemMapper, TypesRatingsAndUserData)
{
    const Json trailer = plexItemToJellyfin(Json{{"ratingKey", "5"}, {"type", "clip"}, {"subtype", "trailer"}, {"index", 3}});
    EXPECT_EQ(trailer["Type"], "Video");
    EXPECT_EQ(trailer["MediaType"], "Video");
    EXPECT_EQ(trailer["ExtraType"], "Trailer");
    EXPECT_FALSE(trailer.contains("IndexNumber"));

    const Json season = plexItemToJellyfin(Json{{"type", "season"}, {"leafCount", 10}, {"viewedLeafCount", 10}});
    EXPECT_EQ(season["UserData"]["Played"], true);
    EXPECT_EQ(season["UserData"]["UnplayedItemCount"], 0);
    EXPECT_EQ(season["ChildCount"], 10);
    const Json empty = plexItemToJellyfin(Json{{"type", "season"}, {"leafCount", 0}, {"viewCount", 4}});
    EXPECT_EQ(empty["UserData"]["Played"], false);

    for (const Json& rating : {Json(10), Json(10.0)})
        EXPECT_EQ(plexItemToJellyfin(Json{{"userRating", rating}})["UserData"]["IsFavorite"], true);
    EXPECT_EQ(plexItemToJellyfin(Json{{"userRating", 9.5}})["UserData"]["IsFavorite"], false);

    const Json critics = plexItemToJellyfin(Json{{"rating", 8.6}, {"ratingImage", "rottentomatoes://image.rating.ripe"}});
    EXPECT_EQ(critics["CriticRating"], 86);
    EXPECT_FALSE(critics.contains("CommunityRating"));
    EXPECT_EQ(plexItemToJellyfin(Json{{"rating", 7.5}})["CommunityRating"], 7.5);

    const Json noDuration = plexItemToJellyfin(Json{{"duration", 0}, {"viewOffset", 5}});
    EXPECT_FALSE(noDuration["UserData"].contains("PlayedPercentage"));

    const Json track = plexItemToJellyfin(Json{{"type", "track"}, {"grandparentTitle", "Band"}, {"grandparentRatingKey", 40},
                                               {"originalTitle", "Guest"}, {"parentTitle", "Album"}, {"parentRatingKey", 41},
                                               {"parentThumb", "/library/metadata/41/thumb/1"}});
    EXPECT_EQ(track["MediaType"], "Audio");
    EXPECT_EQ(track["AlbumArtists"], Json::parse(R"([{"Name": "Band", "Id": "40"}])"));
    EXPECT_EQ(track["Artists"], Json::array({"Guest"}));
    EXPECT_EQ(track["AlbumId"], "41");
    EXPECT_EQ(track["AlbumPrimaryImageTag"], "/library/metadata/41/thumb/1");

    // A present attribute of the wrong kind fails the whole conversion.
    EXPECT_THROW(plexItemToJellyfin(Json{{"duration", "long"}}), ResponseTypeError);
    EXPECT_THROW(plexItemToJellyfin(Json{{"Media", "none"}}), ResponseTypeError);
}

TEST(PlexItemMapper, SectionsPeopleAndIdentifiers)
{
    EXPECT_JSON_EQ(plexSectionToView(Json{{"key", 3}, {"title", "Films"}, {"type", "movie"}}),
                   Json::parse(R"({"Id": "section-3", "Name": "Films", "Type": "CollectionFolder",
                                   "CollectionType": "movies", "IsFolder": true, "ImageTags": {}})"));
    EXPECT_EQ(plexSectionToView(Json{{"key", "4"}, {"type", "clip"}})["CollectionType"], "mixed");
    EXPECT_JSON_EQ(plexPersonToJellyfin(Json{{"id", 12}, {"tag", "Ann"}, {"thumb", "/t"}}),
                   Json::parse(R"({"Id": "person-12", "Name": "Ann", "Type": "Person", "ImageTags": {"Primary": "/t"}})"));

    const auto source = plexSourceOf(QStringLiteral("123-1"));
    EXPECT_EQ(source.ratingKey, QStringLiteral("123"));
    EXPECT_EQ(source.mediaIndex, 1);
    EXPECT_EQ(plexSourceOf(QStringLiteral("abc")).ratingKey, QStringLiteral("abc"));
    EXPECT_EQ(plexSourceOf(QStringLiteral("a-b")).ratingKey, QStringLiteral("a"));
    EXPECT_EQ(plexSourceOf(QStringLiteral("a-b")).mediaIndex, 0);

    const auto part = plexPartOf(QStringLiteral("part-12-0-2"));
    ASSERT_TRUE(part);
    EXPECT_EQ(part->ratingKey, QStringLiteral("12"));
    EXPECT_EQ(part->mediaIndex, 0);
    EXPECT_EQ(part->partIndex, 2);
    EXPECT_FALSE(plexPartOf(QStringLiteral("part-x-0-2")));

    const Json result = plexItemsResult(Json::array({1, 2}), 5);
    EXPECT_EQ(result, (Json{{"Items", {1, 2}}, {"TotalRecordCount", 2}, {"StartIndex", 5}}));
}

} // namespace
} // namespace orvane
