#include "app/util/trailer_utils.h"

#include <orvane/testing/run_task.h>

#include <gtest/gtest.h>

using namespace orvane;

namespace {
Json credit(int id, const char* title, const char* date, const char* extraKey = nullptr, const char* extraValue = nullptr)
{
    Json e = {{"id", id}, {"mediaType", "movie"}, {"title", title}, {"posterPath", "/p.jpg"}};
    if (date)
        e["releaseDate"] = date;
    if (extraKey)
        e[extraKey] = extraValue;
    return e;
}
QStringList titles(const std::vector<Json>& v)
{
    QStringList out;
    for (const auto& e : v)
        out << QString::fromStdString(e.contains("title") ? e["title"].get<std::string>() : e["Name"].get<std::string>());
    return out;
}
} // namespace

TEST(Trailers, DetectionAndChoice)
{
    EXPECT_TRUE(hasTrailer(Json{{"Name", "x"}}, {Json{{"ExtraType", "Trailer"}}}));
    EXPECT_FALSE(hasTrailer(Json{{"RemoteTrailers", Json::array()}}, {}));
    EXPECT_TRUE(hasTrailer(Json{{"RemoteTrailers", {{{"Url", "u"}}}}}, {}));
    EXPECT_TRUE(hasTrailer(Json{{"LocalTrailerCount", 1}}, {}));

    const TrailerChoice subtitled(QString("  Main Trailer  [SUBTITLED]  "), {}, {}, {},
                                  QString("https://www.youtube.com/watch?v=abc123"));
    EXPECT_EQ(subtitled.trailerTitle, "Main Trailer");
    EXPECT_TRUE(subtitled.isSubtitled);
    EXPECT_EQ(subtitled.youTubeId, QString("abc123"));
    EXPECT_EQ(subtitled.thumbnailUrl(), QString("https://i.ytimg.com/vi/abc123/mqdefault.jpg"));
    const TrailerChoice middle(QString("A [Subtitled] B"));
    EXPECT_EQ(middle.trailerTitle, "A [Subtitled] B");
    EXPECT_FALSE(middle.isSubtitled);
    EXPECT_EQ(extractYouTubeVideoId("https://youtu.be/xyz"), QString("xyz"));
    EXPECT_EQ(extractYouTubeVideoId("https://www.youtube.com/embed/e1"), QString("e1"));
    EXPECT_EQ(extractYouTubeVideoId("https://vimeo.com/1"), std::nullopt);
}

TEST(Trailers, ExternalOpenOnlyForHttpAndHttps)
{
    QList<QUrl> opened;
    const UrlOpener record = [&](const QUrl& url) {
        opened << url;
        return true;
    };
    EXPECT_TRUE(launchTrailerExternally("https://www.youtube.com/watch?v=a", record));
    EXPECT_TRUE(launchTrailerExternally("http://trailers.example/t.mp4", record));
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "smb://host/share", "not a url", ""})
        EXPECT_FALSE(launchTrailerExternally(refused, record)) << refused;
    EXPECT_EQ(opened.size(), 2);
}

TEST(PersonCredits, OrderingAndMerging)
{
    const std::vector<Json> credits = {credit(1, "Alpha", "2020-05-01"), credit(2, "Undated", nullptr),
                                       credit(3, "Beta", "2020-05-01")};
    EXPECT_EQ(titles(sortSeerrCredits(credits, "releaseDateDesc")), QStringList({"Beta", "Alpha", "Undated"}));
    EXPECT_EQ(titles(sortSeerrCredits(credits, "releaseDateAsc")), QStringList({"Alpha", "Beta", "Undated"}));
    EXPECT_EQ(titles(sortSeerrCredits({credit(1, "b", nullptr), credit(2, "A", nullptr)}, "alphabetical")),
              QStringList({"A", "b"}));

    const auto crew = groupSeerrCredits({credit(7, "Film", nullptr, "job", "Director"), credit(7, "Film", nullptr, "job", "Writer"),
                                         credit(8, "Other", nullptr, "job", "Editor")},
                                        true);
    ASSERT_EQ(crew.size(), 2u);
    EXPECT_EQ(crew[0]["job"], "Director, Writer");
    const auto cast = groupSeerrCredits({credit(7, "Film", nullptr, "character", "Hero"),
                                         credit(7, "Film", nullptr, "character", "Hero")},
                                        false);
    ASSERT_EQ(cast.size(), 1u);
    EXPECT_EQ(cast[0]["character"], "Hero");

    const std::vector<Json> films = {Json{{"Name", "Banana"}, {"ProductionYear", 2001}}, Json{{"Name", "apple"}, {"ProductionYear", 1999}},
                                     Json{{"Name", "Cherry"}, {"PremiereDate", "2001-06-01T00:00:00.0000000Z"}},
                                     Json{{"Name", "None"}}};
    EXPECT_EQ(titles(sortJellyfinFilmography(films, "alphabetical")), QStringList({"apple", "Banana", "Cherry", "None"}));
    EXPECT_EQ(titles(sortJellyfinFilmography(films, "releaseDateAsc")), QStringList({"apple", "Banana", "Cherry", "None"}));
    EXPECT_EQ(titles(sortJellyfinFilmography(films, "releaseDateDesc")), QStringList({"Cherry", "Banana", "apple", "None"}));
}

TEST(PersonCredits, LoadingFiltersAndSortsByLabel)
{
    SeerrPersonCredits raw;
    raw.cast = {credit(1, "apple", nullptr), credit(2, "Banana", nullptr), Json{{"id", 3}, {"title", "NoPoster"}}};
    raw.crew = {credit(4, "Kept", nullptr, "job", "Director"), credit(5, "Dropped", nullptr, "job", "SPECIAL THANKS"),
                credit(6, "NoJob", nullptr)};
    const auto loaded = orvane::testing::runTask(loadSeerrPersonCredits(
        [raw](int id) -> QCoro::Task<SeerrPersonCredits> {
            EXPECT_EQ(id, 42);
            co_return raw;
        },
        42));
    EXPECT_EQ(titles(loaded.cast), QStringList({"Banana", "apple"}));
    EXPECT_EQ(titles(loaded.crew), QStringList({"Kept", "NoJob"}));
}
