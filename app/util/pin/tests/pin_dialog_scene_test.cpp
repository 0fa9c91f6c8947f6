// The PIN dialog drawn offscreen: arrows move between keypad keys, Enter presses the focused key,
// the dots follow. Grabbed to PNG under the build folder's screenshots/pin; any QML warning fails.
#include "app/util/pin/pin_entry_dialog.h"
#include "app/util/pin/pin_qml.h"

#include <clock/virtual_clock.h>
#include <orvane/testing/quick_scene.h>
#include <orvane/testing/wait_until.h>
#include <orvane_design/design_theme.h>

#include <QDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

constexpr const char* kScene = R"(
import QtQuick
import Orvane.Pin

Window {
    width: 800
    height: 640
    visible: true
    color: "#202830"
    property QtObject model
    PinEntryDialog { anchors.fill: parent; dialog: model }
}
)";

TEST(PinDialogScene, ArrowsAndEnterTypeOnTheKeypad)
{
    registerPinQmlTypes();
    registerDesignQmlTypes();
    testing::VirtualClock clock;
    PinEntryDialog::Callbacks callbacks;
    callbacks.onForgotPin = [] {};
    PinEntryDialog model(PinEntryMode::verify, callbacks, clock);

    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window =
        testing::loadScene(engine, kScene, {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)}});
    ASSERT_TRUE(window);
    ASSERT_TRUE(testing::waitUntil([&] { return window->isExposed(); }));
    window->requestActivate();
    ASSERT_TRUE(testing::waitUntil([&] { return window->activeFocusItem() != nullptr; }));
    EXPECT_EQ(window->activeFocusItem()->objectName(), QStringLiteral("pinKey1"));

    auto send = [&](int key) {
        testing::sendKey(*window, key);
        clock.advance(std::chrono::milliseconds(200));
    };
    send(Qt::Key_Right);
    send(Qt::Key_Down);
    EXPECT_EQ(window->activeFocusItem()->objectName(), QStringLiteral("pinKey5"));
    send(Qt::Key_Return);
    send(Qt::Key_Down);
    send(Qt::Key_Down);
    EXPECT_EQ(window->activeFocusItem()->objectName(), QStringLiteral("pinKey0"));
    send(Qt::Key_Return);
    EXPECT_EQ(model.enteredCount(), 2);

    QDir().mkpath(QStringLiteral(ORVANE_SCREENSHOT_DIR));
    const QImage image = window->grabWindow();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(QStringLiteral(ORVANE_SCREENSHOT_DIR "/pin_entry_dialog.png")));
}

} // namespace
} // namespace orvane
