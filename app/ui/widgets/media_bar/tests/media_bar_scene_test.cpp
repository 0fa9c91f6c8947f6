// The media bar in an offscreen scene: slides made from a loopback server's item records, with
// their artwork downloaded from it; focus leaves the bar to the rows below and the navigation
// bar above by the arrow keys; each style is drawn and grabbed under the build folder.
#include "app/data/models/aggregated_item.h"
#include "app/ui/components/tests/component_test_support.h"
#include "app/ui/components/image_cache_manager.h"
#include "app/ui/widgets/media_bar/media_bar_qml.h"
#include "app/ui/widgets/media_bar/media_bar_slideshow.h"
#include "server_core/client/media_browser_image_api.h"

#include <clock/virtual_clock.h>
#include <fake_http/fake_http_server.h>
#include <orvane/testing/wait_until.h>

#include <nlohmann/json.hpp>

#include <QBuffer>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace orvane;
using orvane::testing::FakeHttpServer;
using orvane::testing::processPendingEvents;
using orvane::testing::waitUntil;
using orvane::testing::findItem;
using orvane::testing::registerL10nOnce;
using orvane::testing::RecordedRequest;
using orvane::testing::Response;

namespace {

const char* kItems = R"json({"Items":[
 {"Id":"m1","ServerId":"srv","Name":"Harbour Lights","Type":"Movie","ProductionYear":2023,"OfficialRating":"PG-13",
  "CommunityRating":7.8,"RunTimeTicks":67800000000,"Genres":["Drama","Mystery","Crime","Noir"],
  "Overview":"A lighthouse keeper finds a ship's log that predicts the next storm, and the one after it.",
  "BackdropImageTags":["bk1"],"ImageTags":{"Logo":"lg1","Primary":"pr1","Banner":"bn1"},"DateCreated":"2099-01-01T00:00:00Z"},
 {"Id":"s2","ServerId":"srv","Name":"The Quiet Orbit","Type":"Series","ProductionYear":2019,"OfficialRating":"TV-14",
  "CommunityRating":8.4,"Genres":["Science Fiction"],"Overview":"Six strangers wake on a station that drifts between two moons.",
  "BackdropImageTags":["bk2"],"ImageTags":{"Primary":"pr2"}},
 {"Id":"m3","ServerId":"srv","Name":"Copper Valley","Type":"Movie","ProductionYear":2015,"RunTimeTicks":27000000000,
  "Genres":["Western"],"Overview":"Two sisters drive cattle through a valley nobody has mapped.",
  "BackdropImageTags":["bk3"],"ImageTags":{"Logo":"lg3","Primary":"pr3"}},
 {"Id":"m4","ServerId":"srv","Name":"Paper Moons","Type":"Movie","ProductionYear":2021,
  "BackdropImageTags":["bk4"],"ImageTags":{"Primary":"pr4"}},
 {"Id":"m5","ServerId":"srv","Name":"Glass Harvest","Type":"Movie","ProductionYear":2024,"CommunityRating":6.9,
  "BackdropImageTags":["bk5"],"ImageTags":{"Primary":"pr5"}}
]})json";

std::string png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

const QColor kHues[] = {QColor("#1f5f8b"), QColor("#7a3b69"), QColor("#a0522d"), QColor("#2e7d32"), QColor("#6d4c41")};

int indexOf(const std::string& path)
{
    for (int i = 0; i < 5; ++i)
        if (path.find("/Items/" + std::string(1, "msmmm"[i]) + std::to_string(i + 1) + "/") == 0)
            return i;
    return 0;
}

// Artwork for a request path: a painted scene for backdrops and banners, a poster, a logo text.
Response artwork(const RecordedRequest& request)
{
    const int i = indexOf(request.path);
    const QColor hue = kHues[i];
    if (request.path.find("/Logo") != std::string::npos) {
        QImage image(600, 200, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        QFont font;
        font.setPixelSize(84);
        font.setBold(true);
        p.setFont(font);
        p.setPen(QColor("#f5e6b8"));
        p.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("LOGO %1").arg(i + 1));
        return Response::bytes(png(image), "image/png");
    }
    if (request.path.find("/Banner") != std::string::npos) {
        QImage image(1000, 185, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, image.width(), 0);
        g.setColorAt(0, hue.darker(250));
        g.setColorAt(1, hue.lighter(130));
        p.fillRect(image.rect(), g);
        QFont font;
        font.setPixelSize(72);
        font.setBold(true);
        p.setFont(font);
        p.setPen(QColor("#f5e6b8"));
        p.drawText(image.rect().adjusted(0, 0, -40, 0), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("BANNER %1").arg(i + 1));
        return Response::bytes(png(image), "image/png");
    }
    const bool poster = request.path.find("/Primary") != std::string::npos;
    QImage image(poster ? 400 : 1280, poster ? 600 : 720, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, image.width(), image.height());
    g.setColorAt(0, hue.lighter(160));
    g.setColorAt(1, hue.darker(200));
    p.fillRect(image.rect(), g);
    p.setPen(QPen(hue.lighter(200), 6));
    for (int k = 0; k < 8; ++k)
        p.drawEllipse(QPoint(image.width() * 2 / 3, image.height() / 3), 40 + k * 50, 40 + k * 50);
    return Response::bytes(png(image), "image/png");
}

