// The cards, badges, skeletons, rows, markdown, review card, download strips and tabs in one
// offscreen scene per built-in theme (any QML warning fails the test), grabbed to PNG under the
// build folder; the rules a screen relies on are read back from the live items. Markdown bodies
// point their images and raw HTML at a loopback server that must never be asked.
#include "app/ui/components/component_kit.h"
#include "app/l10n/app_localizations_qml.h"
#include "app/ui/components/kit_facade.h"

#include "component_test_support.h"

#include <fake_http/fake_http_server.h>
#include <orvane/testing/wait_until.h>
#include <orvane_design/builtin_themes.h>
#include <orvane_design/theme_registry.h>

#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace orvane {
namespace {

using testing::FakeHttpServer;
using testing::findItem;
using testing::registerL10nOnce;
using testing::waitUntil;

constexpr const char* kCardScene = R"qml(
import QtQuick
import Orvane.Components
import Orvane.Design

Window {
    id: win
    width: 1240; height: 1010
    color: Theme.colors.background
    property string poster
    property string wide
    property string logo
    property string remote

    Column {
        x: 24; y: 20
        spacing: 18
        Text { text: Theme.themeId; color: Theme.colors.onBackground; font.pixelSize: 16 }
        Row {
            objectName: "cardRow"
            spacing: Kit.focusGap(150)
            MediaCard { objectName: "movie"; width: 150; imageUrl: win.poster
                item: ({Type: "Movie", Name: "The Long Night", UserData: {Played: true, IsFavorite: true}}) }
            MediaCard { objectName: "series"; width: 150
                item: ({Type: "Series", Name: "Harbour Lights", UserData: {UnplayedItemCount: 5}}) }
            MediaCard { objectName: "season"; width: 150; focused: true
                item: ({Type: "Season", Name: "Season 2", UserData: {UnplayedItemCount: 120}}) }
            MediaCard { objectName: "person"; width: 150
                item: ({Type: "Person", Name: "Ada Quill"}) }
            MediaCard { objectName: "album"; width: 150; genreLabel: true; imageUrl: win.poster
                item: ({Type: "MusicAlbum", Name: "Jazz"}) }
            MediaCard { objectName: "studio"; width: 150; imageUrl: win.logo
                item: ({Type: "Studio", Name: "Northwind"}) }
        }
        Row {
            spacing: Kit.focusGap(260)
            MediaCard { objectName: "episode"; width: 260; imageUrl: win.wide
                item: ({Type: "Episode", Name: "Pilot", UserData: {PlayedPercentage: 40}}) }
            MediaCard { objectName: "program"; width: 260
                item: ({Type: "Program", Name: "Evening News", UserData: {PlayedPercentage: 100}}) }
            MediaCard { objectName: "hovered"; width: 260; noFocusRing: true; focused: true
                item: ({Type: "Recording", Name: "No Ring"}) }
            Column {
                spacing: 8
                Row {
                    spacing: 8
                    MediaWatchedBadge { objectName: "w16"; diameter: 16 }
                    MediaWatchedBadge { diameter: 22 }
                    MediaWatchedBadge { objectName: "w40"; diameter: 40 }
                    MediaUnplayedBadge { objectName: "u7"; count: 7 }
                    MediaUnplayedBadge { objectName: "u100"; count: 100 }
                }
                SlidingPillTabs { objectName: "tabs"; labels: ["Overview", "Episodes", "Cast", "More"]; currentIndex: 1 }
            }
        }
        SimpleInfoRow {
            objectName: "infoRow"
            width: 700; height: 24
            item: ({Type: "Movie", ProductionYear: 2019, OfficialRating: "R", RunTimeTicks: 57000000000,
                    ResolutionLabel: "1080p", Genres: ["Drama", "Crime", "Mystery", "Thriller"]})
        }
        SkeletonHomeRow { objectName: "skeletonRow"; width: 1190; height: 140; cardWidth: 80; cardImageHeight: 100; leadingInset: 0; modern: true; cardCount: 14 }
        Row {
            spacing: 20
            MessageMarkdown {
                objectName: "markdown"
                width: 420
                text: "## Maintenance tonight\n\nThe server **restarts** at 22:00. <b>raw</b> <img src=\"" + win.remote + "/raw.png\">\n\n"
                      + "![diagram](" + win.remote + "/pic.png)\n\n- Back up your *lists*\n- Read [the notes](https://example.org/notes)\n\n"
                      + "> Thanks for your patience\n\n```\nrestart --at 22:00\n```"
            }
            Column {
                spacing: 14
                ReviewCard {
                    objectName: "review"
                    review: ({author: "critic_joe", rating: 7.5, createdAt: new Date(2024, 2, 5, 12, 0),
                              content: "## A **quiet** triumph\n\nThe film takes its time, and the _final_ act pays off. " +
                                       "[More](https://example.org) thoughts follow over many lines so that the preview has to be cut off at four lines of text."})
                }
                DownloadProgressBar {
                    objectName: "strip"
                    width: 420
                    entries: [{title: "Queued one", fraction: 0, queued: true},
                              {title: "Harbour Lights S1E3", fraction: 0.42, transcode: true, etaSeconds: 3725}]
                    batchCount: 5; batchCompleted: 2
                }
                SeerrDownloadProgressBar {
                    objectName: "seerr"
                    summary: ({fraction: 0.5, importing: false, totalBytes: 3221225472, downloadedBytes: 1610612736})
                }
            }
            SkeletonLibraryGrid { objectName: "skeletonGrid"; width: 330; height: 330; sideInset: 0; fixedCardWidth: 90; cardCount: 6 }
        }
    }
}
)qml";

