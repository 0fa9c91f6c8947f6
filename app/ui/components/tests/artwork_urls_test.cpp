// The shared artwork addresses.
#include "app/ui/components/artwork_urls.h"
#include "server_core/api/image_api.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace orvane {
namespace {

// Records the primary-image address asked for (item, height, tag).
struct Images : ImageApi {
    QString getPrimaryImageUrl(const QString& id, std::optional<int>, std::optional<int> h,
                               const std::optional<QString>& tag) override
    {
        return QStringLiteral("%1/%2/%3").arg(id).arg(h.value_or(0)).arg(tag.value_or("-"));
    }
    QString getBackdropImageUrl(const QString&, int, int, const std::optional<QString>&) override { return {}; }
    QString getThumbImageUrl(const QString&, int, const std::optional<QString>&) override { return {}; }
    QString getBannerImageUrl(const QString&, int, const std::optional<QString>&) override { return {}; }
    QString getLogoImageUrl(const QString&, int, const std::optional<QString>&) override { return {}; }
    QString getChapterImageUrl(const QString&, int, int, const std::optional<QString>&) override { return {}; }
    QString getUserImageUrl(const QString&) override { return {}; }
    QString getTrickplayTileImageUrl(const QString&, int, const std::optional<QString>&, int) override { return {}; }
};

TEST(ArtworkUrls, MusicCovers)
{
    Images images;
    struct Case {
        const char* item;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases = {
        {R"({"Id":"t","Type":"Audio","AlbumId":"al","AlbumPrimaryImageTag":"at","ImageTags":{"Primary":"own"}})", "al/300/at"},
        {R"({"Id":"t","Type":"Audio","AlbumPrimaryImageTag":"at","ImageTags":{"Primary":"own"}})", "t/300/own"},
        {R"({"Id":"t","Type":"Audio","AlbumPrimaryImageTag":"at"})", std::nullopt},
        {R"({"Id":"a","Type":"MusicAlbum","AlbumId":"x","AlbumPrimaryImageTag":"at","ImageTags":{"Primary":"p"}})", "a/300/p"},
        {R"({"Id":5,"ImageTags":"broken"})", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(audioArtUrl(nlohmann::ordered_json::parse(c.item), &images, 300), c.expected) << c.item;
    EXPECT_EQ(audioArtUrl(nlohmann::ordered_json::parse(cases[0].item), nullptr, 300), std::nullopt);
}

TEST(ArtworkUrls, GenreBackdrops)
{
    const QStringList seven = {"/1.jpg", "/2.jpg", "/3.jpg", "/4.jpg", "/5.jpg", "/6.jpg", "/7.jpg"};
    EXPECT_EQ(seerrGenreBackdropUrl(10764, seven), kTmdbImageBase + "/t/p/w1280_filter(duotone,552c01,d47c1d)/5.jpg");
    EXPECT_EQ(seerrGenreBackdropUrl(1, seven.mid(0, 3)), kTmdbImageBase + "/t/p/w1280_filter(duotone,1F2937,D1D5DB)/3.jpg");
    EXPECT_EQ(seerrGenreBackdropUrl(28, {}), std::nullopt);
}

} // namespace
} // namespace orvane