QByteArray fetch(const QString& url)
{
    QNetworkAccessManager nam;
    std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(QUrl(url))));
    waitUntil([&] { return reply->isFinished(); }, std::chrono::seconds(10));
    return reply->readAll();
}

std::vector<MediaBarSlide> slidesFrom(FakeHttpServer& server)
{
    const QString origin = QString::fromStdString(server.origin());
    MediaBrowserImageApi images([origin] { return origin; }, [] { return std::optional<QString>(); });
    const auto body = nlohmann::ordered_json::parse(fetch(origin + QStringLiteral("/Users/u/Items")).toStdString());
    std::vector<MediaBarSlide> slides;
    for (const auto& item : body.at("Items"))
        slides.push_back(MediaBarSlide::fromItem(AggregatedItem::fromServer(item, QStringLiteral("srv")), images));
    return slides;
}

// Every image under `root` has loaded or failed, at least one has loaded, and no backdrop is
// loading its next picture or cross-fading to it. (A backdrop's picture is ready a moment before
// its cross-fade starts: images alone would settle for that moment.)
bool imagesSettled(QQuickItem* root)
{
    int ready = 0;
    bool pending = false;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item->inherits("QQuickImage") && !item->property("source").toUrl().isEmpty()) {
            const int status = item->property("status").toInt(); // 1 ready, 2 loading, 3 error
            ready += status == 1;
            pending = pending || status == 2;
        }
        if (item->property("changing").toBool())
            pending = true;
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    walk(root);
    return ready > 0 && !pending;
}

constexpr const char* kScene = R"qml(
import QtQuick
import Orvane.Design
import Orvane.MediaBar

Window {
    width: 1280; height: 720
    color: Theme.colors.background
    property string barMode: "orvane"
    property var log: []
    Rectangle {
        id: navbar
        objectName: "navbar"
        width: parent.width; height: 48
        color: activeFocus ? "#444" : "#222"
        focus: false
        Keys.onDownPressed: mediaBar.forceActiveFocus()
    }
    HomeMediaBar {
        id: mediaBar
        objectName: "mediaBar"
        y: 48
        width: parent.width
        barHeight: 540
        rowPeekExtent: barMode === "banner" ? 0 : 60
        mode: barMode
        autoAdvance: false
        onMoveDown: { log.push("down"); row.forceActiveFocus() }
        onMoveUp: { log.push("up"); navbar.forceActiveFocus() }
        onExitLeft: { log.push("left"); navbar.forceActiveFocus() }
        onOpenItem: (route) => log.push("open " + route)
        onPlayItem: (route) => log.push("play " + route)
        onRetry: log.push("retry")
    }
    Rectangle {
        id: row
        objectName: "row"
        y: 48 + 540 - mediaBar.rowPeekExtent
        width: parent.width; height: 180
        color: activeFocus ? "#335" : "#223"
        Keys.onUpPressed: mediaBar.forceActiveFocus()
        Row {
            x: 48; y: 20; spacing: 16
            Repeater { model: 8; Rectangle { width: 100; height: 150; radius: 8; color: "#2c2c34" } }
        }
    }
}
)qml";

struct Scene {
    FakeHttpServer server;
    QTemporaryDir cacheRoot;
    std::optional<ImageDiskCache> cache{std::in_place, DevicePerformanceTier::standard, cacheRoot.path()};
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    MediaBarSlideshow* bar = nullptr;
    orvane::testing::VirtualClock clock;
    QQuickItem* mediaBar = nullptr;

    Scene()
    {
        server.on("GET", "/Users/u/Items").respond(Response::json(kItems));
        server.onPrefix("GET", "/Items/").handle(artwork);
        setDefaultImageCacheManager(&cache->manager());
        registerL10nOnce();
        installMediaBar(engine);
        QQmlComponent component(&engine);
        component.setData(kScene, QUrl(QStringLiteral("file:///media_bar_scene.qml")));
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        if (!window) {
            ADD_FAILURE() << component.errorString().toStdString();
            return;
        }
        window->show();
        waitUntil([&] { return window->isExposed(); });
        mediaBar = findItem(window->contentItem(), QStringLiteral("mediaBar"));
        if (!mediaBar) {
            ADD_FAILURE() << "no media bar";
            return;
        }
        bar = mediaBar->property("bar").value<MediaBarSlideshow*>();
        bar->setClock(clock);
        bar->setSlides(slidesFrom(server));
    }
    ~Scene()
    {
        window.reset();
        setDefaultImageCacheManager(nullptr);
        // Artwork still loading ends with the cache's network while the engine that asked for it
        // is still there to take the answers (an answer given after its engine went is never
        // freed).
        cache.reset();
        processPendingEvents();
    }
    QStringList log() const { return window->property("log").toStringList(); }
    QQuickItem* item(const char* name) const { return findItem(window->contentItem(), QString::fromLatin1(name)); }
};

} // namespace

