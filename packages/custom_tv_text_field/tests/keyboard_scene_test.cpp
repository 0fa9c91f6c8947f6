// The keyboard drawn offscreen: arrow keys sent to the window move the lit key of the grid
// (and wrap at its edges), Enter types; each look is grabbed to PNG under the build folder's
// screenshots/keyboard. Any QML warning fails the test.
#include <custom_tv_text_field/custom_keyboard_state.h>
#include <custom_tv_text_field/keyboard_controller.h>
#include <custom_tv_text_field/tv_keyboard_qml.h>

#include <orvane/testing/quick_scene.h>
#include <orvane/testing/wait_until.h>

#include <QDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

constexpr const char* kScene = R"(
import QtQuick
import Orvane.TvKeyboard

Window {
    width: 1280
    height: 720
    visible: true
    color: "#2A3340"
    property QtObject model
    CustomKeyboard { anchors.fill: parent; keyboard: model }
}
)";

class KeyboardSceneTest : public ::testing::Test {
protected:
    KeyboardController controller;
    std::unique_ptr<CustomKeyboardState> state;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;

    void show(TvKeyboardStyle style, CustomKeyboardState::Params params = {})
    {
        registerTvKeyboardQmlTypes();
        controller.setStyle(style);
        controller.show();
        state = std::make_unique<CustomKeyboardState>(controller, std::move(params));
        window = testing::loadScene(engine, kScene, {{QStringLiteral("model"), QVariant::fromValue<QObject*>(state.get())}});
        ASSERT_TRUE(window);
        ASSERT_TRUE(testing::waitUntil([&] { return window->isExposed(); }));
        window->requestActivate();
        ASSERT_TRUE(testing::waitUntil([&] { return window->activeFocusItem() != nullptr; }));
    }
    void send(int key, const QString& text = {}) { testing::sendKey(*window, key, text); }
    QQuickItem* find(const QString& name) const { return testing::findItem(*window, name); }
    bool lit(const QString& name) const
    {
        QQuickItem* item = find(name);
        return item && item->property("focused").toBool();
    }
    void grab(const char* name)
    {
        testing::settleAnimations(); // the 90 ms key transitions
        QDir().mkpath(QStringLiteral(ORVANE_SCREENSHOT_DIR));
        const QImage image = window->grabWindow();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(QStringLiteral(ORVANE_SCREENSHOT_DIR "/") + QLatin1String(name)));
    }
};

TEST_F(KeyboardSceneTest, ArrowKeysMoveTheLitKeyAcrossTheGridEdges)
{
    show(TvKeyboardStyle::classic);
    EXPECT_EQ(window->activeFocusItem()->objectName(), QStringLiteral("keyboardKeyArea"));
    EXPECT_TRUE(lit(QStringLiteral("key_0_0")));
    send(Qt::Key_Left);
    EXPECT_TRUE(lit(QStringLiteral("key_0_9"))) << "wraps to the end of the row";
    EXPECT_FALSE(lit(QStringLiteral("key_0_0")));
    send(Qt::Key_Down);
    send(Qt::Key_Down);
    send(Qt::Key_Down);
    EXPECT_TRUE(lit(QStringLiteral("key_3_8"))) << "the shorter bottom row clamps to its done key";
    send(Qt::Key_Down);
    EXPECT_TRUE(lit(QStringLiteral("key_3_8")));
    send(Qt::Key_Up);
    send(Qt::Key_Up);
    send(Qt::Key_Up);
    EXPECT_TRUE(lit(QStringLiteral("key_0_8")));
    send(Qt::Key_Right);
    send(Qt::Key_Right);
    EXPECT_TRUE(lit(QStringLiteral("key_0_0"))) << "wraps to the start of the row";
    send(Qt::Key_Return);
    EXPECT_EQ(controller.text(), QStringLiteral("q"));
    send(Qt::Key_H, QStringLiteral("h"));
    EXPECT_EQ(controller.text(), QStringLiteral("qh"));
    grab("keyboard_classic.png");
}

TEST_F(KeyboardSceneTest, GlassLookWithSearchChipsAndAlternates)
{
    CustomKeyboardState::Params params;
    params.purpose = InputPurpose::search;
    params.recentEntries = {"Star Trek", "Stargate", "Severance"};
    show(TvKeyboardStyle::glass, params);
    state->longPressKey(0, 2);
    grab("keyboard_glass.png");
    EXPECT_TRUE(state->alternatesOpen());
}

TEST_F(KeyboardSceneTest, DockedKeyboardWithEchoSuggestionsAndStylePicker)
{
    CustomKeyboardState::Params params;
    params.purpose = InputPurpose::username;
    params.recentEntries = {"annabel", "anna.k", "joanna"};
    show(TvKeyboardStyle::docked, params);
    controller.setText(QStringLiteral("ann"));
    send(Qt::Key_Down);
    send(Qt::Key_Down);
    send(Qt::Key_Down);
    EXPECT_TRUE(lit(QStringLiteral("docked_3_1"))) << "the whole space bar is one lit cell";
    QQuickItem* space = find(QStringLiteral("docked_3_1"));
    ASSERT_TRUE(space);
    EXPECT_DOUBLE_EQ(space->width(), 388);
    QQuickItem* del = find(QStringLiteral("docked_0_11"));
    ASSERT_TRUE(del);
    EXPECT_DOUBLE_EQ(del->height(), 102);
    QQuickItem* completion = find(QStringLiteral("dockedCompletion"));
    ASSERT_TRUE(completion);
    EXPECT_EQ(completion->property("text").toString(), QStringLiteral("abel"));
    grab("keyboard_docked.png");

    send(Qt::Key_Left);
    send(Qt::Key_Return); // IME
    ASSERT_EQ(state->stylePickerIndex(), std::optional<int>(3));
    grab("keyboard_docked_style_picker.png");
}

TEST_F(KeyboardSceneTest, DockedNumberPad)
{
    CustomKeyboardState::Params params;
    params.purpose = InputPurpose::numeric;
    show(TvKeyboardStyle::docked, params);
    controller.setText(QStringLiteral("8096"));
    QQuickItem* dockedKeyboard = find(QStringLiteral("dockedKeyboard"));
    ASSERT_TRUE(dockedKeyboard);
    EXPECT_DOUBLE_EQ(dockedKeyboard->width(), 260);
    grab("keyboard_docked_number_pad.png");
}

} // namespace
} // namespace orvane
