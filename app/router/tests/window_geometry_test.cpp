#include "fake_window_manager.h"

#include "app/preference/tests/preference_fixture.h"
#include "app/router/window_geometry.h"

#include <clock/virtual_clock.h>
#include <orvane/testing/run_task.h>
#include <orvane/testing/wait_until.h>

#include <QSignalSpy>
#include <QWindow>

namespace orvane {
namespace {

TEST(WindowGeometry, FitsSavedBoundsIntoTheVisibleScreen)
{
    const QRectF desk(0, 25, 1440, 875);
    const QRectF second(1440, 0, 1920, 1080);
    const struct {
        const char* name;
        QRectF bounds;
        std::vector<QRectF> areas;
        QRectF expected;
    } cases[] = {
        {"inside: unchanged", QRectF(100, 100, 1000, 600), {desk}, QRectF(100, 100, 1000, 600)},
        {"past the right edge: moved left", QRectF(1000, 100, 1000, 600), {desk}, QRectF(440, 100, 1000, 600)},
        {"larger than the area: shrunk to it", QRectF(50, 50, 2000, 1200), {desk}, QRectF(0, 25, 1440, 875)},
        {"above the top: moved down", QRectF(100, -300, 1000, 600), {desk}, QRectF(100, 25, 1000, 600)},
        {"on a display that is gone: the first display", QRectF(3000, 200, 1000, 600), {desk}, QRectF(440, 200, 1000, 600)},
        {"the display it overlaps most", QRectF(1300, 100, 1000, 600), {desk, second}, QRectF(1440, 100, 1000, 600)},
        {"no work areas: unchanged", QRectF(-5000, 0, 900, 600), {}, QRectF(-5000, 0, 900, 600)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fitBoundsToWorkAreas(c.bounds, c.areas), c.expected);
    }
}

class WindowRestoreTest : public testing::PreferenceFixture {
protected:
    testing::FakeWindowManager window;
    std::unique_ptr<UserPreferences> prefs;
    std::vector<std::function<void()>> firstFrame;

