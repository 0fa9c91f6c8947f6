// D-pad walks through a QML screen offscreen: a toolbar button, a locked focus row and a grid,
// moved between by the row coordinator, and a dialog that gives focus back when it closes. Keys
// are real key events sent to the window (and, once, controller events through the synthesizer).
// The focused card's look is grabbed to PNG. Any QML warning fails the test.
#include "scene_view.h"
#include "app/util/focus/focus_restorer.h"
#include "app/util/focus/gamepad/gamepad_navigation_scope.h"
#include "app/util/focus/hub_focus_memory.h"
#include "app/util/focus/input_mode_tracker.h"
#include "app/util/focus/key_event_utils.h"
#include "app/util/focus/locked_focus_row_state.h"

#include <orvane_design/design_theme.h>
#include <orvane_design/theme_registry.h>

#include <clock/virtual_clock.h>
#include <orvane/testing/wait_until.h>

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>

namespace orvane {
namespace {

class FocusSceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ThemeRegistry::resetForTesting();
        HubFocusMemory::resetForTesting();
        SelectKeyUpSuppressor::resetForTesting();
        DialogBackPresses::reset();
        InputModeTracker::install(&tracker_);

        ASSERT_TRUE(testing::showScene(view_, QStringLiteral(FOCUS_SCENE_PATH)));
        root_ = view_.rootObject();
        home_ = root_->findChild<QQuickItem*>("home");
        row_ = root_->findChild<QQuickItem*>("row");
        grid_ = root_->findChild<QQuickItem*>("grid");
        dialog_ = root_->findChild<QQuickItem*>("dialog");
        ASSERT_TRUE(home_ && row_ && grid_ && dialog_);
        state_ = row_->property("rowState").value<LockedFocusRowState*>();
        ASSERT_TRUE(state_);
        home_->forceActiveFocus();
    }
    void TearDown() override { InputModeTracker::install(nullptr); }

    void press(Qt::Key key) { QTest::keyClick(&view_, key); }
    QQuickItem* focused() const { return view_.activeFocusItem(); }
    bool inside(QQuickItem* outer) const
    {
        for (QQuickItem* i = focused(); i; i = i->parentItem()) {
            if (i == outer)
                return true;
        }
        return false;
    }
    int gridIndex() const { return grid_->property("currentIndex").toInt(); }

    InputModeTracker tracker_{false};
    QQuickView view_;
    QQuickItem* root_ = nullptr;
    QQuickItem* home_ = nullptr;
    QQuickItem* row_ = nullptr;
    QQuickItem* grid_ = nullptr;
    QQuickItem* dialog_ = nullptr;
    LockedFocusRowState* state_ = nullptr;
};

TEST_F(FocusSceneTest, DpadWalksTheRowAndTheGrid)
{
    ASSERT_TRUE(home_->hasActiveFocus());
    press(Qt::Key_Down); // into the row, on its first card
    EXPECT_TRUE(row_->hasActiveFocus());
    EXPECT_TRUE(state_->hasRowFocus());
    EXPECT_EQ(state_->focusedIndex(), 0);
    EXPECT_TRUE(tracker_.keyboard());

    for (int i = 0; i < 3; ++i)
        press(Qt::Key_Right);
    EXPECT_EQ(state_->focusedIndex(), 3);
    EXPECT_TRUE(row_->hasActiveFocus()); // focus never enters the cards
    press(Qt::Key_Left);
    press(Qt::Key_Right);
    press(Qt::Key_Return);
    EXPECT_EQ(root_->property("rowSelections").toInt(), 1);
    EXPECT_EQ(root_->property("lastSelected").toInt(), 3);

    press(Qt::Key_Up); // back to the toolbar, and down again: the row remembers its card
    EXPECT_TRUE(home_->hasActiveFocus());
    press(Qt::Key_Down);
    EXPECT_EQ(state_->focusedIndex(), 3);
    EXPECT_EQ(HubFocusMemory::peek("scene:latest"), 3);

    press(Qt::Key_Down); // into the grid, 4 columns of 10 cells
    EXPECT_TRUE(inside(grid_));
    EXPECT_EQ(gridIndex(), 0);
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    EXPECT_EQ(gridIndex(), 2);
    press(Qt::Key_Down);
    press(Qt::Key_Down); // row 2 holds cells 8 and 9: the last cell, not nothing
    EXPECT_EQ(gridIndex(), 9);
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    EXPECT_EQ(gridIndex(), 1);
    press(Qt::Key_Right);
    press(Qt::Key_Up); // out of the grid's first row to the row above, on its remembered card
    EXPECT_TRUE(row_->hasActiveFocus());
    EXPECT_EQ(state_->focusedIndex(), 3);
    press(Qt::Key_Down); // the grid remembers its cell and column
    EXPECT_TRUE(inside(grid_));
    EXPECT_EQ(gridIndex(), 2);
    EXPECT_TRUE(focused()->property("index").isValid());
    EXPECT_EQ(focused()->property("index").toInt(), 2);
}