// No image still loading.
bool imagesSettled(QQuickItem* item)
{
    if (item->inherits("QQuickImage") && item->property("status").toInt() == 2) // Image.Loading
        return false;
    for (QQuickItem* child : item->childItems())
        if (!imagesSettled(child))
            return false;
    return true;
}


std::string pngFile(const QString& path, int w, int h, QColor colour, QColor band)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray::fromStdString(testing::pngBytes(w, h, colour, band)));
    return path.toStdString();
}

QColor colourAt(const QImage& grab, QQuickItem* item, QPointF local)
{
    const QPointF p = item->mapToScene(local) * grab.devicePixelRatio();
    return grab.pixelColor(p.toPoint());
}

// Creates `qml` (a Window) with `properties`, shows it and waits until it is exposed; null with
// a test failure when the scene does not load.
std::unique_ptr<QQuickWindow> showScene(QQmlEngine& engine, const char* qml, const QVariantMap& properties = {},
                                        QSize size = {})
{
    installComponentKit(engine);
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("file:///scene.qml")));
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.createWithInitialProperties(properties)));
    if (!window) {
        ADD_FAILURE() << component.errorString().toStdString();
        return nullptr;
    }
    if (size.isValid())
        window->resize(size);
    window->show();
    if (!waitUntil([&] { return window->isExposed(); })) {
        ADD_FAILURE() << "window not exposed";
        return nullptr;
    }
    return window;
}

