// Key classification and the one-shot select: every control decides through these.
#include "app/util/focus/back_key_release.h"
#include "app/util/focus/dpad_keys.h"
#include "app/util/focus/hub_focus_memory.h"
#include "app/util/focus/key_event_utils.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>
#include <gtest/gtest.h>

namespace orvane {
namespace {

struct KeyCase {
    int key;
    bool back, select, contextMenu, directional;
    int page;
};

TEST(DpadKeysTest, ClassifiesEveryKeySet)
{
    const KeyCase cases[] = {
        {Qt::Key_Escape, true, false, false, false, 0},
        {Qt::Key_Back, true, false, false, false, 0},
        {Qt::Key_Backspace, true, false, false, false, 0},
        {Qt::Key_Select, false, true, false, false, 0},
        {Qt::Key_Return, false, true, false, false, 0},
        {Qt::Key_Enter, false, true, false, false, 0}, // numpad Enter, a key of its own
        {Qt::Key_Space, false, true, false, false, 0},
        {Qt::Key_Menu, false, false, true, false, 0},
        {Qt::Key_Up, false, false, false, true, 0},
        {Qt::Key_Down, false, false, false, true, 0},
        {Qt::Key_Left, false, false, false, true, 0},
        {Qt::Key_Right, false, false, false, true, 0},
        {Qt::Key_PageDown, false, false, false, false, 1},
        {Qt::Key_AudioForward, false, false, false, false, 1},
        {Qt::Key_MediaNext, false, false, false, false, 1},
        {Qt::Key_PageUp, false, false, false, false, -1},
        {Qt::Key_AudioRewind, false, false, false, false, -1},
        {Qt::Key_MediaPrevious, false, false, false, false, -1},
        {Qt::Key_Tab, false, false, false, false, 0},
        {Qt::Key_A, false, false, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        EXPECT_EQ(dpad::isBackKey(c.key), c.back);
        EXPECT_EQ(dpad::isSelectKey(c.key), c.select);
        EXPECT_EQ(dpad::isContextMenuKey(c.key), c.contextMenu);
        EXPECT_EQ(dpad::isDirectional(c.key), c.directional);
        EXPECT_EQ(dpad::pageDirection(c.key), c.page);
    }
}

TEST(DpadKeysTest, ActivateIsTheKeyDownOnly)
{
    const QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    const QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    const QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    EXPECT_TRUE(dpad::isActivateKey(down));
    EXPECT_FALSE(dpad::isActivateKey(repeat));
    EXPECT_TRUE(dpad::isSelectKey(repeat.key()));
    EXPECT_FALSE(dpad::isActivateKey(up));
    // The release half of a platform auto-repeat pair is not a key-up: the key is still held.
    EXPECT_FALSE(keyKindOf(false, true).has_value());
}

TEST(KeyEventUtilsTest, OneShotSelectSwallowsTheKeyUpsItOwes)
{
    SelectKeyUpSuppressor::resetForTesting();
    int activations = 0;
    const auto select = [&] { ++activations; };
    EXPECT_EQ(handleOneShotSelect(Qt::Key_Return, KeyKind::down, select), KeyResult::handled);
    EXPECT_EQ(handleOneShotSelect(Qt::Key_Return, KeyKind::repeat, select), KeyResult::ignored);
    EXPECT_EQ(handleOneShotSelect(Qt::Key_Return, KeyKind::down, select), KeyResult::handled);
    EXPECT_EQ(activations, 2);
    // The key-ups may reach another control (focus moved meanwhile): both are still swallowed.
    EXPECT_EQ(handleOneShotSelect(Qt::Key_Return, KeyKind::up, {}), KeyResult::handled);
    EXPECT_EQ(handleOneShotSelect(Qt::Key_Return, KeyKind::up, {}), KeyResult::handled);
    EXPECT_EQ(handleOneShotSelect(Qt::Key_Return, KeyKind::up, {}), KeyResult::ignored);
    EXPECT_EQ(SelectKeyUpSuppressor::pending(), 0);
}

TEST(KeyEventUtilsTest, DpadHandlerAndEdges)
{
    SelectKeyUpSuppressor::resetForTesting();
    int ups = 0;
    DpadKeyHandler handler;
    handler.onUp = [&] { ++ups; };
    EXPECT_EQ(handler.handle(Qt::Key_Up, KeyKind::down), KeyResult::handled);
    EXPECT_EQ(handler.handle(Qt::Key_Up, KeyKind::repeat), KeyResult::handled);
    EXPECT_EQ(handler.handle(Qt::Key_Up, KeyKind::up), KeyResult::ignored);
    EXPECT_EQ(handler.handle(Qt::Key_Down, KeyKind::down), KeyResult::ignored); // no callback: travels on
    EXPECT_EQ(handler.handle(Qt::Key_Return, KeyKind::down), KeyResult::ignored);
    EXPECT_EQ(ups, 2);

    EXPECT_EQ(consumeIfEdge(Qt::Key_Left, KeyKind::down, true), KeyResult::handled);
    EXPECT_EQ(consumeIfEdge(Qt::Key_Left, KeyKind::up, true), KeyResult::ignored);
    EXPECT_EQ(consumeIfEdge(Qt::Key_Right, KeyKind::repeat, true), KeyResult::ignored);
    EXPECT_EQ(consumeIfEdge(Qt::Key_Right, KeyKind::repeat, false, true), KeyResult::handled);
}

TEST(HubFocusMemoryTest, RemembersAndClamps)
{
    HubFocusMemory::resetForTesting();
    EXPECT_EQ(HubFocusMemory::getForHub("home:latest", 10), 0);
    HubFocusMemory::set("home:latest", 7);
    HubFocusMemory::set("home:latest", -1); // ignored
    EXPECT_EQ(HubFocusMemory::peek("home:latest"), 7);
    EXPECT_EQ(HubFocusMemory::getForHub("home:latest", 10), 7);
    EXPECT_EQ(HubFocusMemory::getForHub("home:latest", 4), 3);
    EXPECT_EQ(HubFocusMemory::getForHub("home:latest", 0), 0);
    HubFocusMemory::clear("home:latest");
    EXPECT_FALSE(HubFocusMemory::peek("home:latest").has_value());
}

TEST(BackKeyReleaseTest, WaitsForTheBackKeyUpAndTakesIt)
{
    PressedKeys::install();
    QWindow window;
    struct Seen : QObject {
        int releases = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            releases += e->type() == QEvent::KeyRelease;
            return false;
        }
    } seen;
    window.installEventFilter(&seen);
    const auto send = [&](QEvent::Type type) {
        QKeyEvent e(type, Qt::Key_Escape, Qt::NoModifier);
        QGuiApplication::sendEvent(&window, &e);
    };

    int ran = 0;
    runAfterBackKeyUp([&] { ++ran; }); // nothing held: at once
    EXPECT_EQ(ran, 1);

    send(QEvent::KeyPress);
    runAfterBackKeyUp([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    send(QEvent::KeyRelease);
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(seen.releases, 0); // the key-up was taken

    send(QEvent::KeyPress);
    auto cancel = runAfterBackKeyUp([&] { ++ran; });
    cancel();
    send(QEvent::KeyRelease);
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(seen.releases, 1);
}

} // namespace
} // namespace orvane