TEST(MediaBarScene, ArrowKeysHandFocusToTheRowsAndTheNavigationBar)
{
    Scene scene;
    ASSERT_TRUE(scene.window && scene.bar);
    ASSERT_EQ(scene.bar->count(), 5);
    scene.mediaBar->forceActiveFocus();
    ASSERT_TRUE(waitUntil([&] { return scene.mediaBar->hasActiveFocus(); }));

    // Right moves on; down hands focus to the row; up from the row comes back; up hands it to
    // the navigation bar; down from there returns.
    QTest::keyClick(scene.window.get(), Qt::Key_Right);
    EXPECT_EQ(scene.bar->currentIndex(), 1);
    QTest::keyClick(scene.window.get(), Qt::Key_Down);
    EXPECT_TRUE(scene.item("row")->hasActiveFocus());
    QTest::keyClick(scene.window.get(), Qt::Key_Up);
    EXPECT_TRUE(scene.mediaBar->hasActiveFocus());
    QTest::keyClick(scene.window.get(), Qt::Key_Up);
    EXPECT_TRUE(scene.item("navbar")->hasActiveFocus());
    QTest::keyClick(scene.window.get(), Qt::Key_Down);
    EXPECT_TRUE(scene.mediaBar->hasActiveFocus());

    // Left goes back a slide, then, on the first slide, leaves to the navigation bar.
    QTest::keyClick(scene.window.get(), Qt::Key_Left);
    EXPECT_EQ(scene.bar->currentIndex(), 0);
    EXPECT_TRUE(scene.mediaBar->hasActiveFocus());
    QTest::keyClick(scene.window.get(), Qt::Key_Left);
    EXPECT_TRUE(scene.item("navbar")->hasActiveFocus());
    EXPECT_EQ(scene.log(), (QStringList{"down", "up", "left"}));

    // Enter opens the current slide's item route.
    scene.mediaBar->forceActiveFocus();
    scene.clock.advance(std::chrono::milliseconds(400)); // past the guard for the key that moved focus here
    QTest::keyClick(scene.window.get(), Qt::Key_Return);
    EXPECT_EQ(scene.log().last(), "open /item/m1?serverId=srv");
}

TEST(MediaBarScene, TheBackdropWaitsForItsArtworkAndSkipsASlidePassedOver)
{
    Scene scene;
    ASSERT_TRUE(scene.window && scene.bar);
    // The second slide's backdrop never arrives.
    scene.server.on("GET", "/Items/s2/Images/Backdrop/0").respond(Response::stall());
    QQuickItem* backdrop = scene.item("backdrop");
    ASSERT_TRUE(backdrop);
    const auto shownUrl = [&] {
        for (const char* name : {"backdropA", "backdropB"}) {
            QQuickItem* layer = findItem(backdrop, QString::fromLatin1(name));
            if (layer->property("current").toBool())
                return layer->property("url").toString();
        }
        return QString();
    };
    ASSERT_TRUE(waitUntil([&] { return shownUrl().contains("/Items/m1/") && imagesSettled(backdrop); }));

    scene.bar->goToPage(1);
    ASSERT_TRUE(scene.server.waitForRequests(1, std::chrono::seconds(5)));
    ASSERT_TRUE(waitUntil([&] { return !scene.server.requestsTo("/Items/s2/Images/Backdrop/0").empty(); }));
    EXPECT_TRUE(shownUrl().contains("/Items/m1/")); // still loading: the old backdrop stays

    scene.bar->goToPage(2);
    ASSERT_TRUE(waitUntil([&] { return shownUrl().contains("/Items/m3/"); }));
    scene.server.releaseStalls();
}

