// The TV text field drawn offscreen: Enter opens the keyboard over the window, the keyboard takes
// the keys, done submits and focus comes back to the field. Grabbed to PNG; any QML warning fails.
#include <custom_tv_text_field/tv_keyboard_qml.h>
#include <custom_tv_text_field/tv_text_field_state.h>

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
    color: "#1B2230"
    property QtObject model
    Column {
        x: 80; y: 80
        spacing: 16
        Text { text: "Server address"; color: "white"; font.pixelSize: 18 }
        CustomTVTextField {
            objectName: "tvField"
            width: 520
            field: model
            focus: true
            hintText: "https://"
            borderRadius: 12
            borderColor: Qt.rgba(1, 1, 1, 0.1)
            focusedBorderColor: "white"
            borderWidth: 1
            focusedBorderWidth: 2.5
            backgroundColor: Qt.rgba(1, 1, 1, 0.06)
            prefixIcon: "dns"
        }
    }
}
)";

TEST(TextFieldScene, EnterOpensTheKeyboardAndDoneSubmits)
{
    registerTvKeyboardQmlTypes();
    QStringList submitted;
    CustomTVTextFieldState::Config config;
    config.keyboardStyle = TvKeyboardStyle::docked;
    config.purpose = InputPurpose::url;
    config.fieldType = TextFieldType::url;
    config.recentEntries = {"https://media.home:8096/"};
    config.onSubmitted = [&](const QString& text) { submitted << text; };
    CustomTVTextFieldState field(config);
    field.setText(QStringLiteral("https://media.home"));

    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window =
        testing::loadScene(engine, kScene, {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&field)}});
    ASSERT_TRUE(window);
    ASSERT_TRUE(testing::waitUntil([&] { return window->isExposed(); }));
    window->requestActivate();
    ASSERT_TRUE(testing::waitUntil([&] { return field.isFocused(); }));

    auto send = [&](int key) { testing::sendKey(*window, key); };
    send(Qt::Key_Return);
    ASSERT_TRUE(field.overlayShowing());
    ASSERT_TRUE(testing::waitUntil([&] {
        return window->activeFocusItem() && window->activeFocusItem()->objectName() == QLatin1String("keyboardKeyArea");
    }));
    send(Qt::Key_Up); // the chip row: the recent address
    EXPECT_EQ(field.keyboard()->selectedRow(), -1);
    send(Qt::Key_Down);
    send(Qt::Key_Right); // "w"
    send(Qt::Key_Return);
    EXPECT_EQ(field.text(), QStringLiteral("https://media.homew"));
    send(Qt::Key_Backspace);

    testing::settleAnimations();
    QDir().mkpath(QStringLiteral(ORVANE_SCREENSHOT_DIR));
    EXPECT_TRUE(window->grabWindow().save(QStringLiteral(ORVANE_SCREENSHOT_DIR "/text_field_docked_keyboard.png")));

    send(Qt::Key_Escape);
    EXPECT_FALSE(field.overlayShowing());
    EXPECT_TRUE(submitted.isEmpty()) << "back closes without submit";
    ASSERT_TRUE(testing::waitUntil([&] {
        return window->activeFocusItem() && window->activeFocusItem()->objectName() == QLatin1String("tvField");
    }));
    send(Qt::Key_Return);
    ASSERT_TRUE(field.overlayShowing());
    ASSERT_TRUE(testing::waitUntil([&] { return window->activeFocusItem()->objectName() == QLatin1String("keyboardKeyArea"); }));
    field.keyboard()->tapKey(2, 11); // DONE
    EXPECT_EQ(submitted, QStringList{"https://media.home"});
    EXPECT_EQ(field.validate(), QStringLiteral("Invalid URL"));
    testing::settleAnimations();
    EXPECT_TRUE(window->grabWindow().save(QStringLiteral(ORVANE_SCREENSHOT_DIR "/text_field_error.png")));
}

} // namespace
} // namespace orvane