TEST(CardScene, EveryBuiltinThemeDrawsItsCardsAndRules)
{
    FakeHttpServer remote;
    remote.setDefaultResponse(testing::Response::text("x"));
    QTemporaryDir tmp;
    const QString poster = QString::fromStdString(pngFile(tmp.filePath("poster.png"), 200, 300, QColor("#2d6a8f"), QColor("#e0b040")));
    const QString wide = QString::fromStdString(pngFile(tmp.filePath("wide.png"), 320, 180, QColor("#6a2d8f"), QColor("#40e0b0")));
    const QString logo = QString::fromStdString(pngFile(tmp.filePath("logo.png"), 300, 120, QColor("#d0d0d0"), QColor("#202060")));

    const QString dir = QStringLiteral(COMPONENT_TEST_OUTPUT_DIR);
    QDir().mkpath(dir);
    const QString before = ThemeRegistry::active().id;

    for (const QString& themeId : BuiltinThemes::ids()) {
        SCOPED_TRACE(themeId.toStdString());
        ThemeRegistry::setActiveById(themeId);
        QQmlEngine engine;
        auto window = showScene(engine, kCardScene,
                                {{"poster", poster}, {"wide", wide}, {"logo", logo}, {"remote", QString::fromStdString(remote.origin())}});
        ASSERT_TRUE(window);
        QQuickItem* root = window->contentItem();

        // Geometry per type: the image box keeps the type's aspect ratio.
        const struct {
            const char* name;
            double ratio;
        } shapes[] = {{"movie", 2.0 / 3.0}, {"series", 2.0 / 3.0}, {"person", 1.0}, {"album", 1.0},
                      {"episode", 16.0 / 9.0}, {"program", 16.0 / 9.0}};
        for (const auto& s : shapes) {
            QQuickItem* image = findItem(findItem(root, s.name), "cardImage");
            ASSERT_TRUE(image) << s.name;
            EXPECT_NEAR(image->width() / image->height(), s.ratio, 1e-6) << s.name;
        }

        // Corners: watched on the played movie, 5 and 99+ on the series and season.
        EXPECT_TRUE(findItem(findItem(root, "movie"), "watchedBadge")->isVisible());
        EXPECT_TRUE(findItem(findItem(root, "series"), "unplayedBadge")->isVisible());
        EXPECT_EQ(findItem(findItem(root, "series"), "count")->property("text").toString(), "5");
        EXPECT_EQ(findItem(findItem(root, "season"), "count")->property("text").toString(), "99+");
        EXPECT_FALSE(findItem(findItem(root, "person"), "unplayedBadge")->isVisible());
        // Badge sizes: the check's bounds, the count pill's minimum and growth.
        EXPECT_DOUBLE_EQ(findItem(findItem(root, "w16"), "check")->property("size").toDouble(), 12);
        EXPECT_DOUBLE_EQ(findItem(findItem(root, "w40"), "check")->property("size").toDouble(), 24);
        EXPECT_DOUBLE_EQ(findItem(root, "u7")->width(), 22);
        EXPECT_GT(findItem(root, "u100")->width(), 22);
        EXPECT_DOUBLE_EQ(findItem(root, "u100")->height(), 22);

        // Progress: none at 0, 40 % of the bar, a full bar at 100.
        EXPECT_FALSE(findItem(findItem(root, "movie"), "progressBar")->isVisible());
        QQuickItem* bar = findItem(findItem(root, "episode"), "progressBar");
        ASSERT_TRUE(bar->isVisible());
        EXPECT_NEAR(bar->childItems().at(0)->width(), bar->width() * 0.4, 1e-6);
        QQuickItem* full = findItem(findItem(root, "program"), "progressBar");
        EXPECT_NEAR(full->childItems().at(0)->width(), full->width(), 1e-6);

        // Focus look: the focused card scales and shows its ring; the glow follows the theme's
        // glow list; the no-ring card shows neither although it is focused.
        QQuickItem* focusedImage = findItem(findItem(root, "season"), "cardImage");
        ASSERT_TRUE(waitUntil([&] { return std::abs(focusedImage->scale() - KitFacade::instance()->focusScale()) < 1e-6; }));
        EXPECT_TRUE(findItem(findItem(root, "season"), "focusRing")->isVisible());
        EXPECT_EQ(findItem(findItem(root, "season"), "focusGlow")->isVisible(), !ThemeRegistry::active().borders.focusGlow.empty());
        EXPECT_FALSE(findItem(findItem(root, "movie"), "focusRing")->isVisible());
        EXPECT_FALSE(findItem(findItem(root, "hovered"), "focusRing")->isVisible());
        EXPECT_FALSE(findItem(findItem(root, "hovered"), "focusGlow")->isVisible());

        // The info row: five parts with four dots; rating and resolution as chips.
        QQuickItem* info = findItem(root, "infoRow");
        EXPECT_EQ(info->property("parts").toList().size(), 5);

        // The review: meta line and a four-line plain preview.
        QQuickItem* review = findItem(root, "review");
        EXPECT_EQ(findItem(review, "reviewMeta")->property("text").toString(), "7.5 / 10 · Mar 5, 2024");
        EXPECT_FALSE(findItem(review, "reviewPreview")->property("text").toString().contains("**"));
        EXPECT_DOUBLE_EQ(review->height(), 176);
        EXPECT_DOUBLE_EQ(review->width(), 320);

        // The download strip names the running entry with its batch position.
        EXPECT_EQ(findItem(root, "downloadTitle")->property("text").toString(), "Downloading 3/5 — Harbour Lights S1E3");
        EXPECT_EQ(findItem(root, "downloadTrailing")->property("text").toString(), "42%");
        EXPECT_EQ(findItem(root, "downloadTimeLine")->property("text").toString(), "1h 02m remaining");
        EXPECT_EQ(findItem(root, "seerrLeading")->property("text").toString(), "Downloading · 1.5 GB / 3.0 GB");

        // Grab once every image has loaded (the focused card's scale was awaited above).
        ASSERT_TRUE(waitUntil([&] { return imagesSettled(root); }));
        const QImage grab = window->grabWindow();
        ASSERT_FALSE(grab.isNull());
        const QString file = dir + QStringLiteral("/cards_%1.png").arg(themeId);
        ASSERT_TRUE(grab.save(file));
        // The focused card up close.
        QQuickItem* focusedCard = findItem(root, "season");
        const QRectF around = QRectF(focusedCard->mapToScene(QPointF(-24, -24)), focusedCard->size() + QSizeF(48, 48));
        ASSERT_TRUE(grab.copy((QRectF(around.topLeft() * grab.devicePixelRatio(), around.size() * grab.devicePixelRatio())).toRect())
                        .scaled(int(around.width() * 2), int(around.height() * 2), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                        .save(dir + QStringLiteral("/card_focus_%1.png").arg(themeId)));

        // The focused card's ring is drawn in the theme's primary colour just outside its image.
        QQuickItem* ring = findItem(findItem(root, "season"), "focusRing");
        const QColor ringPixel = colourAt(grab, ring, QPointF(ring->width() / 2, 1.5));
        EXPECT_EQ(ringPixel, ring->property("border").value<QObject*>()->property("color").value<QColor>()) << ringPixel.name().toStdString();

        // Nothing in the markdown reached the network.
        EXPECT_EQ(remote.requestCount(), 0u);
    }
    ThemeRegistry::setActiveById(before);
}

TEST(CardScene, MarkdownLinksOpenOnlyForWebAddresses)
{
    QQmlEngine engine;
    installComponentKit(engine);
    QQmlComponent component(&engine);
    component.setData(R"qml(
import QtQuick
import Orvane.Components
MessageMarkdown {
    width: 400
    text: "[site](https://example.org/x) [](https://example.org/bare) [mail](mailto:a@b.c) [rel](/path)"
}
)qml", QUrl(QStringLiteral("file:///md.qml")));
    std::unique_ptr<QObject> md(component.create());
    ASSERT_TRUE(md) << component.errorString().toStdString();
    QSignalSpy spy(md.get(), SIGNAL(linkActivated(QString,QString)));
    for (const char* link : {"https://example.org/x", "https://example.org/bare", "mailto:a@b.c", "/path"}) {
        QQuickItem* body = findItem(qobject_cast<QQuickItem*>(md.get()), "markdownBlock");
        ASSERT_TRUE(body);
        QMetaObject::invokeMethod(body, "linkActivated", Q_ARG(QString, QString::fromLatin1(link)));
    }
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), "site");
    EXPECT_EQ(spy.at(0).at(1).toString(), "https://example.org/x");
    EXPECT_EQ(spy.at(1).at(0).toString(), "https://example.org/bare"); // no text: the address itself
}