TEST(MediaBarScene, TheErrorPanelHandsFocusOnAndRetries)
{
    Scene scene;
    ASSERT_TRUE(scene.window && scene.bar);
    scene.mediaBar->setProperty("status", QStringLiteral("error"));
    scene.mediaBar->setProperty("errorText", QStringLiteral("The server did not answer"));
    QQuickItem* panel = scene.item("mediaBarStatus");
    ASSERT_TRUE(panel && panel->isVisible());
    EXPECT_FALSE(scene.item("mediaBarFrame")->isVisible());

    // Each key from the focused panel: enter retries, the arrows hand focus on, right stays.
    const struct {
        Qt::Key key;
        const char* logged;
        const char* focused;
    } keys[] = {{Qt::Key_Return, "retry", "mediaBarStatus"}, {Qt::Key_Right, nullptr, "mediaBarStatus"},
                {Qt::Key_Down, "down", "row"}, {Qt::Key_Up, "up", "navbar"}, {Qt::Key_Left, "left", "navbar"}};
    for (const auto& k : keys) {
        scene.mediaBar->forceActiveFocus();
        ASSERT_TRUE(panel->hasActiveFocus());
        const qsizetype before = scene.log().size();
        QTest::keyClick(scene.window.get(), k.key);
        if (k.logged) {
            ASSERT_EQ(scene.log().size(), before + 1) << k.logged;
            EXPECT_EQ(scene.log().last(), QString::fromLatin1(k.logged));
        } else {
            EXPECT_EQ(scene.log().size(), before);
        }
        EXPECT_TRUE(scene.item(k.focused)->hasActiveFocus()) << k.focused;
    }
    const QImage grab = scene.window->grabWindow();
    QDir().mkpath(QStringLiteral(MEDIA_BAR_GRAB_DIR));
    EXPECT_TRUE(grab.save(QStringLiteral(MEDIA_BAR_GRAB_DIR "/media_bar_error.png")));
}

TEST(MediaBarScene, EveryStyleDrawsTheServersSlides)
{
    const QString dir = QStringLiteral(MEDIA_BAR_GRAB_DIR);
    QDir().mkpath(dir);
    for (const char* mode : {"orvane", "pellow", "bookshelf", "gallery", "zembla", "banner"}) {
        SCOPED_TRACE(mode);
        Scene scene;
        ASSERT_TRUE(scene.window && scene.bar);
        scene.window->setProperty("barMode", QString::fromLatin1(mode));
        EXPECT_EQ(scene.bar->style(), QString::fromLatin1(mode));
        // The shelf and the panels show neighbours on both sides from the third slide.
        const bool middle = std::string_view(mode) == "bookshelf" || std::string_view(mode) == "gallery";
        scene.bar->goToPage(middle ? 2 : 0);
        scene.mediaBar->forceActiveFocus();
        QQuickItem* loader = scene.item("mediaBarStyle");
        ASSERT_TRUE(loader);
        ASSERT_TRUE(waitUntil([&] { return loader->property("status").toInt() == 1; }));
        // Let the artwork download and decode, then grab.
        ASSERT_TRUE(waitUntil([&] { return imagesSettled(loader); }));
        if (QQuickItem* ring = findItem(loader, QStringLiteral("focusRing"))) { // the focused card's ring has faded in
            ASSERT_TRUE(waitUntil([&] { return ring->property("ringAlpha").toDouble() >= 1.0; }));
        }
        const QImage grab = scene.window->grabWindow();
        ASSERT_FALSE(grab.isNull());
        EXPECT_TRUE(grab.save(dir + QStringLiteral("/media_bar_%1.png").arg(QString::fromLatin1(mode))));
        if (std::string_view(mode) == "orvane") {
            QQuickItem* root = scene.window->contentItem();
            EXPECT_TRUE(findItem(root, "newBadge")->isVisible()); // created in the future: new
            EXPECT_EQ(findItem(root, "details")->property("text").toString(),
                      QString::fromUtf8("2023 · PG-13 · ★ 7.8 · 1h 53m · Drama, Mystery, Crime"));
            EXPECT_EQ(findItem(root, "counter")->property("text").toString(), "1 / 5");
            // A playing trailer hides the badges and the overview.
            scene.bar->setTrailerPlaying(true);
            EXPECT_FALSE(findItem(root, "badgeRow")->isVisible());
            EXPECT_FALSE(findItem(root, "overview")->isVisible());
            scene.bar->setTrailerPlaying(false);
            EXPECT_TRUE(findItem(root, "overview")->isVisible());
            // A slide without a creation date is not new; a series shows no runtime.
            scene.bar->goToPage(1);
            EXPECT_FALSE(findItem(root, "newBadge")->isVisible());
            EXPECT_EQ(findItem(root, "details")->property("text").toString(),
                      QString::fromUtf8("2019 · TV-14 · ★ 8.4 · Science Fiction"));
            EXPECT_EQ(findItem(root, "typeLabel")->property("text").toString(), "Series");
            EXPECT_EQ(findItem(root, "counter")->property("text").toString(), "2 / 5");
        }
        // The artwork came from the loopback server.
        EXPECT_FALSE(scene.server.requestsTo("/Items/m1/Images/Primary").empty() && scene.server.requestsTo("/Items/m1/Images/Backdrop/0").empty()
                     && scene.server.requestsTo("/Items/m1/Images/Banner").empty());
    }
}
