// The item record over hand-made item maps of every kind (films, series, episodes, music,
// books, live TV and items mapped from Plex): a table of getters per item, the strict reads
// that fail, the classification rules, and the derived reads screens use.
#include <gtest/gtest.h>

#include "app/data/models/aggregated_item.h"
#include "server_core/network/http_types.h"
#include "server_plex/plex_item_mapper.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace orvane {
namespace {

AggregatedItem item(const char* json) { return AggregatedItem::fromServer(Json::parse(json), QStringLiteral("srv")); }

std::string show(const std::optional<QString>& v) { return v ? v->toStdString() : "<none>"; }
std::string show(const QString& v) { return v.toStdString(); }
std::string show(const QStringList& v) { return v.join(QLatin1Char('|')).toStdString(); }
std::string show(bool v) { return v ? "true" : "false"; }
std::string show(std::int64_t v) { return std::to_string(v); }
std::string show(const std::optional<std::int64_t>& v) { return v ? std::to_string(*v) : "<none>"; }
std::string show(const std::optional<double>& v) { return v ? QString::number(*v).toStdString() : "<none>"; }
std::string show(const std::optional<bool>& v) { return v ? show(*v) : "<none>"; }
std::string show(const std::optional<std::chrono::microseconds>& v)
{
    return v ? std::to_string(v->count()) + "us" : "<none>";
}
std::string show(const std::optional<QDateTime>& v)
{
    return v ? v->toUTC().toString(Qt::ISODate).toStdString() : "<none>";
}

using Getter = std::function<std::string(const AggregatedItem&)>;
#define G(name) {#name, [](const AggregatedItem& i) { return show(i.name()); }}

struct Row {
    const char* label;
    const char* json; // or null with `plex`
    std::vector<std::pair<std::string, std::string>> expected;
    const char* plex = nullptr;
};

const std::map<std::string, Getter> kGetters = {
    G(name), G(type), G(overview), G(officialRating), G(album), G(albumArtist), G(seriesName), G(albumId),
    G(seriesId), G(seasonId), G(parentId), G(artists), G(indexNumber), G(parentIndexNumber), G(productionYear),
    G(criticRating), G(childCount), G(runTimeTicks), G(runtime), G(communityRating), G(premiereDate),
    G(dateCreated), G(tmdbId), G(primaryImageTag), G(thumbImageTag), G(logoImageTag), G(backdropImageTags),
    G(parentBackdropImageTags), G(parentBackdropItemId), G(seriesPrimaryImageTag), G(seriesLogoImageTag),
    G(albumPrimaryImageTag), G(isPlayed), G(isFavorite), G(playbackPositionTicks), G(playbackPosition),
    G(lastPlayedDate), G(isAudioLike), G(isAudiobook), G(isComic), G(playedPercentage), G(unplayedItemCount),
    G(channelId), G(personalRating), G(personalRatingLikes), G(tagline), G(productionLocations),
    G(localTrailerCount), G(partCount), G(endDate), G(canDelete), G(isFolder), G(bannerImageTag), G(seerrMediaType), G(imdbId),
    G(genres), G(videoCodec), G(videoResolution), G(hdrType), G(audioChannels), G(channelLayout), G(audioCodec),
    G(audioProfile), G(audioSampleRateHz), G(audioBitDepth), G(audioBitRate), G(audioContainer), G(isLosslessAudio),
    G(displayTitle), G(subtitle),
};

const char* kPlexEpisode = R"({"ratingKey": 301, "type": "episode", "title": "Pilot", "index": 2, "parentIndex": 1,
  "grandparentTitle": "Night Shift", "grandparentRatingKey": 300, "parentRatingKey": 310, "year": 2021,
  "duration": 1800000, "contentRating": "TV-14", "viewCount": 1,
  "Media": [{"id": 9, "container": "mkv", "Part": [{"id": 10, "key": "/library/parts/10/f.mkv",
     "Stream": [{"id": 1, "streamType": 1, "codec": "hevc", "width": 3840, "height": 2160, "DOVIPresent": true,
                 "DOVIProfile": 8, "colorTrc": "smpte2084"},
                {"id": 2, "streamType": 2, "codec": "truehd", "channels": 8, "default": true}]}]}]})";

