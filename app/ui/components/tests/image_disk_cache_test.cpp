// The image disk cache against a loopback image server: artwork addressed with a token is
// fetched with the token on the wire, while nothing under the cache folder (files, names,
// index) holds it; a fresh file is served from disk, a stale one revalidated with its eTag.
#include "app/ui/components/artwork_image_provider.h"
#include "app/ui/components/artwork_request_scheduler.h"
#include "app/ui/components/decoded_image_cache.h"
#include "app/ui/components/image_cache_budget.h"
#include "app/ui/components/image_cache_manager.h"
#include "orvane_net/http_error.h"
#include "app/util/artwork_credentials.h"
#include "server_jellyfin/jellyfin_media_server_client.h"

#include "component_test_support.h"

#include <clock/virtual_clock.h>
#include <fake_http/fake_http_server.h>
#include <orvane/testing/run_task.h>

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>


namespace orvane {
namespace {

using testing::FakeHttpServer;
using testing::Response;
using testing::runTask;
using testing::VirtualClock;
using testing::everythingUnder;
using testing::modeOf;
using testing::pngBytes;
using namespace std::chrono_literals;

TEST(ImageDiskCache, TokenisedArtworkLeavesNoTokenOnDisk)
{
    QTemporaryDir root;
    VirtualClock clock;
    FakeHttpServer server;
    server.on("GET", "/Items/42/Images/Primary")
        .respond(Response::bytes(pngBytes(64, 96, Qt::red), "image/png").setHeader("ETag", "\"abc\""));
    ImageDiskCache cache(DevicePerformanceTier::standard, root.path(), clock);
    const QString secret = QStringLiteral("s3cr3t-t0ken");
    const QString url = QString::fromStdString(server.url("/Items/42/Images/Primary?maxWidth=300&api_key="))
        + secret + QStringLiteral("&X-Plex-Token=") + secret + QStringLiteral("&access_token=") + secret
        + QStringLiteral("&ApiKey=") + secret;

    const QString path = runTask(cache.manager().getSingleFile(url));
    EXPECT_FALSE(QImage(path).isNull());
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.lastRequest()->queryValue("api_key"), secret.toStdString()) << "the request carries it";
    EXPECT_EQ(server.lastRequest()->queryValue("maxWidth"), "300");

    cache.index().flush();
    const QString folder = imageCacheDirectoryIn(root.path());
    EXPECT_TRUE(QFile::exists(folder + "/.orvane-image-index.json"));
    const QByteArray onDisk = everythingUnder(root.path());
    EXPECT_FALSE(onDisk.contains(secret.toUtf8())) << "a token reached the cache folder";
    const auto object = cache.index().get(credentialFreeImageUrl(url));
    ASSERT_TRUE(object);
    EXPECT_EQ(object->url, QString::fromStdString(server.url("/Items/42/Images/Primary?maxWidth=300")));
    EXPECT_EQ(object->eTag, "\"abc\"");
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(folder + "/.orvane-image-index.json"), 0600u);

    // Another token for the same artwork is the same cache entry, served from disk.
    const QString otherToken = QString(url).replace(secret, QStringLiteral("another"));
    EXPECT_EQ(runTask(cache.manager().getSingleFile(otherToken)), path);
    EXPECT_EQ(server.requestCount(), 1u);

    // Once stale, it is revalidated with its eTag; 304 keeps the file.
    server.on("GET", "/Items/42/Images/Primary").respond(Response::status(304));
    clock.advance(std::chrono::hours(24 * 8));
    EXPECT_EQ(runTask(cache.manager().getSingleFile(url)), path);
    ASSERT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(server.lastRequest()->header("If-None-Match"), "\"abc\"");
    EXPECT_FALSE(server.lastRequest()->header("x-orvane-image-priority"));
}