constexpr const char* kLinkScene = R"qml(
import QtQuick
import Orvane.Components

Window {
    width: 600; height: 520
    color: "#101010"
    property var opened: []
    LinkLauncher {
        id: launcher
        objectName: "launcher"
        anchors.fill: parent
        openExternally: (url) => opened.push(url)
    }
}
)qml";

TEST(LinkLauncher, DesktopOpensAtOnceTvAsksFirst)
{
    registerL10nOnce();
    QQmlEngine engine;
    auto window = showScene(engine, kLinkScene);
    ASSERT_TRUE(window);
    QQuickItem* launcher = findItem(window->contentItem(), "launcher");
    auto opened = [&] { return window->property("opened").toStringList(); };
    const QString url = QStringLiteral("https://example.org/privacy");

    KitFacade::instance()->setLayout(KitLayout::desktop);
    QMetaObject::invokeMethod(launcher, "showQrOrLaunch", Q_ARG(QVariant, "Privacy"), Q_ARG(QVariant, url));
    EXPECT_EQ(opened(), QStringList{url});
    EXPECT_FALSE(launcher->property("dialogOpen").toBool());

    // TV: the dialog shows the code; cancelling opens nothing.
    KitFacade::instance()->setLayout(KitLayout::tv);
    QMetaObject::invokeMethod(launcher, "showQrOrLaunch", Q_ARG(QVariant, "Privacy"), Q_ARG(QVariant, url));
    ASSERT_TRUE(waitUntil([&] { return launcher->property("dialogOpen").toBool(); }));
    QObject* dialog = window->findChild<QObject*>(QStringLiteral("linkDialog"));
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); })); // its opening transition ended
    const QImage grab = window->grabWindow();
    grab.save(QStringLiteral(COMPONENT_TEST_OUTPUT_DIR) + QStringLiteral("/link_dialog_tv.png"));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !launcher->property("dialogOpen").toBool(); }));
    EXPECT_EQ(opened().size(), 1);

    // Activating "Open Link" hands the address over.
    QMetaObject::invokeMethod(launcher, "showQrOrLaunch", Q_ARG(QVariant, "Privacy"), Q_ARG(QVariant, url));
    ASSERT_TRUE(waitUntil([&] { return launcher->property("dialogOpen").toBool(); }));
    QQuickItem* row = findItem(window->contentItem(), "openLinkRow");
    ASSERT_TRUE(row);
    QQuickItem* overlayRow = row;
    overlayRow->forceActiveFocus();
    ASSERT_TRUE(waitUntil([&] { return overlayRow->hasActiveFocus(); }));
    QTest::keyClick(window.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return opened().size() == 2; }));
    EXPECT_EQ(opened().at(1), url);
    KitFacade::instance()->setLayout(KitLayout::desktop);
}

