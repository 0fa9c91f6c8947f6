// The QML components offscreen: a network image loaded from a loopback image server through the
// artwork provider and the disk cache (its token on the wire, not on disk), overlay sheets that
// stack and give focus back, and a focus-restoring dialog. Each scene is grabbed to PNG under
// the build folder.
#include "app/ui/components/component_kit.h"
#include "app/ui/components/decoded_image_cache.h"
#include "app/ui/components/image_cache_budget.h"
#include "app/ui/components/image_cache_manager.h"
#include "app/ui/components/overlay_sheet_controller.h"

#include "component_test_support.h"

#include <fake_http/fake_http_server.h>
#include <orvane/testing/wait_until.h>

#include <QDirIterator>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace orvane {
namespace {

using testing::FakeHttpServer;
using testing::Response;
using testing::waitUntil;

constexpr const char* kImageScene = R"(
import QtQuick
import Orvane.Components

Window {
    width: 480; height: 300
    color: "#202020"
    property string artwork
    BoundedNetworkImage {
        objectName: "poster"
        x: 20; y: 20; width: 160; height: 240
        url: artwork
        maxDecodeWidth: 640
    }
    OfflineAwareImage {
        objectName: "offline"
        x: 220; y: 20; width: 160; height: 240
        url: ""
        placeholder: Rectangle { color: "#444" }
    }
}
)";

constexpr const char* kSheetScene = R"(
import QtQuick
import QtQuick.Controls
import Orvane.Components

Window {
    id: window
    width: 640; height: 400
    color: "#1a1a2e"

    Item {
        id: overlay
        objectName: "overlay"
        anchors.fill: parent
        z: 10
    }
    Button { id: base; objectName: "base"; x: 20; y: 20; text: "Open"; focus: true }
    TextField { objectName: "beneath"; x: 20; y: 80; width: 200 }

    Component {
        id: sheetA
        Rectangle {
            implicitWidth: 300; implicitHeight: 180
            color: "#2d2d44"; radius: 12
            Column {
                anchors.centerIn: parent
                spacing: 8
                Label { text: "Sheet A"; color: "white"; textFormat: Text.PlainText }
                Button { objectName: "aButton"; text: "Open B"; focus: true }
            }
        }
    }
    Component {
        id: sheetB
        Rectangle {
            implicitWidth: 200; implicitHeight: 100
            color: "#3e3e66"; radius: 12
            Button { objectName: "bButton"; anchors.centerIn: parent; text: "In B"; focus: true }
        }
    }
    FocusRestoringDialog {
        id: dialog
        objectName: "dialog"
        title: "Rename"
        width: 320
        parent: Overlay.overlay
        Column {
            spacing: 8
            TextField { objectName: "dialogField"; width: 260; text: "Name" }
            Button { objectName: "dialogButton"; text: "Save" }
        }
    }
    function openA() { return OverlaySheetController.show(overlay, sheetA, {}) }
    function openB() { return OverlaySheetController.show(overlay, sheetB, { anchor: Qt.point(620, 380) }) }
    function openDialog() { dialog.openFrom(window) }
}
)";

QString grabDir()
{
    const QString dir = QStringLiteral(COMPONENT_TEST_OUTPUT_DIR);
    QDir().mkpath(dir);
    return dir;
}

struct Scene {
    explicit Scene(const char* qml, QVariantMap properties = {})
    {
        installComponentKit(engine);
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("file:///scene.qml")));
        if (!component.isReady())
            ADD_FAILURE() << component.errorString().toStdString();
        window.reset(qobject_cast<QQuickWindow*>(component.createWithInitialProperties(properties)));
        if (window) {
            window->show();
            window->requestActivate();
        }
    }
    QQuickItem* find(const char* name) const { return testing::findItem(window->contentItem(), QString::fromLatin1(name)); }
    QQuickItem* focused() const { return window->activeFocusItem(); }
    bool focusIsIn(const char* name) const
    {
        QQuickItem* target = find(name);
        for (QQuickItem* at = focused(); at; at = at->parentItem())
            if (at == target)
                return true;
        return false;
    }
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
};

TEST(ComponentScene, NetworkImageLoadsThroughTheDiskCacheWithoutStoringItsToken)
{
    QTemporaryDir root;
    FakeHttpServer server;
    server.on("GET", "/Items/7/Images/Primary").respond(Response::bytes(testing::pngBytes(400, 600, QColor(220, 40, 40), QColor(30, 90, 200)), "image/png"));
    ImageDiskCache cache(DevicePerformanceTier::standard, root.path());
    DecodedImageCache::instance().clear();
    const QString secret = QStringLiteral("tok-9f8e7d");
    const QString url = QString::fromStdString(server.url("/Items/7/Images/Primary?fillWidth=320&api_key=")) + secret;

    Scene scene(kImageScene, {{QStringLiteral("artwork"), url}});
    ASSERT_TRUE(scene.window);
    QQuickItem* poster = scene.find("poster");
    ASSERT_TRUE(poster);
    ASSERT_TRUE(waitUntil([&] { return poster->property("status").toInt() == 1; })) << "status " << poster->property("status").toInt();
    ASSERT_TRUE(waitUntil([&] { return scene.window->isExposed(); }));

    const QImage grab = scene.window->grabWindow();
    ASSERT_FALSE(grab.isNull());
    grab.save(grabDir() + "/network_image.png");
    const qreal dpr = grab.devicePixelRatio();
    EXPECT_EQ(grab.pixelColor(int(100 * dpr), int(220 * dpr)), QColor(220, 40, 40)) << "lower part of the poster";
    EXPECT_EQ(grab.pixelColor(int(100 * dpr), int(40 * dpr)), QColor(30, 90, 200)) << "upper band of the poster";

    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.lastRequest()->queryValue("api_key"), secret.toStdString());
    EXPECT_EQ(poster->property("decodeWidth").toInt(), 160) << "160 logical pixels at ratio 1";
    cache.index().flush();
    EXPECT_TRUE(QFile::exists(imageCacheDirectoryIn(root.path()) + "/.orvane-image-index.json"));
    EXPECT_FALSE(testing::everythingUnder(root.path()).contains(secret.toUtf8()));
    EXPECT_EQ(DecodedImageCache::instance().count(), 1) << "decoded once, at its bounded size";
}

