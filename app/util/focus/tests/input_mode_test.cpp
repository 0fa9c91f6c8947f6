// Input mode: keys select keyboard mode, pointer activity pointer mode, the TV layout stays on
// keys; dialogs count the back presses they consume.
#include "app/util/focus/focus_restorer.h"
#include "app/util/focus/input_mode_tracker.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QWindow>
#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(InputModeTrackerTest, KeysAndPointerSwitchTheMode)
{
    InputModeTracker tracker(false);
    InputModeTracker::install(&tracker);
    EXPECT_EQ(InputModeTracker::instance(), &tracker);
    QSignalSpy modes(&tracker, &InputModeTracker::modeChanged);
    QWindow window;

    EXPECT_FALSE(tracker.keyboard());
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QGuiApplication::sendEvent(&window, &shift);
    EXPECT_TRUE(tracker.keyboard());
    EXPECT_TRUE(tracker.showFocusVisuals(true));
    EXPECT_FALSE(tracker.showFocusVisuals(false));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QGuiApplication::sendEvent(&window, &release);
    QKeyEvent again(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QGuiApplication::sendEvent(&window, &again); // already keyboard: no change
    EXPECT_EQ(modes.count(), 1);

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 6), QPointF(105, 206), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QGuiApplication::sendEvent(&window, &press);
    EXPECT_FALSE(tracker.keyboard());
    EXPECT_TRUE(tracker.pointerLive());
    EXPECT_EQ(tracker.lastPointerDownPosition(), QPointF(105, 206));
    InputModeTracker::install(nullptr);
}

TEST(InputModeTrackerTest, TheTvLayoutStaysInKeyboardMode)
{
    InputModeTracker tracker(true);
    EXPECT_TRUE(tracker.keyboard());
    tracker.onPointer(false);
    EXPECT_TRUE(tracker.keyboard());
    EXPECT_TRUE(tracker.pointerLive());
    tracker.onKey();
    EXPECT_FALSE(tracker.pointerLive());
    // Without an installed tracker the answer is the desktop's pointer mode.
    EXPECT_FALSE(InputModeTracker::instance()->keyboard());
}

TEST(DialogBackPressesTest, AConsumedPressIsUsedUpOnce)
{
    DialogBackPresses::reset();
    EXPECT_EQ(FocusRestorer::backAction(Qt::Key_Escape, false, true, nullptr), FocusRestorer::Close);
    EXPECT_EQ(FocusRestorer::backAction(Qt::Key_Escape, true, true, nullptr), FocusRestorer::PassOn);
    EXPECT_EQ(FocusRestorer::backAction(Qt::Key_Escape, false, false, nullptr), FocusRestorer::Swallow);
    EXPECT_EQ(FocusRestorer::backAction(Qt::Key_Return, false, true, nullptr), FocusRestorer::PassOn);
    EXPECT_TRUE(DialogBackPresses::takeOne());
    EXPECT_FALSE(DialogBackPresses::takeOne());
}

} // namespace
} // namespace orvane