    void SetUp() override
    {
        PreferenceFixture::SetUp();
        prefs = makePrefs();
    }
    void save(double x, double y, double w, double h, bool maximized = false, bool fullScreen = false)
    {
        testing::runTask(prefs->set(UserPreferences::windowX(), x));
        testing::runTask(prefs->set(UserPreferences::windowY(), y));
        testing::runTask(prefs->set(UserPreferences::windowWidth(), w));
        testing::runTask(prefs->set(UserPreferences::windowHeight(), h));
        testing::runTask(prefs->set(UserPreferences::windowMaximized(), maximized));
        testing::runTask(prefs->set(UserPreferences::windowFullscreen(), fullScreen));
    }
    void restore()
    {
        restoreWindowGeometry(*prefs, window, [this](std::function<void()> f) { firstFrame.push_back(std::move(f)); });
    }
};

TEST_F(WindowRestoreTest, FirstStartIsCentredAtTheDefaultSize)
{
    restore();
    EXPECT_EQ(window.calls, (QStringList{QStringLiteral("setMinimumSize 800x500"), QStringLiteral("setSize 1280x720"),
                                         QStringLiteral("center"), QStringLiteral("show"), QStringLiteral("focus")}));
}

TEST_F(WindowRestoreTest, SavedFrameIsRestoredInsideTheScreen)
{
    save(1000, 100, 1000, 600);
    restore();
    EXPECT_EQ(window.calls, (QStringList{QStringLiteral("setMinimumSize 800x500"), QStringLiteral("setSize 1000x600"),
                                         QStringLiteral("setPosition 440,100"), QStringLiteral("show"),
                                         QStringLiteral("focus")}));
    EXPECT_EQ(window.rect, QRectF(440, 100, 1000, 600));
}

TEST_F(WindowRestoreTest, TooSmallSavedFrameCountsAsNone)
{
    save(10, 10, 799, 600);
    const auto plan = planWindowRestore(*prefs, window.areas);
    EXPECT_FALSE(plan.bounds);
    EXPECT_TRUE(plan.center);
    EXPECT_EQ(plan.size, QSizeF(1280, 720));
}

TEST_F(WindowRestoreTest, MaximisedAndFullScreen)
{
    save(0, 0, 0, 0, true, false);
    restore();
    EXPECT_FALSE(window.calls.contains(QStringLiteral("center")));
    EXPECT_TRUE(window.calls.contains(QStringLiteral("maximize")));

    window.calls.clear();
    save(100, 100, 1000, 600, true, true);
    restore();
    EXPECT_FALSE(window.calls.contains(QStringLiteral("maximize")));
    EXPECT_FALSE(window.fullScreen);
    ASSERT_EQ(firstFrame.size(), 1u);
    firstFrame.front()();
    EXPECT_TRUE(window.fullScreen);
}

TEST_F(WindowRestoreTest, KeeperSavesOnceAfterTheLastMoveAndOnClose)
{
    testing::VirtualClock clock;
    bool prepared = false;
    WindowGeometryKeeper keeper(*prefs, window, [&]() -> QCoro::Task<void> {
        prepared = true;
        co_return;
    }, clock);
    EXPECT_TRUE(window.preventClose);
    QSignalSpy saved(&keeper, &WindowGeometryKeeper::saved);
    window.rect = QRectF(200, 150, 1100, 700);
    for (int i = 0; i < 10; ++i) {
        keeper.onWindowEvent(QStringLiteral("move"));
        clock.advance(std::chrono::milliseconds(100));
    }
    keeper.onWindowEvent(QStringLiteral("blur")); // no save for this one
    EXPECT_EQ(saved.count(), 0);
    clock.advance(std::chrono::milliseconds(400));
    ASSERT_TRUE(testing::waitUntil([&] { return saved.count() == 1; }));
    EXPECT_EQ(prefs->get(UserPreferences::windowX()), 200.0);
    EXPECT_EQ(prefs->get(UserPreferences::windowWidth()), 1100.0);

    // Maximised: the flag is stored and the normal frame kept.
    window.rect = QRectF(0, 0, 1440, 875);
    keeper.onWindowEvent(QStringLiteral("maximize"));
    clock.advance(std::chrono::milliseconds(500));
    ASSERT_TRUE(testing::waitUntil([&] { return saved.count() == 2; }));
    EXPECT_TRUE(prefs->get(UserPreferences::windowMaximized()));
    EXPECT_EQ(prefs->get(UserPreferences::windowWidth()), 1100.0);

    // Closing within the quiet period stores the final frame before the window goes.
    keeper.onWindowEvent(QStringLiteral("unmaximize"));
    window.rect = QRectF(10, 30, 900, 600);
    QSignalSpy closed(&keeper, &WindowGeometryKeeper::closed);
    window.close();
    ASSERT_TRUE(testing::waitUntil([&] { return closed.count() == 1; }));
    EXPECT_EQ(prefs->get(UserPreferences::windowWidth()), 900.0);
    EXPECT_FALSE(prefs->get(UserPreferences::windowMaximized()));
    EXPECT_TRUE(prepared);
    EXPECT_EQ(window.calls.mid(window.calls.size() - 3),
              (QStringList{QStringLiteral("close"), QStringLiteral("hide"), QStringLiteral("destroy")}));
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(saved.count(), 3); // the cancelled timer did not save again
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

TEST_F(WindowRestoreTest, RealWindowLandsInsideTheVisibleScreen)
{
    QWindow real;
    QuickWindowManager manager(&real);
    save(5000, 3000, 1000, 600); // saved on a display that is gone
    std::vector<std::function<void()>> frames;
    restoreWindowGeometry(*prefs, manager, [&](std::function<void()> f) { frames.push_back(std::move(f)); });
    ASSERT_FALSE(manager.workAreas().empty());
    const QRectF screen = manager.workAreas().front();
    const QRectF placed = manager.frame();
    EXPECT_TRUE(screen.contains(placed)) << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
    EXPECT_EQ(placed, fitBoundsToWorkAreas(QRectF(5000, 3000, 1000, 600), manager.workAreas()));
    EXPECT_TRUE(real.isVisible());
}

} // namespace
} // namespace orvane