const char* kPlexTrack = R"({"ratingKey": 501, "type": "track", "title": "Low Tide", "index": 3, "parentIndex": 1,
  "parentTitle": "Shorelines", "grandparentTitle": "The Harbour Band", "parentYear": 2018, "duration": 240000,
  "Media": [{"id": 1, "container": "flac", "Part": [{"id": 2, "key": "/library/parts/2/f.flac",
     "Stream": [{"id": 3, "streamType": 2, "codec": "flac", "channels": 2, "samplingRate": 96000, "bitDepth": 24}]}]}]})";

const std::vector<Row> kRows = {
    {"film", R"({"Id": 603, "Name": "The Long Film", "Type": "Movie", "ProductionYear": "1999", "CriticRating": 86.7,
       "RunTimeTicks": 72000000000, "CommunityRating": 8, "OfficialRating": "R", "PremiereDate": "1999-03-31T00:00:00Z",
       "DateCreated": "0001-01-01T00:00:00Z", "ProviderIds": {"Tmdb": 603, "Imdb": null, "imdb": "tt0133093"},
       "ImageTags": {"Primary": "p1", "Banner": "b1"}, "BackdropImageTags": ["bd1", null, 7],
       "Genres": ["Drama", "Drama", 5, "Thriller"], "Taglines": ["Free your mind."], "PartCount": "2",
       "MediaStreams": [{"Type": "Video", "Codec": "h264", "Width": 1920, "Height": 800,
                         "VideoRangeType": "SDR", "VideoRange": "HDR"},
                        {"Type": "Audio", "Codec": "ac3", "Channels": 2, "BitRate": 0},
                        {"Type": "Audio", "Codec": "eac3", "Channels": 6, "IsDefault": true, "BitRate": 0}],
       "MediaSources": [{"Container": "mkv", "Bitrate": 0}, {"Container": "mp4", "Bitrate": 640000.9}],
       "UserData": {"Played": true, "PlaybackPositionTicks": "15", "PlayedPercentage": 12.5, "Rating": 7,
                    "Likes": true}})",
     {{"name", "The Long Film"}, {"type", "Movie"}, {"productionYear", "1999"}, {"criticRating", "86"},
      {"runtime", "7200000000us"}, {"communityRating", "8"}, {"premiereDate", "1999-03-31T00:00:00Z"},
      {"dateCreated", "<none>"}, {"tmdbId", "603"}, {"imdbId", "tt0133093"}, {"primaryImageTag", "p1"},
      {"bannerImageTag", "b1"}, {"backdropImageTags", "bd1|7"}, {"genres", "Drama|Thriller"},
      {"tagline", "Free your mind."}, {"partCount", "2"}, {"localTrailerCount", "0"}, {"videoCodec", "h264"},
      {"videoResolution", "1080p"}, {"hdrType", "HDR"}, {"audioCodec", "eac3"}, {"audioChannels", "6"},
      {"channelLayout", "5.1"}, {"audioBitRate", "640000"}, {"audioContainer", "mkv"}, {"isLosslessAudio", "false"},
      {"isPlayed", "true"}, {"playbackPositionTicks", "15"}, {"playbackPosition", "1us"}, {"playedPercentage", "12.5"},
      {"personalRating", "7"}, {"personalRatingLikes", "true"}, {"subtitle", "1999  \u2022 1080p"},
      {"displayTitle", "The Long Film"}, {"isFolder", "false"}, {"isAudioLike", "false"}}},
    {"series", R"({"Id": "s1", "Name": "Night Shift", "Type": "Series", "ChildCount": 3, "Status": "Continuing",
       "ImageTags": {"Primary": "sp", "Thumb": "st", "Logo": "sl"}, "UserData": {"UnplayedItemCount": "4"},
       "ProductionLocations": ["Oslo", null, "Bergen"]})",
     {{"type", "Series"}, {"childCount", "3"}, {"isFolder", "true"}, {"thumbImageTag", "st"}, {"logoImageTag", "sl"},
      {"unplayedItemCount", "4"}, {"productionLocations", "Oslo|Bergen"}, {"isPlayed", "false"},
      {"playbackPosition", "<none>"}, {"subtitle", "<none>"}, {"runtime", "<none>"}}},
    {"episode", R"({"Id": "e1", "Name": "Pilot", "Type": "Episode", "SeriesName": " Night Shift ", "SeriesId": 1234,
       "SeasonId": "se1", "IndexNumber": "7", "ParentIndexNumber": 1.9, "ParentBackdropItemId": 1234,
       "ParentBackdropImageTags": ["pb"], "SeriesPrimaryImageTag": "sp", "ParentLogoImageTag": "pl",
       "RunTimeTicks": 0, "UserData": {"LastPlayedDate": "2024-05-01T10:00:00.0000000Z", "IsFavorite": true}})",
     {{"seriesId", "1234"}, {"seasonId", "se1"}, {"indexNumber", "7"}, {"parentIndexNumber", "1"},
      {"parentBackdropItemId", "1234"}, {"parentBackdropImageTags", "pb"}, {"seriesPrimaryImageTag", "sp"},
      {"seriesLogoImageTag", "pl"}, {"runtime", "0us"}, {"isFavorite", "true"},
      {"lastPlayedDate", "2024-05-01T10:00:00Z"}, {"displayTitle", " Night Shift  - S1:E7 - Pilot"},
      {"subtitle", "S1:E7 - Night Shift"}, {"primaryImageTag", "<none>"}}},
    {"music album", R"({"Id": "a1", "Name": "Shorelines", "Type": "MusicAlbum", "AlbumArtist": "  ",
       "AlbumArtists": [{"Name": "  The Harbour Band "}], "Artists": ["x", null, 5], "ProductionYear": 1999,
       "AlbumPrimaryImageTag": "ap"})",
     {{"artists", "x|5"}, {"albumPrimaryImageTag", "ap"}, {"subtitle", "The Harbour Band (1999)"},
      {"isAudioLike", "false"}}},
    {"music track", R"({"Id": "t1", "Name": "Low Tide", "Type": "Audio", "Album": "Shorelines", "AlbumId": 77,
       "AlbumArtist": "The Harbour Band", "MediaStreams": [{"Type": "Audio", "Codec": "FLAC", "Channels": "2",
       "SampleRate": 96000, "BitDepth": 24, "Profile": "lossless"}]})",
     {{"album", "Shorelines"}, {"albumId", "77"}, {"albumArtist", "The Harbour Band"}, {"isAudioLike", "true"},
      {"audioCodec", "FLAC"}, {"channelLayout", "Stereo"}, {"audioSampleRateHz", "96000"}, {"audioBitDepth", "24"},
      {"audioProfile", "lossless"}, {"isLosslessAudio", "true"}, {"isAudiobook", "false"},
      {"subtitle", "The Harbour Band"}, {"videoResolution", "<none>"}}},
    {"audiobook by length", R"({"Id": "b1", "Name": "Long Read", "Type": "Audio", "MediaType": "Audio",
       "Chapters": [{"Name": "One"}], "RunTimeTicks": 18000000001})",
     {{"isAudiobook", "true"}, {"isComic", "false"}}},
    {"audio of exactly 30 minutes", R"({"Id": "b2", "Type": "Audio", "MediaType": "Audio",
       "Chapters": [{"Name": "One"}], "RunTimeTicks": 18000000000})",
     {{"isAudiobook", "false"}}},
    {"short audio in a books library", R"({"Id": "b3", "Type": "Audio", "MediaType": "Audio",
       "ParentCollectionType": "books", "RunTimeTicks": 10})",
     {{"isAudiobook", "true"}}},
    {"comic by upper-case path", R"({"Id": "c1", "Name": "Issue 1", "Type": "Book", "Path": "/comics/Issue1.CBZ"})",
     {{"isComic", "true"}, {"isAudiobook", "false"}}},
    {"comic path with a query", R"({"Id": "c2", "Type": "Book", "Path": "/get/issue.cbr?token=1"})",
     {{"isComic", "true"}}},
    {"media source path with a query is no comic", R"({"Id": "c3", "Type": "Book",
       "MediaSources": [{"Path": "/get/issue.cbr?token=1"}], "Path": "/x/issue."})",
     {{"isComic", "false"}}},
    {"live TV programme", R"({"Id": "p1", "Name": "News", "Type": "Program", "EpisodeTitle": " \\\"Late\\\" ",
       "ChannelId": 42, "EndDate": "2024-01-01T20:00:00Z", "CanDelete": true})",
     {{"subtitle", "\"Late\""}, {"channelId", "42"}, {"endDate", "2024-01-01T20:00:00Z"}, {"canDelete", "true"}}},
    {"programme whose episode title is its name", R"({"Id": "p2", "Name": "News ", "Type": "Program",
       "EpisodeTitle": "News", "ProductionYear": 2024})",
     {{"subtitle", "2024"}}},
    {"Seerr item", R"({"Id": "tt1", "Name": "Coming Soon", "SeerrMediaType": "tv", "SeerrStatus": "3"})",
     {{"seerrMediaType", "tv"}, {"partCount", "1"}, {"name", "Coming Soon"}}},
    {"Plex episode", nullptr,
     {{"type", "Episode"}, {"seriesName", "Night Shift"}, {"seriesId", "300"}, {"indexNumber", "2"},
      {"parentIndexNumber", "1"}, {"runtime", "1800000000us"}, {"officialRating", "TV-14"}, {"isPlayed", "true"},
      {"videoResolution", "4K"}, {"videoCodec", "hevc"}, {"audioCodec", "truehd"}, {"channelLayout", "7.1"},
      {"isLosslessAudio", "true"}, {"displayTitle", "Night Shift - S1:E2 - Pilot"}},
     kPlexEpisode},
    {"Plex track", nullptr,
     {{"type", "Audio"}, {"album", "Shorelines"}, {"indexNumber", "3"}, {"isAudioLike", "true"},
      {"audioCodec", "flac"}, {"audioSampleRateHz", "96000"}, {"isLosslessAudio", "true"},
      {"runtime", "240000000us"}},
     kPlexTrack},
};

