// The focusable controls in an offscreen QML screen: each loads without a QML warning, acts once
// per press as its kind should (on key-down, on release, once per hold), and dialogs and menus
// give focus back to the control that opened them. A picture of the focus looks is saved.
#include "scene_view.h"
#include "app/util/focus/input_mode_tracker.h"
#include "app/util/focus/key_event_utils.h"

#include <orvane_design/design_theme.h>
#include <orvane_design/theme_registry.h>

#include <clock/virtual_clock.h>
#include <orvane/testing/wait_until.h>

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace std::chrono_literals;

class ControlsSceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ThemeRegistry::resetForTesting();
        SelectKeyUpSuppressor::resetForTesting();
        InputModeTracker::install(&tracker_);
        ASSERT_TRUE(testing::showScene(view_, QStringLiteral(CONTROLS_SCENE_PATH)));
        root_ = view_.rootObject();
    }
    void TearDown() override { InputModeTracker::install(nullptr); }

    QQuickItem* item(const char* name) const { return root_->findChild<QQuickItem*>(name); }
    std::string focusedName() const
    {
        return view_.activeFocusItem() ? view_.activeFocusItem()->objectName().toStdString() : std::string();
    }
    QStringList log() const { return root_->property("log").toStringList(); }
    void key(QEvent::Type type, Qt::Key k, bool repeat = false)
    {
        QKeyEvent event(type, k, Qt::NoModifier, QString(), repeat);
        QGuiApplication::sendEvent(&view_, &event);
    }
    void click(Qt::Key k) { QTest::keyClick(&view_, k); }

    // Created before the scene, so the controls' timers run on it.
    testing::VirtualClock clock_;
    ScopedDefaultClock useClock_{clock_};
    InputModeTracker tracker_{false};
    QQuickView view_;
    QQuickItem* root_ = nullptr;
};

TEST_F(ControlsSceneTest, DialogRowsFireOncePerPressAndFocusComesBack)
{
    ASSERT_EQ(focusedName(), "play");
    click(Qt::Key_Return); // the button opens the dialog on key-down
    ASSERT_EQ(focusedName(), "addRow");
    // The Return key-up that belongs to the button reaches the row: it ran nothing there.
    EXPECT_TRUE(log().isEmpty());

    click(Qt::Key_Down);
    ASSERT_EQ(focusedName(), "cancelRow");
    key(QEvent::KeyPress, Qt::Key_Return);
    clock_.advance(300ms);
    key(QEvent::KeyPress, Qt::Key_Return, true);
    clock_.advance(1700ms); // held: fires once at 500 ms and closes the dialog
    EXPECT_EQ(log(), QStringList{"cancel"});
    EXPECT_FALSE(item("rowsDialog")->isVisible());
    EXPECT_EQ(focusedName(), "play");
    key(QEvent::KeyRelease, Qt::Key_Return); // the release after the hold does nothing
    EXPECT_EQ(log(), QStringList{"cancel"});

    click(Qt::Key_Return);
    ASSERT_EQ(focusedName(), "addRow");
    key(QEvent::KeyPress, Qt::Key_Return);
    clock_.advance(200ms);
    EXPECT_TRUE(item("rowsDialog")->isVisible()); // a short press waits for the release
    key(QEvent::KeyRelease, Qt::Key_Return);
    EXPECT_EQ(log(), (QStringList{"cancel", "add"}));
    EXPECT_EQ(focusedName(), "play");
}

TEST_F(ControlsSceneTest, TheContextMenuClosesBeforeItsActionRuns)
{
    click(Qt::Key_Right);
    ASSERT_EQ(focusedName(), "toolbar");
    key(QEvent::KeyPress, Qt::Key_Up);
    key(QEvent::KeyPress, Qt::Key_Up, true);
    EXPECT_EQ(log(), (QStringList{"toolbar up", "toolbar up"}));

    key(QEvent::KeyPress, Qt::Key_Return);
    key(QEvent::KeyPress, Qt::Key_Return, true); // repeats do not press again
    key(QEvent::KeyRelease, Qt::Key_Return);
    EXPECT_EQ(log().count("toolbar"), 1);
    ASSERT_TRUE(item("menuDialog")->isVisible());
    // The first action has focus when the menu opens.
    QQuickItem* focused = view_.activeFocusItem();
    ASSERT_TRUE(focused);
    EXPECT_TRUE(item("menu")->isAncestorOf(focused));

    click(Qt::Key_Down);
    click(Qt::Key_Return);
    EXPECT_FALSE(item("menuDialog")->isVisible());
    EXPECT_EQ(log().last().toStdString(), "favourite");
    EXPECT_EQ(focusedName(), "toolbar");
}

TEST_F(ControlsSceneTest, AHeldSelectIsALongPressOnAWrapperThatAsksForIt)
{
    item("holdCard")->forceActiveFocus();
    key(QEvent::KeyPress, Qt::Key_Return);
    clock_.advance(499ms);
    key(QEvent::KeyRelease, Qt::Key_Return);
    key(QEvent::KeyPress, Qt::Key_Return);
    clock_.advance(300ms);
    key(QEvent::KeyPress, Qt::Key_Return, true);
    clock_.advance(300ms);
    key(QEvent::KeyRelease, Qt::Key_Return);
    EXPECT_EQ(log(), (QStringList{"card select", "card long"}));
    // A select key-up whose key-down went elsewhere selects nothing.
    key(QEvent::KeyRelease, Qt::Key_Return);
    EXPECT_EQ(log().size(), 2);
}

TEST_F(ControlsSceneTest, ListTilesActOnSelectAndSwallowItsRepeats)
{
    click(Qt::Key_Down);
    ASSERT_EQ(focusedName(), "plainTile");
    key(QEvent::KeyPress, Qt::Key_Return);
    key(QEvent::KeyPress, Qt::Key_Return, true);
    key(QEvent::KeyRelease, Qt::Key_Return);
    EXPECT_EQ(log(), QStringList{"tile"});
    click(Qt::Key_Down);
    ASSERT_EQ(focusedName(), "switchTile");
    click(Qt::Key_Space);
    click(Qt::Key_Space);
    EXPECT_EQ(log(), (QStringList{"tile", "switch true", "switch false"}));
    item("switchTile")->setProperty("active", false);
    click(Qt::Key_Space); // an inactive switch passes select on
    EXPECT_EQ(log().size(), 3);
}

TEST_F(ControlsSceneTest, GrabsTheFocusLooks)
{
    tracker_.onKey(); // keyboard mode: solid highlights show
    QQuickItem* play = item("play");
    const QPointF centre = play->mapToScene(QPointF(6, play->height() / 2));
    const QRgb fill = ThemeRegistry::active().colors.onSurface.toQColor().rgb();
    QImage image;
    // The fill fades in over 150 ms.
    EXPECT_TRUE(testing::waitUntil([&] {
        image = view_.grabWindow();
        return image.pixelColor(centre.toPoint()).rgb() == fill;
    }));
    QDir().mkpath(QStringLiteral(FOCUS_TEST_OUTPUT_DIR));
    ASSERT_TRUE(image.save(QStringLiteral(FOCUS_TEST_OUTPUT_DIR "/controls.png")));
}

} // namespace
} // namespace orvane