TEST(ImageDiskCache, SessionArtworkCarriesTheServersAuthorizationAndOnlyThere)
{
    QTemporaryDir root;
    VirtualClock clock;
    FakeHttpServer server;
    FakeHttpServer elsewhere;
    // Like a current Jellyfin server: a tile without a credential is refused.
    const auto tile = [](const testing::RecordedRequest& r) {
        const auto auth = r.header("Authorization");
        return auth && auth->find("Token=\"tok\"") != std::string::npos
            ? Response::bytes(pngBytes(32, 18, Qt::blue), "image/png")
            : Response::status(401);
    };
    server.on("GET", "/Videos/i/Trickplay/320/0.jpg").handle(tile);
    elsewhere.on("GET", "/poster.png").respond(Response::bytes(pngBytes(8, 12, Qt::green), "image/png"));
    ImageDiskCache cache(DevicePerformanceTier::standard, root.path(), clock);
    JellyfinMediaServerClient client(QString::fromStdString(server.origin()),
                                     DeviceInfo{"dev-1", "Desk", "Tarsel for Linux", "1.0"});
    client.setAccessToken(QStringLiteral("tok"));
    const QString tileUrl = client.imageApi().getTrickplayTileImageUrl(QStringLiteral("i"), 0, std::nullopt, 320);

    EXPECT_THROW(runTask(cache.manager().getSingleFile(tileUrl)), HttpError) << "no session, no credential";
    setArtworkCredentialSource([&](const QString& url) { return client.artworkRequestHeaders(url); });
    EXPECT_FALSE(QImage(runTask(cache.manager().getSingleFile(tileUrl))).isNull());
    EXPECT_TRUE(server.lastRequest()->header("Authorization"));
    runTask(cache.manager().getSingleFile(QString::fromStdString(elsewhere.url("/poster.png"))));
    setArtworkCredentialSource({});
    EXPECT_FALSE(elsewhere.lastRequest()->header("Authorization")) << "another origin gets nothing";
}

TEST(ImageDiskCache, MissingArtworkFailsWithItsStatusAndStoresNothing)
{
    QTemporaryDir root;
    VirtualClock clock;
    FakeHttpServer server;
    ImageDiskCache cache(DevicePerformanceTier::reduced, root.path(), clock);
    EXPECT_EQ(cache.scheduler().maxInFlight(), 2);
    EXPECT_EQ(cache.manager().config().maxNrOfCacheObjects, 4000);
    try {
        runTask(cache.manager().getSingleFile(QString::fromStdString(server.url("/nothing.png"))));
        ADD_FAILURE() << "no failure";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.status(), 404);
    }
    EXPECT_TRUE(cache.index().getAllObjects().empty());
    EXPECT_EQ(cache.scheduler().inFlight(), 0) << "the slot is released";
}

// Requests for an artwork already on its way wait for that download instead of fetching it
// again; a failed download fails each of them and is not remembered.
TEST(ImageDiskCache, ConcurrentRequestsForOneArtworkShareOneDownload)
{
    QTemporaryDir root;
    VirtualClock clock;
    FakeHttpServer server;
    const std::string path = "/Items/7/Images/Primary";
    server.on("GET", path).respond(Response::status(404));
    ImageDiskCache cache(DevicePerformanceTier::standard, root.path(), clock);
    const QString url = QString::fromStdString(server.url(path + "?maxWidth=100"));
    auto three = [&]() -> QCoro::Task<QStringList> {
        QCoro::Task<QString> first = cache.manager().getSingleFile(url);
        QCoro::Task<QString> second = cache.manager().getSingleFile(url);
        QCoro::Task<QString> third = cache.manager().getSingleFile(url);
        QStringList out;
        for (QCoro::Task<QString>* task : {&first, &second, &third}) {
            try {
                out << co_await std::move(*task);
            } catch (const HttpError& e) {
                out << QStringLiteral("failed %1").arg(e.status().value_or(0));
            }
        }
        co_return out;
    };
    EXPECT_EQ(runTask(three()), QStringList({"failed 404", "failed 404", "failed 404"}));
    EXPECT_EQ(server.requestCount(), 1u);

    server.on("GET", path).respond(Response::bytes(pngBytes(32, 48, Qt::blue), "image/png"));
    const QStringList paths = runTask(three());
    EXPECT_EQ(server.requestCount(), 2u) << "the failure was not kept";
    ASSERT_EQ(paths.size(), 3);
    EXPECT_EQ(paths[1], paths[0]);
    EXPECT_EQ(paths[2], paths[0]);
    EXPECT_EQ(QImage(paths[0]).size(), QSize(32, 48));
    EXPECT_EQ(cache.index().getAllObjects().size(), 1u);
    EXPECT_EQ(cache.scheduler().inFlight(), 0);
}