TEST(SkeletonShimmer, NestedShimmersShareOneAnimation)
{
    QQmlEngine engine;
    installComponentKit(engine);
    QQmlComponent component(&engine);
    component.setData(R"qml(
import QtQuick
import Orvane.Components
Item {
    width: 800; height: 600
    SkeletonShimmer {
        objectName: "outer"
        width: 800; height: 600
        Column {
            SkeletonHomeRow { objectName: "inner"; width: 800; height: 260 }
            SkeletonBox { boxWidth: 100; boxHeight: 20 }
        }
    }
}
)qml", QUrl(QStringLiteral("file:///shimmer.qml")));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto* item = qobject_cast<QQuickItem*>(root.get());
    EXPECT_TRUE(findItem(item, "outer")->property("animating").toBool());
    EXPECT_FALSE(findItem(item, "inner")->property("animating").toBool());
    EXPECT_TRUE(findItem(item, "inner")->property("nested").toBool());
}

constexpr const char* kDetailScene = R"qml(
import QtQuick
import Orvane.Components
import Orvane.Design

Window {
    id: win
    property string detailStyle
    property string navbarPosition: "top"
    color: Theme.colors.background
    DetailScreenSkeleton {
        objectName: "skeleton"
        anchors.fill: parent
        detailStyle: win.detailStyle
        navbarPosition: win.navbarPosition
    }
}
)qml";