TEST(AggregatedItem, GetterTableOverEveryKindOfItem)
{
    for (const Row& row : kRows) {
        const AggregatedItem it = row.plex ? AggregatedItem::fromServer(plexItemToJellyfin(Json::parse(row.plex)),
                                                                        QStringLiteral("plex-srv"))
                                           : item(row.json);
        for (const auto& [getter, expected] : row.expected) {
            ASSERT_TRUE(kGetters.count(getter)) << getter;
            EXPECT_EQ(kGetters.at(getter)(it), expected) << row.label << ": " << getter;
        }
    }
}

TEST(AggregatedItem, IdentityFromTheMapAndRecordsSynthesisedAroundIt)
{
    EXPECT_EQ(item(R"({"Id": 12})").id(), QStringLiteral("12"));
    EXPECT_EQ(item(R"({"Name": "no id"})").id(), QString());
    const AggregatedItem fromPlex = AggregatedItem::fromServer(plexItemToJellyfin(Json::parse(kPlexTrack)),
                                                               QStringLiteral("plex-srv"));
    EXPECT_EQ(fromPlex.id(), QStringLiteral("501"));
    EXPECT_EQ(fromPlex.serverId(), QStringLiteral("plex-srv"));

    // The map keeps the server's key order, also through the cache form.
    const AggregatedItem ordered = item(R"({"Zeta": 1, "Id": "x", "Alpha": 2})");
    EXPECT_EQ(ordered.toJson().dump(), R"({"id":"x","serverId":"srv","rawData":{"Zeta":1,"Id":"x","Alpha":2}})");

    const AggregatedItem offline =
        AggregatedItem::fromOffline(QStringLiteral("o1"), QStringLiteral("s"), QByteArrayLiteral(R"({"Name":"Kept"})"));
    EXPECT_EQ(offline.name(), QStringLiteral("Kept"));
    EXPECT_THROW(AggregatedItem::fromOffline(QStringLiteral("o"), QStringLiteral("s"), "[1]"), ResponseTypeError);
    EXPECT_ANY_THROW(AggregatedItem::fromOffline(QStringLiteral("o"), QStringLiteral("s"), "{broken"));
}