TEST(ImageDiskCache, TierSettings)
{
    EXPECT_EQ(imageDiskCacheSettingsFor(DevicePerformanceTier::standard).maxObjects, 8000);
    EXPECT_EQ(imageDiskCacheSettingsFor(DevicePerformanceTier::standard).maxInFlight, 4);
    EXPECT_EQ(imageDiskCacheSettingsFor(DevicePerformanceTier::reduced).maxObjects, 4000);
    EXPECT_EQ(imageDiskCacheSettingsFor(DevicePerformanceTier::reduced).maxInFlight, 2);
}

TEST(ImageDiskCache, CacheRootIsThePrivateXdgCacheFolder)
{
    QTemporaryDir home;
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(false);
    const QString root = orvaneCacheRoot();
    QStandardPaths::setTestModeEnabled(true);
    if (saved.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", saved);
    EXPECT_EQ(root, home.path() + "/orvane");
    EXPECT_EQ(modeOf(root), 0700u);
    EXPECT_EQ(imageCacheDirectoryIn(root), home.path() + "/orvane/libCachedImageData");
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

TEST(ArtworkMemory, PrecacheDecodesAtTheBoundedWidthAndEvictDropsEverySize)
{
    QTemporaryDir root;
    FakeHttpServer server;
    server.on("GET", "/b.png").respond(Response::bytes(pngBytes(64, 96, Qt::green), "image/png"));
    ImageDiskCache cache(DevicePerformanceTier::standard, root.path());
    DecodedImageCache::instance().clear();
    const QString url = QString::fromStdString(server.url("/b.png?api_key=k"));
    EXPECT_TRUE(runTask(precacheArtwork(url, 32)));
    EXPECT_TRUE(runTask(precacheArtwork(url, 48)));
    EXPECT_EQ(server.requestCount(), 1u) << "the second size comes from the disk cache";
    EXPECT_EQ(DecodedImageCache::instance().count(), 2);
    const auto small = DecodedImageCache::instance().find(DecodedImageCache::keyFor(credentialFreeImageUrl(url), 32, 0));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), QSize(32, 48)) << "64 by 96 decoded at width 32";
    EXPECT_EQ(server.lastRequest()->header("x-orvane-image-priority"), std::nullopt) << "the header never leaves the app";
    evictArtwork(url);
    EXPECT_EQ(DecodedImageCache::instance().count(), 0);
}

TEST(ArtworkMemory, LeastRecentlyUsedGoFirstWithinBothLimits)
{
    DecodedImageCache memory(2, 1 << 20);
    QImage image(16, 16, QImage::Format_RGB32);
    memory.insert("a 1x0", image);
    memory.insert("b 1x0", image);
    ASSERT_TRUE(memory.find("a 1x0"));
    memory.insert("c 1x0", image);
    EXPECT_TRUE(memory.find("a 1x0"));
    EXPECT_FALSE(memory.find("b 1x0")) << "the least recently used went";
    memory.setLimits(10, image.sizeInBytes());
    EXPECT_EQ(memory.count(), 1) << "the byte limit holds too";
}

} // namespace
} // namespace orvane