// A page of cards lands in the row's model and a key follows before the list view has laid
// them out: the row already counts them, so Right reaches the first new card; rows taken away
// clamp the focus at once.
TEST_F(FocusSceneTest, KeysReachCardsThatJustArrived)
{
    QStandardItemModel cards(3, 1);
    row_->setProperty("model", QVariant::fromValue<QObject*>(&cards));
    QQuickItem* list = row_->property("list").value<QQuickItem*>();
    ASSERT_TRUE(list);
    ASSERT_TRUE(testing::waitUntil([&] { return list->property("count").toInt() == 3; }));
    EXPECT_EQ(state_->count(), 3);

    press(Qt::Key_Down);
    ASSERT_TRUE(state_->hasRowFocus());
    ASSERT_TRUE(state_->requestFocusAt(2));
    press(Qt::Key_Right); // the last card: nothing further
    EXPECT_EQ(state_->focusedIndex(), 2);

    cards.appendRow(new QStandardItem);
    cards.appendRow(new QStandardItem);
    press(Qt::Key_Right);
    EXPECT_EQ(state_->focusedIndex(), 3);
    press(Qt::Key_Right);
    EXPECT_EQ(state_->focusedIndex(), 4);

    cards.removeRows(1, 4);
    EXPECT_EQ(state_->count(), 1);
    EXPECT_EQ(state_->focusedIndex(), 0);
    ASSERT_TRUE(testing::waitUntil([&] { return list->property("count").toInt() == 1; }));

    // A plain count and a list work as before.
    row_->setProperty("model", 5);
    EXPECT_EQ(state_->count(), 5);
    row_->setProperty("model", QVariantList{1, 2});
    EXPECT_EQ(state_->count(), 2);
}

TEST_F(FocusSceneTest, FocusReturnsToTheCardAfterADialogCloses)
{
    press(Qt::Key_Down);
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    ASSERT_EQ(state_->focusedIndex(), 2);

    QMetaObject::invokeMethod(root_, "openDialog");
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_TRUE(inside(dialog_));
    EXPECT_EQ(focused()->objectName(), "confirm");
    EXPECT_FALSE(state_->hasRowFocus());
    press(Qt::Key_Right);
    EXPECT_EQ(focused()->objectName(), "cancel");
    press(Qt::Key_Escape); // back closes the dialog; the press is counted as used
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_TRUE(row_->hasActiveFocus());
    EXPECT_EQ(state_->focusedIndex(), 2);
    EXPECT_EQ(DialogBackPresses::consumed(), 1);

    QMetaObject::invokeMethod(root_, "openDialog");
    press(Qt::Key_Return); // OK closes it too
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_TRUE(row_->hasActiveFocus());
    EXPECT_EQ(state_->focusedIndex(), 2);
    EXPECT_EQ(root_->property("rowSelections").toInt(), 0); // the select key-up did not leak into the row
}