TEST(AggregatedItem, StrictReadsFailOnAValueOfTheWrongKind)
{
    EXPECT_THROW(item(R"({"Name": 42})").name(), ResponseTypeError);
    EXPECT_THROW(item(R"({"UserData": "x"})").isPlayed(), ResponseTypeError);
    EXPECT_THROW(item(R"({"UserData": {"Played": 1}})").isPlayed(), ResponseTypeError);
    EXPECT_THROW(item(R"({"ImageTags": ["p"]})").primaryImageTag(), ResponseTypeError);
    EXPECT_THROW(item(R"({"CommunityRating": "8"})").communityRating(), ResponseTypeError);
    EXPECT_THROW(item(R"({"ProviderIds": []})").providerIds(), ResponseTypeError);
    // A "Name" that is neither text nor absent fails the comic test as it fails `name`.
    EXPECT_THROW(item(R"({"Name": 5})").isComic(), ResponseTypeError);
    // Lenient reads convert or fall back instead.
    EXPECT_EQ(item(R"({"IndexNumber": "seven"})").indexNumber(), std::nullopt);
    EXPECT_TRUE(item(R"({"Artists": "one"})").artists().isEmpty());
    EXPECT_EQ(item(R"({"MediaSources": [{"Container": "mkv"}, "x", null]})").mediaSources().size(), 1u);
    EXPECT_EQ(item(R"({"UserData": "x"})").playedPercentage(), std::nullopt);
    const TextPairs ids = item(R"({"ProviderIds": {"Tmdb": 603, "Imdb": null}})").providerIds();
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0].second, QStringLiteral("603"));
    EXPECT_EQ(item(R"({"ProviderIds": {"TMDB": "9"}})").tmdbId(), QStringLiteral("9"));
}