TEST(ComponentScene, SheetsStackAndGiveFocusBack)
{
    Scene scene(kSheetScene);
    ASSERT_TRUE(scene.window);
    auto& sheets = OverlaySheetController::instance();
    ASSERT_TRUE(waitUntil([&] { return scene.focusIsIn("base"); }));

    QMetaObject::invokeMethod(scene.window.get(), "openA");
    ASSERT_TRUE(waitUntil([&] { return scene.focusIsIn("aButton"); }));
    EXPECT_TRUE(sheets.hasOpenSheet());
    QMetaObject::invokeMethod(scene.window.get(), "openB");
    ASSERT_TRUE(waitUntil([&] { return scene.focusIsIn("bButton"); }));
    EXPECT_EQ(sheets.openSheetCount(), 2);
    ASSERT_TRUE(waitUntil([&] {
        for (QQuickItem* at = scene.find("bButton"); at; at = at->parentItem())
            if (at->objectName() == QLatin1String("sheetBody"))
                return at->opacity() == 1.0;
        return false;
    }));
    // B is anchored 20 from the right and bottom edges: it opens up and to the left of the anchor.
    QQuickItem* b = scene.find("bButton")->parentItem();
    const QPointF bTopLeft = b->mapToScene(QPointF(0, 0));
    EXPECT_EQ(bTopLeft, QPointF(420, 280));
    scene.window->grabWindow().save(grabDir() + "/overlay_sheets.png");

    // Back closes B and focus returns to A's button; again closes A, focus back to the start.
    QTest::keyClick(scene.window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return sheets.openSheetCount() == 1; }));
    EXPECT_TRUE(scene.focusIsIn("aButton"));
    QTest::keyClick(scene.window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !sheets.hasOpenSheet(); }));
    EXPECT_TRUE(scene.focusIsIn("base"));

    // closeAllSheets closes both and restores nothing; closeTopSheet answers false with none open.
    QMetaObject::invokeMethod(scene.window.get(), "openA");
    QMetaObject::invokeMethod(scene.window.get(), "openB");
    ASSERT_TRUE(waitUntil([&] { return scene.focusIsIn("bButton"); }));
    scene.find("beneath")->forceActiveFocus();
    sheets.closeAllSheets();
    ASSERT_TRUE(waitUntil([&] { return !sheets.hasOpenSheet(); }));
    EXPECT_TRUE(scene.focusIsIn("beneath"));
    EXPECT_FALSE(sheets.closeTopSheet());

    // A control inside a sheet closes it with a result; outside a sheet nothing happens.
    QVariant opened;
    QMetaObject::invokeMethod(scene.window.get(), "openA", Q_RETURN_ARG(QVariant, opened));
    QQuickItem* sheet = qvariant_cast<QQuickItem*>(opened);
    ASSERT_TRUE(sheet);
    QSignalSpy closed(sheet, SIGNAL(closed(QVariant)));
    ASSERT_TRUE(waitUntil([&] { return scene.focusIsIn("aButton"); }));
    EXPECT_FALSE(sheets.closeAdaptive(scene.find("base"), QStringLiteral("x")));
    EXPECT_TRUE(sheets.hasOpenSheet());
    EXPECT_TRUE(sheets.closeAdaptive(scene.find("aButton"), QStringLiteral("picked")));
    ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }));
    EXPECT_EQ(closed.at(0).at(0).toString(), "picked");
    ASSERT_TRUE(waitUntil([&] { return !sheets.hasOpenSheet(); }));
    EXPECT_TRUE(scene.focusIsIn("beneath")) << "closing from inside gives focus back to where it was";
}

TEST(ComponentScene, DialogLeavesBackToItsTextFieldAndCountsTheConsumedPress)
{
    Scene scene(kSheetScene);
    ASSERT_TRUE(scene.window);
    auto& sheets = OverlaySheetController::instance();
    sheets.resetConsumedBackPresses();
    ASSERT_TRUE(waitUntil([&] { return scene.focusIsIn("base"); }));
    QMetaObject::invokeMethod(scene.window.get(), "openDialog");
    QObject* dialog = scene.window->findChild<QObject*>("dialog");
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
    scene.find("dialogField")->forceActiveFocus();
    scene.window->grabWindow().save(grabDir() + "/focus_restoring_dialog.png");

    QTest::keyClick(scene.window.get(), Qt::Key_Escape);
    testing::processPendingEvents(); // the Back the field kept must not reach the dialog
    EXPECT_TRUE(dialog->property("visible").toBool()) << "Back belongs to the text field";
    EXPECT_EQ(sheets.consumedBackPresses(), 0);

    scene.find("dialogButton")->forceActiveFocus();
    QTest::keyClick(scene.window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !dialog->property("visible").toBool(); }));
    EXPECT_EQ(sheets.consumedBackPresses(), 1);
    EXPECT_TRUE(sheets.takeConsumedBackPress());
    EXPECT_FALSE(sheets.takeConsumedBackPress());
    EXPECT_TRUE(scene.focusIsIn("base"));
}

} // namespace
} // namespace orvane