TEST(DetailScreenSkeleton, EveryStyleOnDesktopAndPhone)
{
    const QString dir = QStringLiteral(COMPONENT_TEST_OUTPUT_DIR);
    const struct {
        KitLayout layout;
        const char* name;
        int w, h;
    } screens[] = {{KitLayout::desktop, "desktop", 1600, 900}, {KitLayout::phone, "phone", 390, 844}};
    for (const auto& screen : screens) {
        KitFacade::instance()->setLayout(screen.layout);
        for (const char* style : {"classic", "modern", "spotlight", "nouveau", "minimalist"}) {
            SCOPED_TRACE(std::string(screen.name) + " " + style);
            QQmlEngine engine;
            auto window = showScene(engine, kDetailScene, {{"detailStyle", QString::fromLatin1(style)}}, QSize(screen.w, screen.h));
            ASSERT_TRUE(window);
            QQuickItem* root = window->contentItem();
            orvane::testing::processPendingEvents();

            if (screen.layout == KitLayout::desktop && QLatin1String(style) == "modern") {
                QQuickItem* column = findItem(root, "modernColumn");
                EXPECT_DOUBLE_EQ(column->x(), 40);
                EXPECT_DOUBLE_EQ(column->y(), 78);
                EXPECT_DOUBLE_EQ(findItem(root, "modernTitle")->width(), 560);
                window->setProperty("navbarPosition", "left");
                EXPECT_DOUBLE_EQ(column->x(), 120);
                window->setProperty("navbarPosition", "top");
            }
            if (screen.layout == KitLayout::phone && QLatin1String(style) == "minimalist") {
                EXPECT_DOUBLE_EQ(findItem(root, "minimalistPlay")->width(), 390 - 40);
            }
            if (screen.layout == KitLayout::phone && QLatin1String(style) == "classic") {
                // Five 80-wide buttons do not fit 358: they wrap, centred.
                QQuickItem* actions = findItem(root, "classicActions");
                EXPECT_LT(actions->width(), 5 * 80 + 4 * 8);
                EXPECT_GT(actions->height(), 80);
                EXPECT_NEAR(actions->x() + actions->width() / 2, 195, 0.5);
            }
            const QImage grab = window->grabWindow();
            ASSERT_TRUE(grab.save(dir + QStringLiteral("/detail_skeleton_%1_%2.png").arg(screen.name, style)));
        }
    }
    KitFacade::instance()->setLayout(KitLayout::desktop);
}

constexpr const char* kSmallScene = R"qml(
import QtQuick
import Orvane.Components
import Orvane.Design

Window {
    id: win
    width: 640; height: 480
    color: Theme.colors.background
    property var focusedItem: null
    property int built: 0
    Column {
        x: 20; y: 20
        spacing: 12
        InfoArea {
            objectName: "infoArea"
            width: 600
            item: win.focusedItem
            content: Component { Text { property var item; text: item ? item.Name : ""; color: "white"; Component.onCompleted: win.built++ } }
        }
        SimpleInfoRow { objectName: "emptyRow"; item: ({Type: "Series"}) }
        SlidingPillTabs { objectName: "noTabs"; labels: [] }
        SeerrDownloadProgressBar {
            objectName: "narrowSeerr"
            width: 80
            summary: ({fraction: 0.3, importing: false, totalBytes: 1000, downloadedBytes: 300})
        }
        LibraryShareRow {
            objectName: "library"
            width: 400
            name: "Movies"; icon: "movie"; itemCount: 1234567; selected: true
            Rectangle { width: 200; height: 6; color: Theme.colors.primary }
        }
        PrimaryTransportButton { objectName: "play"; icon: "pause" }
        SkeletonBox { objectName: "box"; boxWidth: 40; boxHeight: 10 }
    }
}
)qml";