TEST(AggregatedItem, ChangesCopyTheMapAndLeaveTheOriginalAlone)
{
    const AggregatedItem original = item(R"({"Id": "m", "Name": "Film", "UserData": {"IsFavorite": false, "PlayCount": 3}})");
    Json change = Json::object();
    change["IsFavorite"] = true;
    const AggregatedItem changed = original.withUserData(change);
    EXPECT_TRUE(changed.isFavorite());
    EXPECT_FALSE(original.isFavorite());
    EXPECT_EQ(changed.rawData()["UserData"]["PlayCount"], 3);
    EXPECT_EQ(changed.id(), original.id());
    EXPECT_NE(changed.sharedRawData(), original.sharedRawData());
}

TEST(AggregatedItem, DerivedReadsForBadgesAndCredits)
{
    struct Case {
        int width;
        int height;
        bool interlaced;
        const char* label;
    };
    for (const Case& c : {Case{3840, 1600, false, "4K"}, Case{1920, 800, false, "1080p"}, Case{1280, 720, true, "720i"},
                          Case{720, 400, false, "480p"}, Case{640, 360, false, "480p"}, Case{560, 300, false, "SD"},
                          Case{7680, 4320, false, "8K"}, Case{2560, 1440, false, "1440p"}}) {
        Json raw = Json::object();
        raw["MediaStreams"] = Json::array({{{"Type", "Video"}, {"Width", c.width}, {"Height", c.height},
                                            {"IsInterlaced", c.interlaced}}});
        EXPECT_EQ(AggregatedItem::fromServer(raw, QString()).videoResolution(), QString::fromLatin1(c.label))
            << c.width << "x" << c.height;
    }
    const AggregatedItem credits = item(R"({"People": [{"Id": "p", "Role": ""}, {"Id": "q", "Role": "Other"},
        {"Id": "p", "Role": " Captain \n\n First Mate "}]})");
    EXPECT_EQ(credits.roleOf(QStringLiteral("p")), QStringLiteral("Captain, First Mate"));
    EXPECT_EQ(credits.roleOf(QStringLiteral("z")), std::nullopt);
    EXPECT_EQ(item(R"({"MediaStreams": [{"Type": "Audio", "Channels": 3}]})").channelLayout(), QStringLiteral("3ch"));
    EXPECT_FALSE(item(R"({"MediaStreams": [{"Type": "Audio", "Codec": "pcm_s16le"}]})").isLosslessAudio());
    EXPECT_EQ(item(R"({"Type": "Episode", "SeriesName": "Show", "ProductionYear": 2020})").subtitle(),
              QStringLiteral("Show"));

    AggregatedItem::setGenreNameMapper([](const QString& g) { return g == QLatin1String("Sci-Fi") ? QStringLiteral("Science Fiction") : g; });
    EXPECT_EQ(item(R"({"Genres": ["Sci-Fi", "Science Fiction", "Drama"]})").genres(),
              (QStringList{QStringLiteral("Science Fiction"), QStringLiteral("Drama")}));
    AggregatedItem::setGenreNameMapper({});
}

TEST(GuideChannel, FavouriteOnlyWhenExactlyTrue)
{
    auto raw = std::make_shared<const Json>(Json::parse(
        R"({"Id": 7, "Name": "One", "ChannelNumber": "7.1", "ImageTags": {"Primary": "cp"}, "UserData": {"IsFavorite": "yes"}})"));
    const GuideChannel channel = GuideChannel::fromRawItem(raw);
    EXPECT_EQ(channel.id, QStringLiteral("7"));
    EXPECT_EQ(channel.channelNumber, QStringLiteral("7.1"));
    EXPECT_EQ(channel.primaryImageTag, QStringLiteral("cp"));
    EXPECT_FALSE(channel.isFavorite);
    EXPECT_THROW(AggregatedItem(QStringLiteral("7"), QString(), raw).isFavorite(), ResponseTypeError);
}

} // namespace
} // namespace orvane
