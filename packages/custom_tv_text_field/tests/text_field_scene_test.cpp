// The TV text field drawn offscreen: Enter opens the keyboard over the window, the keyboard takes
// the keys, done submits and focus comes back to the field. Grabbed to PNG; any QML warning fails.
#include <custom_tv_text_field/tv_keyboard_qml.h>
#include <custom_tv_text_field/tv_text_field_state.h>

#include <orvane/testing/wait_until.h>

#include <QDir>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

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
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(kScene, QUrl(QStringLiteral("qrc:/text_field_scene.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(
        component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue<QObject*>(&field)}})));
    ASSERT_TRUE(window);
    ASSERT_TRUE(testing::waitUntil([&] { return window->isExposed(); }));
    window->requestActivate();
    ASSERT_TRUE(testing::waitUntil([&] { return field.isFocused(); }));

    auto send = [&](int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &release);
    };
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

    QEventLoop settle;
    QTimer::singleShot(250, &settle, &QEventLoop::quit);
    settle.exec();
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
    QTimer::singleShot(250, &settle, &QEventLoop::quit);
    settle.exec();
    EXPECT_TRUE(window->grabWindow().save(QStringLiteral(ORVANE_SCREENSHOT_DIR "/text_field_error.png")));
}

} // namespace
} // namespace orvane