TEST(SmallComponentsScene, InfoAreaRowsTabsAndBoxes)
{
    QQmlEngine engine;
    auto window = showScene(engine, kSmallScene);
    ASSERT_TRUE(window);
    QQuickItem* root = window->contentItem();

    // The info area keeps its height without an item; a new item builds new content, the same
    // item again does not.
    QQuickItem* area = findItem(root, "infoArea");
    EXPECT_DOUBLE_EQ(area->height(), 198);
    window->setProperty("focusedItem", QVariantMap{{"ServerId", "s"}, {"Id", "1"}, {"Name", "One"}});
    ASSERT_TRUE(waitUntil([&] { return window->property("built").toInt() == 1; }));
    window->setProperty("focusedItem", QVariantMap{{"ServerId", "s"}, {"Id", "1"}, {"Name", "One"}});
    window->setProperty("focusedItem", QVariantMap{{"ServerId", "s"}, {"Id", "2"}, {"Name", "Two"}});
    ASSERT_TRUE(waitUntil([&] { return window->property("built").toInt() == 2; }));
    window->setProperty("focusedItem", QVariant());
    EXPECT_DOUBLE_EQ(area->height(), 198);

    QQuickItem* empty = findItem(root, "emptyRow");
    EXPECT_DOUBLE_EQ(empty->implicitWidth(), 0);
    EXPECT_DOUBLE_EQ(empty->implicitHeight(), 0);
    EXPECT_DOUBLE_EQ(findItem(root, "noTabs")->property("trackWidth").toDouble(), 0);

    // Narrower than 90: the percentage alone.
    EXPECT_FALSE(findItem(findItem(root, "narrowSeerr"), "seerrLeading")->isVisible());
    EXPECT_EQ(findItem(findItem(root, "narrowSeerr"), "seerrPercent")->property("text").toString(), "30%");

    QQuickItem* library = findItem(root, "library");
    EXPECT_EQ(findItem(library, "libraryCount")->property("text").toString(), "1,234,567");
    EXPECT_EQ(findItem(library, "libraryName")->property("font").value<QFont>().weight(), QFont::DemiBold);

    EXPECT_DOUBLE_EQ(findItem(root, "play")->width(), 56);

    // Skeleton boxes: on-surface at 14 %, white at 16 % under a glass theme.
    QQuickItem* box = findItem(root, "box");
    EXPECT_NEAR(box->property("color").value<QColor>().alphaF(), 0.14, 0.01);
    const QString before = ThemeRegistry::active().id;
    ThemeRegistry::setActiveById(QStringLiteral("glass"));
    EXPECT_EQ(box->property("color").value<QColor>().rgb(), QColor(Qt::white).rgb());
    EXPECT_NEAR(box->property("color").value<QColor>().alphaF(), 0.16, 0.01);
    ThemeRegistry::setActiveById(before);
}

constexpr const char* kSkeletonScene = R"qml(
import QtQuick
import Orvane.Components
import Orvane.Design

Window {
    width: 1200; height: 760
    color: Theme.colors.background
    SkeletonMusicBrowse { objectName: "music"; x: 0; y: 0; width: 700; height: 760 }
    SkeletonLibraryGrid { x: 700; y: 0; width: 500; height: 380; songList: true; sideInset: 16 }
    SkeletonLibraryGrid { x: 700; y: 380; width: 500; height: 380; horizontal: true; sideInset: 16; fixedCardWidth: 110 }
}
)qml";

TEST(SkeletonScene, MusicFrontPageChipsFollowTheLayout)
{
    const QString dir = QStringLiteral(COMPONENT_TEST_OUTPUT_DIR);
    for (KitLayout layout : {KitLayout::desktop, KitLayout::phone, KitLayout::tv}) {
        KitFacade::instance()->setLayout(layout);
        QQmlEngine engine;
        auto window = showScene(engine, kSkeletonScene);
        ASSERT_TRUE(window);
        EXPECT_EQ(findItem(window->contentItem(), "musicChips")->isVisible(), layout != KitLayout::desktop);
        const QString name = KitFacade::instance()->layoutName();
        ASSERT_TRUE(window->grabWindow().save(dir + QStringLiteral("/skeletons_%1.png").arg(name)));
    }
    KitFacade::instance()->setLayout(KitLayout::desktop);
}

} // namespace
} // namespace orvane
