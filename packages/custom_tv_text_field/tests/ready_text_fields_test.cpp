// The credential and library-search inputs: TV key handling, submit rules and query reporting;
// and both drawn offscreen in the TV layout without a QML warning.
#include <custom_tv_text_field/ready_text_fields.h>
#include <custom_tv_text_field/tv_keyboard_qml.h>

#include <orvane/testing/quick_scene.h>
#include <orvane/testing/wait_until.h>

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using R = CredentialFieldState::KeyResult;

TEST(CredentialField, DisabledFieldConsumesEnterWithoutOpeningAndArrowsStillMove)
{
    CredentialFieldState credential;
    credential.setKeyboardStyle(static_cast<int>(TvKeyboardStyle::classic));
    credential.setEnabled(false);
    EXPECT_EQ(credential.handleKey(0, Qt::Key_Return, true, true), R::Consumed);
    EXPECT_FALSE(credential.field()->isKeyboardVisible());
    EXPECT_EQ(credential.handleKey(0, Qt::Key_Up, true, true), R::FocusPrevious);
    EXPECT_EQ(credential.handleKey(0, Qt::Key_Down, true, true), R::FocusNext);
    EXPECT_EQ(credential.handleKey(0, Qt::Key_Down, true, false), R::Ignored);
    EXPECT_EQ(credential.handleKey(0, Qt::Key_Escape, true, true), R::Ignored) << "no keyboard: back is the screen's";
}

TEST(CredentialField, BackClosesWithSubmitAndSubmitNeedsACallback)
{
    CredentialFieldState credential;
    credential.setKeyboardStyle(static_cast<int>(TvKeyboardStyle::docked));
    credential.setObscureText(true);
    QSignalSpy submitted(&credential, &CredentialFieldState::submitted);
    EXPECT_EQ(credential.handleKey(0, Qt::Key_Select, false, false), R::Consumed);
    ASSERT_TRUE(credential.field()->overlayShowing());
    EXPECT_TRUE(credential.field()->keyboard()->obscureText());
    EXPECT_EQ(credential.field()->keyboard()->purposeIndex(), static_cast<int>(InputPurpose::password));
    EXPECT_EQ(credential.handleKey(1, Qt::Key_Escape, false, false), R::Ignored) << "a repeat of back is ignored";
    EXPECT_EQ(credential.handleKey(0, Qt::Key_Escape, false, false), R::Consumed);
    EXPECT_FALSE(credential.field()->isKeyboardVisible());
    EXPECT_EQ(submitted.count(), 0) << "no submit callback given";

    credential.setSubmittable(true);
    credential.handleKey(0, Qt::Key_Return, false, false);
    credential.handleKey(0, Qt::Key_Escape, false, false);
    EXPECT_EQ(submitted.count(), 1);
}

TEST(LocalSearchField, ReportsTextChangesOnlyAndSelectOpensTheKeyboard)
{
    LocalSearchFieldState search;
    search.setKeyboardStyle(static_cast<int>(TvKeyboardStyle::glass));
    QSignalSpy queries(&search, &LocalSearchFieldState::queryChanged);
    search.field()->setText(QStringLiteral("star"));
    search.field()->setText(QStringLiteral("star"));
    search.field()->openKeyboard();
    search.field()->controller().moveCursor(-1); // a cursor move is no query change
    search.field()->closeKeyboard(false);
    search.clear();
    ASSERT_EQ(queries.count(), 2);
    EXPECT_EQ(queries.at(1).at(0).toString(), QString());
    EXPECT_EQ(search.defaultHint(), QStringLiteral("Search this library..."));

    EXPECT_FALSE(search.handleKey(0, Qt::Key_Left)) << "arrows are the owner's";
    EXPECT_TRUE(search.handleKey(0, Qt::Key_Space));
    EXPECT_TRUE(search.field()->overlayShowing());
}

TEST(ReadyTextFieldsScene, BothDrawInTheTvLayout)
{
    registerTvKeyboardQmlTypes();
    constexpr const char* scene = R"(
import QtQuick
import Orvane.TvKeyboard

Window {
    width: 640; height: 300; visible: true; color: "#1B2230"
    Column {
        x: 40; y: 40; spacing: 20; width: 480
        CredentialField { id: user; objectName: "user"; width: parent.width; tvLayout: true; keyboardStyle: 1
                          label: "Username"; nextItem: pass; focus: true }
        CredentialField { id: pass; objectName: "pass"; width: parent.width; tvLayout: true; keyboardStyle: 1
                          label: "Password"; obscureText: true; previousItem: user; text: "secret" }
        LocalSearchField { objectName: "search"; width: parent.width; tvLayout: true; keyboardStyle: 1 }
    }
}
)";
    QQmlEngine engine;
    auto window = testing::loadScene(engine, scene, {});
    ASSERT_TRUE(window);
    ASSERT_TRUE(testing::waitUntil([&] { return window->isExposed(); }));
    window->requestActivate();
    ASSERT_TRUE(testing::waitUntil([&] { return window->activeFocusItem() != nullptr; }));
    testing::sendKey(*window, Qt::Key_Down);
    QQuickItem* pass = testing::findItem(*window, QStringLiteral("pass"));
    ASSERT_TRUE(pass);
    EXPECT_TRUE(pass->hasActiveFocus());
    testing::settleAnimations();
    QDir().mkpath(QStringLiteral(ORVANE_SCREENSHOT_DIR));
    EXPECT_TRUE(window->grabWindow().save(QStringLiteral(ORVANE_SCREENSHOT_DIR "/ready_text_fields_tv.png")));
}

} // namespace
} // namespace orvane