TEST_F(FocusSceneTest, AControllerDrivesTheSameRow)
{
    testing::VirtualClock clock;
    ControllerInput pad;
    GamepadNavigationScope scope(&pad, clock); // sends to the focus window like real keys
    scope.setEnabled(true);
    ASSERT_TRUE(testing::waitUntil([&] { return QGuiApplication::focusWindow() == &view_; }));

    emit pad.controllerEvent(ControllerEvent::ofButton("pad", ControllerButton::dpadDown, true));
    emit pad.controllerEvent(ControllerEvent::ofButton("pad", ControllerButton::dpadDown, false));
    ASSERT_TRUE(row_->hasActiveFocus());
    emit pad.controllerEvent(ControllerEvent::ofButton("pad", ControllerButton::dpadRight, true));
    clock.advance(std::chrono::milliseconds(1100)); // down, then repeats at 700, 900 and 1100
    emit pad.controllerEvent(ControllerEvent::ofButton("pad", ControllerButton::dpadRight, false));
    EXPECT_EQ(state_->focusedIndex(), 4);
    EXPECT_TRUE(tracker_.keyboard());
}

TEST_F(FocusSceneTest, GrabsTheFocusedCardsLook)
{
    press(Qt::Key_Down);
    press(Qt::Key_Right);
    ASSERT_EQ(state_->focusedIndex(), 1);
    QQuickItem* list = row_->property("list").value<QQuickItem*>();
    ASSERT_TRUE(list);
    // The row scrolls the focused card to its start: wait for the scroll to land.
    ASSERT_TRUE(testing::waitUntil([&] { return list->property("contentX").toReal() == 170.0; }));
    const QImage image = view_.grabWindow();
    ASSERT_FALSE(image.isNull());
    QDir().mkpath(QStringLiteral(FOCUS_TEST_OUTPUT_DIR));
    ASSERT_TRUE(image.save(QStringLiteral(FOCUS_TEST_OUTPUT_DIR "/focused_card.png")));

    // The ring is drawn in the focus colour (opaque white by default) around the focused card.
    const QPointF topLeft = list->mapToScene(QPointF(170 - list->property("contentX").toReal(), 12));
    // The focused card grows by 5 %, so its top edge sits a few pixels above the nominal one.
    const auto ringAbove = [&](qreal x) {
        for (int y = int(topLeft.y()) - 8; y <= int(topLeft.y()) + 2; ++y) {
            if (image.pixelColor(int(x), y).lightness() > 200)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(ringAbove(topLeft.x() + 75));   // the focused card
    EXPECT_FALSE(ringAbove(topLeft.x() + 245)); // its neighbour has no ring

    // The neon theme draws its own ring colour, with its glow.
    ThemeRegistry::setActiveById("neon_pulse");
    const QColor ring = ThemeRegistry::active().borders.focusBorder.color.toQColor();
    QImage neon;
    int ringTop = -1;
    const auto ringIsNeon = [&] {
        neon = view_.grabWindow();
        for (int y = int(topLeft.y()) - 8; y <= int(topLeft.y()) + 2; ++y) {
            const QColor c = neon.pixelColor(int(topLeft.x() + 75), y);
            if (std::abs(c.hue() - ring.hue()) < 12 && c.saturation() > 100) {
                ringTop = y;
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(testing::waitUntil(ringIsNeon, std::chrono::seconds(3)));
    // Just outside the ring the theme's glow tints the background.
    const QColor background = neon.pixelColor(900, 580);
    EXPECT_NE(neon.pixelColor(int(topLeft.x() + 75), ringTop - 2).rgb(), background.rgb());
    ASSERT_TRUE(neon.save(QStringLiteral(FOCUS_TEST_OUTPUT_DIR "/focused_card_neon.png")));
}

} // namespace
} // namespace orvane
