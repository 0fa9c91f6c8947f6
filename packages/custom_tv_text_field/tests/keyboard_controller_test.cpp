// The shared text model: edits, surrogate pairs, who is told and in which order.
#include <custom_tv_text_field/keyboard_controller.h>

#include <gtest/gtest.h>

namespace orvane {
namespace {

struct Recorder {
    KeyboardController controller;
    QStringList events;
    Recorder()
    {
        QObject::connect(&controller, &KeyboardController::changed, [this] {
            events << QStringLiteral("listener:%1@%2").arg(controller.text()).arg(controller.cursorPosition());
        });
        controller.onChanged = [this](const QString& text) { events << QStringLiteral("onChanged:") + text; };
        controller.onHide = [this](bool submit) { events << QStringLiteral("onHide:%1").arg(submit); };
    }
};

TEST(KeyboardController, InsertAtTheCursorNotifiesOnceThenCommits)
{
    Recorder r;
    r.controller.setText(QStringLiteral("ad"));
    r.controller.moveCursor(-1);
    r.events.clear();
    r.controller.insertText(QStringLiteral("bc"));
    EXPECT_EQ(r.controller.text(), QStringLiteral("abcd"));
    EXPECT_EQ(r.controller.cursorPosition(), 3);
    EXPECT_EQ(r.events, (QStringList{"listener:abcd@3", "onChanged:abcd"}));
}

TEST(KeyboardController, NoOpsNotifyNobody)
{
    Recorder r;
    r.controller.insertText(QString());
    r.controller.backspace();
    r.controller.clear();
    r.controller.moveCursor(-1);
    r.controller.moveCursor(1);
    r.controller.setStyle(TvKeyboardStyle::classic);
    r.controller.requestSystemKeyboard(); // no hook: nothing
    EXPECT_TRUE(r.events.isEmpty());
    r.controller.setText(QStringLiteral("x"));
    r.events.clear();
    r.controller.moveCursor(1);
    EXPECT_TRUE(r.events.isEmpty());
}

TEST(KeyboardController, SurrogatePairIsOneCharacter)
{
    Recorder r;
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two code units
    r.controller.setText(emoji);
    EXPECT_EQ(r.controller.cursorPosition(), 2);
    r.controller.moveCursor(-1);
    EXPECT_EQ(r.controller.cursorPosition(), 0);
    r.controller.moveCursor(1);
    EXPECT_EQ(r.controller.cursorPosition(), 2);
    r.controller.backspace();
    EXPECT_EQ(r.controller.text(), QString());
    EXPECT_EQ(r.controller.cursorPosition(), 0);
}

TEST(KeyboardController, SetTextAlwaysCommitsAndHideTellsListenersFirst)
{
    Recorder r;
    r.controller.setText(QStringLiteral("abc"));
    r.events.clear();
    r.controller.setText(QStringLiteral("abc"));
    EXPECT_EQ(r.events, (QStringList{"listener:abc@3", "onChanged:abc"}));
    r.controller.show();
    r.events.clear();
    r.controller.hide(true);
    EXPECT_FALSE(r.controller.isVisible());
    EXPECT_EQ(r.events, (QStringList{"listener:abc@3", "onHide:1"}));
}

} // namespace
} // namespace orvane
