#pragma once
// Types on an open on-screen keyboard as a TV user does: the arrows to each key and Enter, Shift
// for capitals, then DONE. Fails the test when a character is not on the keyboard.
#include <custom_tv_text_field/custom_keyboard_state.h>

#include <QString>

#include <gtest/gtest.h>

#include <functional>

namespace orvane::testing {

// `press` sends one key to the window as the user would (after the scene is laid out).
inline void typeOnTvKeyboard(CustomKeyboardState& keyboard, const QString& text, const std::function<void(int)>& press)
{
    auto goTo = [&](const QString& token) {
        const KeyLayout& layout = keyboard.currentLayout();
        int row = -1, col = -1;
        for (int r = 0; r < layout.size() && row < 0; ++r)
            for (int c = 0; c < layout[r].size(); ++c)
                if (layout[r][c].compare(token, Qt::CaseInsensitive) == 0) {
                    row = r;
                    col = c;
                    break;
                }
        ASSERT_GE(row, 0) << token.toStdString() << " is not on the keyboard";
        for (int step = 0; step < 40 && (keyboard.selectedRow() != row || keyboard.selectedCol() != col); ++step) {
            if (keyboard.selectedRow() != row)
                press(keyboard.selectedRow() < row ? Qt::Key_Down : Qt::Key_Up);
            else
                press(keyboard.selectedCol() < col ? Qt::Key_Right : Qt::Key_Left);
        }
        ASSERT_EQ(keyboard.selectedRow(), row) << token.toStdString();
        ASSERT_EQ(keyboard.selectedCol(), col) << token.toStdString();
    };
    for (const QChar ch : text) {
        if (ch.isLetter() && keyboard.shift() != ch.isUpper()) {
            ASSERT_NO_FATAL_FAILURE(goTo(QStringLiteral("SHIFT")));
            press(Qt::Key_Return);
        }
        ASSERT_NO_FATAL_FAILURE(goTo(QString(ch)));
        press(Qt::Key_Return);
    }
    ASSERT_NO_FATAL_FAILURE(goTo(QStringLiteral("DONE")));
    press(Qt::Key_Return);
}

} // namespace orvane::testing
