// The display pieces of the kit in one offscreen scene (any QML warning fails the test), with
// the rules a screen relies on checked on the live items, and the sign-in QR code read back by
// an outside decoder when one is installed.
#include "app/ui/components/component_kit.h"
#include "app/ui/components/sign_in_qr_code.h"

#include "component_test_support.h"

#include <orvane/testing/wait_until.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace orvane {
namespace {

using testing::waitUntil;

constexpr const char* kGallery = R"(
import QtQuick
import Orvane.Components
import Orvane.Design

Window {
    width: 760; height: 520
    color: "#121212"
    Column {
        x: 16; y: 16
        spacing: 14
        StatusBannerPill {
            objectName: "banner"
            width: 440
            icon: "cloud_off"
            accent: Theme.colors.statusRequested
            title: "Can't reach your server"
            subtitle: "Playing from downloads until it's back"
            BannerActionCapsule { label: "Switch Server"; tint: Theme.colors.statusRequested }
        }
        StatusBannerPill {
            objectName: "tvBanner"
            width: 360
            icon: "wifi_off"
            title: "You're offline"
            BannerCountdownBar { }
        }
        Row {
            spacing: 8
            MarkerPill { objectName: "sub"; label: "Sub"; scale_: 1.5; tint: "#34C759" }
            MarkerPill { label: "Filler"; tint: "#FF9500"; filled: true }
            MarkerPill { label: "canon"; tint: "#007AFF" }
            AdaptiveIcon { name: "settings"; size: 24 }
            AdaptiveIcon { name: "favorite"; size: 24; iconColor: "#FF2D55" }
            AdaptiveIcon { name: "home_rounded"; size: 24 }
        }
        UpdateOption { objectName: "download"; icon: "download"; label: "Download"; value: "download" }
        Row {
            spacing: 12
            ServerTypeIcon { serverType: "jellyfin"; size: 48; logoColor: "#AA5CC3" }
            ServerTypeIcon { serverType: "emby"; size: 48; logoColor: "#52B54B" }
            ServerTypeIcon { objectName: "plex"; serverType: "plex"; size: 48; logoColor: "#E5A00D" }
            SignInQrCodeFrame { objectName: "qrFrame"; size: 120; text: "https://example.invalid/quick-connect?code=ABC123" }
            AdaptiveDialogAction { objectName: "action"; text: "Delete"; focusRingColor: "#00BCD4"; backgroundColor: "#333" }
        }
    }
    AdaptiveListSection {
        objectName: "appleSection"
        apple: true
        x: 470; y: 16; width: 270
        Rectangle { implicitHeight: 40; color: "transparent"; Text { anchors.centerIn: parent; text: "One"; color: "white" } }
        Rectangle { implicitHeight: 40; color: "transparent"; Text { anchors.centerIn: parent; text: "Two"; color: "white" } }
        Rectangle { implicitHeight: 40; color: "transparent"; Text { anchors.centerIn: parent; text: "Three"; color: "white" } }
    }
    AdaptiveListSection {
        objectName: "materialSection"
        x: 470; y: 200; width: 270
        Rectangle { implicitHeight: 30; color: "#333" }
        Rectangle { implicitHeight: 30; color: "#444" }
        Rectangle { implicitHeight: 30; color: "#555" }
    }
}
)";

int countNamed(QQuickItem* item, const QString& name, bool visibleOnly)
{
    int n = (item->objectName() == name && (!visibleOnly || item->isVisible())) ? 1 : 0;
    for (QQuickItem* child : item->childItems())
        n += countNamed(child, name, visibleOnly);
    return n;
}

TEST(ComponentGallery, DrawsAndKeepsItsRules)
{
    QQmlEngine engine;
    installComponentKit(engine);
    QQmlComponent component(&engine);
    component.setData(kGallery, QUrl(QStringLiteral("file:///gallery.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
    ASSERT_TRUE(window);
    window->show();
    ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
    QQuickItem* root = window->contentItem();

    // "Sub" at scale 1.5: "SUB" at 15 px with 9 px at the sides.
    QQuickItem* sub = testing::findItem(root, "sub");
    ASSERT_TRUE(sub);
    QQuickItem* subText = sub->childItems().at(0);
    EXPECT_EQ(subText->property("text").toString(), "SUB");
    EXPECT_EQ(subText->property("font").value<QFont>().pixelSize(), 15);
    EXPECT_DOUBLE_EQ(sub->implicitWidth() - subText->implicitWidth(), 18.0);

    // Apple sections put dividers between tiles; Material ones none.
    EXPECT_EQ(countNamed(testing::findItem(root, "appleSection"), "divider", true), 2);
    EXPECT_EQ(countNamed(testing::findItem(root, "materialSection"), "divider", true), 0);

    // An update option without an action answers its value.
    QQuickItem* option = testing::findItem(root, "download");
    QSignalSpy chosen(option, SIGNAL(chosen(QString)));
    const QPointF centre = option->mapToScene(QPointF(option->width() / 2, option->height() / 2));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), "download");

    // Focus on a styled dialog action draws its ring.
    QQuickItem* action = testing::findItem(root, "action");
    action->forceActiveFocus();
    ASSERT_TRUE(waitUntil([&] { return action->hasActiveFocus(); }));

    const QImage grab = window->grabWindow();
    ASSERT_FALSE(grab.isNull());
    const QString dir = QStringLiteral(COMPONENT_TEST_OUTPUT_DIR);
    QDir().mkpath(dir);
    grab.save(dir + "/kit_gallery.png");

    // The Plex chevron at 48: from 12 to 36 across (design box 64..192 of 256).
    QQuickItem* plex = testing::findItem(root, "plex");
    const QPoint plexOrigin = plex->mapToScene(QPointF(0, 0)).toPoint();
    EXPECT_EQ(grab.pixelColor(plexOrigin + QPoint(24, 24)), QColor("#E5A00D"));
    EXPECT_NE(grab.pixelColor(plexOrigin + QPoint(6, 24)), QColor("#E5A00D"));
    EXPECT_NE(grab.pixelColor(plexOrigin + QPoint(42, 24)), QColor("#E5A00D"));

    // The QR code, read back by zbarimg when it is installed.
    const QString zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (zbar.isEmpty())
        GTEST_SKIP() << "zbarimg not installed";
    QQuickItem* frame = testing::findItem(root, "qrFrame");
    const QRectF rect(frame->mapToScene(QPointF(0, 0)), frame->size());
    QImage qr = grab.copy(rect.toRect()).scaled(rect.toRect().size() * 4);
    QTemporaryDir tmp;
    const QString file = tmp.filePath("qr.png");
    ASSERT_TRUE(qr.save(file));
    QProcess reader;
    reader.start(zbar, {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    ASSERT_TRUE(reader.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(reader.readAllStandardOutput()).trimmed(), "https://example.invalid/quick-connect?code=ABC123");
}

} // namespace
} // namespace orvane
