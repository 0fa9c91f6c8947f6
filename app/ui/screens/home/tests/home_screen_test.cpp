// The home screen offscreen over a loopback Jellyfin library: the key table (Up, Down, Left,
// Right, Enter between and along rows, the navigation-bar hand-off), focus recovery, where rows
// rest when they take focus and where a free scroll settles, and screenshots of home with its
// artwork in two built-in themes and in the TV layout (written under the build folder).
#include <gtest/gtest.h>

#include "app/data/repositories/media_bar_repository.h"
#include "app/data/repositories/user_views_repository.h"
#include "app/data/services/row_data_source.h"
#include "app/data/tests/signed_in_client.h"
#include "app/ui/components/component_kit.h"
#include "app/ui/components/modern_row.h"
#include "app/ui/components/tests/l10n_once.h"
#include "app/ui/screens/home/home_row_cards.h"
#include "app/ui/screens/home/home_rows_model.h"
#include "app/ui/screens/home/home_screen_controller.h"
#include "app/ui/screens/home/home_screen_qml.h"
#include "app/ui/screens/home/home_view_model.h"
#include "app/ui/screens/home/tests/artwork_cache_fixture.h"
#include "app/ui/screens/home/tests/home_test_sections.h"
#include "app/util/focus/focus_qml.h"
#include "app/ui/widgets/media_bar/media_bar_qml.h"

#include <clock/virtual_clock.h>
#include <jellyfin_library/jellyfin_library.h>
#include <orvane/testing/quick_scene.h>
#include <orvane/testing/run_task.h>
#include <orvane/testing/wait_until.h>



#include <QDir>
#include <algorithm>
#include <functional>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace orvane::testing {
void useTheme(const QString& id);
}

namespace orvane {
namespace {

using namespace testing;

const char* kScene = R"(
import QtQuick
import Orvane.Home
Window {
    id: window
    required property QtObject controller
    width: 1280; height: 720
    visible: true
    HomeScreen {
        objectName: "home"
        anchors.fill: parent
        controller: window.controller
        focus: true
    }
}
)";

struct Shown {
    int row = -1;
    int index = -1;
};

class HomeScreenTest : public ::testing::Test {
protected:
    void start(HomeLayoutSettings layout, std::shared_ptr<MediaBarRepository> mediaBar = nullptr,
               std::vector<HomeSectionConfig> sections = standardHomeSections())
    {
        client = signedInJellyfin(server);
        auto source = std::make_shared<RowDataSource>(client);
        auto views = std::make_shared<UserViewsRepository>(client);
        HomeViewModelOptions options;
        options.tvLayout = layout.layout == HomeLayout::tv;
        options.sections = [sections] { return sections; };
        viewModel = std::make_shared<HomeViewModel>(source, views, nullptr, nullptr, clock, options);
        controller = std::make_unique<HomeScreenController>(viewModel, layout, clock);
        runTask(viewModel->load({}));
        if (mediaBar) {
            controller->setMediaBarRepository(mediaBar);
            runTask(controller->loadMediaBar());
        }
        registerFocusQmlTypes();
        registerHomeQmlTypes();
        installComponentKit(engine);
        registerL10nOnce(); // the media bar's texts
        installMediaBar(engine);
        window = loadScene(engine, kScene, {{"controller", QVariant::fromValue<QObject*>(controller.get())}});
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->requestActivate();
        home = findItem(*window, QStringLiteral("home"));
        ASSERT_TRUE(home);
        rowsView = home->property("rowsView").value<QQuickItem*>();
        ASSERT_TRUE(waitUntil([&] { return rowItem(0) != nullptr; }));
    }

    QQuickItem* rowItem(int row) const
    {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(rowsView, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, row));
        return item;
    }

    // The row holding active focus and its focused card.
    Shown focused() const
    {
        for (int r = 0; r < controller->rows().rowCount(); ++r) {
            QQuickItem* item = rowItem(r);
            if (item && item->hasActiveFocus())
                return {r, item->property("focusedIndex").toInt()};
        }
        return {};
    }

    // Card `index` of row `row` (its delegate), or null while it is not built.
    QQuickItem* card(int row, int index) const
    {
        QQuickItem* rowItemAt = rowItem(row);
        QQuickItem* strip = rowItemAt ? findItem(rowItemAt, QStringLiteral("strip")) : nullptr;
        QQuickItem* list = strip ? strip->property("list").value<QQuickItem*>() : nullptr;
        if (!list)
            return nullptr;
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
        return item;
    }

    int rowWhere(const std::function<bool(const QModelIndex&)>& test) const
    {
        HomeRowsModel& rows = controller->rows();
        for (int r = 0; r < rows.rowCount(); ++r)
            if (test(rows.index(r)))
                return r;
        return -1;
    }

    // Focus moves to row `target` by Down from wherever it is.
    void focusRowByKeys(int target)
    {
        if (focused().row < 0)
            key(Qt::Key_Down);
        while (focused().row >= 0 && focused().row < target)
            key(Qt::Key_Down);
        while (focused().row > target)
            key(Qt::Key_Up);
    }

    double contentY() const
    {
        return rowsView->property("contentY").toDouble();
    }

    void key(int k)
    {
        sendKey(*window, k);
        processPendingEvents();
    }

    void grab(const QString& name)
    {
        // Artwork arrives from the loopback server and is decoded off the UI thread.
        waitUntil([&] { return library.imageRequests() >= 12; }, std::chrono::seconds(10));
        settleAnimations(std::chrono::milliseconds(1200));
        const QString dir = QStringLiteral(HOME_TEST_OUTPUT_DIR);
        QDir().mkpath(dir);
        const QImage image = window->grabWindow();
        ASSERT_FALSE(image.isNull());
        ASSERT_TRUE(image.save(dir + QLatin1Char('/') + name));
    }

    void TearDown() override
    {
        window.reset();
        artwork.endLoads();
    }

    FakeHttpServer server;
    JellyfinLibrary library{server};
    VirtualClock clock;
    ArtworkCacheFixture artwork;
    std::shared_ptr<JellyfinMediaServerClient> client;
    std::shared_ptr<HomeViewModel> viewModel;
    std::unique_ptr<HomeScreenController> controller;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* home = nullptr;
    QQuickItem* rowsView = nullptr;
};

TEST_F(HomeScreenTest, KeysMoveBetweenAndAlongRows)
{
    start({});
    QSignalSpy navbar(controller.get(), &HomeScreenController::navbarFocusRequested);
    QSignalSpy opened(controller.get(), &HomeScreenController::itemActivated);
    // The desktop places no initial focus.
    EXPECT_EQ(focused().row, -1);

    struct Step {
        int key;
        int row;
        int index;
        int navbarRequests;
    };
    const std::vector<Step> steps = {
        {Qt::Key_Down, 0, 0, 0},  // focus was nowhere: the key only brings it to the first row
        {Qt::Key_Right, 0, 1, 0},
        {Qt::Key_Right, 0, 1, 0}, // the last card of a two-card row
        {Qt::Key_Down, 1, 0, 0},  // Down lands on the first card, whatever the row remembered
        {Qt::Key_Right, 1, 1, 0},
        {Qt::Key_Up, 0, 0, 0},
        {Qt::Key_Left, 0, 0, 0},  // first card, navigation bar on top: nothing
        {Qt::Key_Up, 0, 0, 1},    // first row, no media bar: the navigation bar
        {Qt::Key_Down, 1, 0, 1},
        {Qt::Key_Down, 2, 0, 1},
        {Qt::Key_Down, 3, 0, 1},
        {Qt::Key_Down, 4, 0, 1},
        {Qt::Key_Down, 5, 0, 1},
        {Qt::Key_Down, 5, 0, 1},  // the last row: Down does nothing
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        key(steps[i].key);
        const Shown now = focused();
        EXPECT_EQ(now.row, steps[i].row) << "step " << i;
        EXPECT_EQ(now.index, steps[i].index) << "step " << i;
        EXPECT_EQ(navbar.count(), steps[i].navbarRequests) << "step " << i;
    }
    key(Qt::Key_Right);
    key(Qt::Key_Return);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened[0][0].toMap().value(QStringLiteral("Id")).toString(), QStringLiteral("alb-2"));
    EXPECT_EQ(opened[0][1].toString(), QStringLiteral("latest_lib-music"));

    // The selected item follows focus once it has rested 150 ms.
    clock.advance(std::chrono::milliseconds(149));
    EXPECT_EQ(controller->selectedItem().value(QStringLiteral("Id")).toString(), QStringLiteral("alb-2"));
    key(Qt::Key_Left);
    clock.advance(std::chrono::milliseconds(149));
    EXPECT_EQ(controller->selectedItem().value(QStringLiteral("Id")).toString(), QStringLiteral("alb-2"));
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(controller->selectedItem().value(QStringLiteral("Id")).toString(), QStringLiteral("alb-1"));
    EXPECT_TRUE(controller->selectionActive());
    clock.advance(std::chrono::seconds(15));
    EXPECT_FALSE(controller->selectionActive());
}

// With the media bar on: Up from the first row focuses the bar, Down returns to the first row, Up
// from the bar goes to the navigation bar; a screenshot of home with the bar.
TEST_F(HomeScreenTest, TheMediaBarSitsAboveTheFirstRowAndTakesFocusOnUp)
{
    client = signedInJellyfin(server);
    auto repository = std::make_shared<MediaBarRepository>(
        client,
        [](const QString& key) {
            static const QHash<QString, QString> prefs{{"mediaBarMode", "orvane"}, {"mediaBarContentType", "both"},
                                                       {"mediaBarSourceType", "recentlyAdded"},
                                                       {"mediaBarItemCount", "4"},
                                                       {"mediaBarCollectionIds", "lib-movies,lib-shows"}};
            return prefs.value(key);
        },
        clock);
    repository->seed(3);
    start({}, repository);
    ASSERT_TRUE(controller->mediaBarIncluded());
    QSignalSpy navbar(controller.get(), &HomeScreenController::navbarFocusRequested);
    QQuickItem* bar = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        bar = home->property("mediaBarItem").value<QQuickItem*>();
        return bar && bar->height() > 0;
    }));
    // The bar fills the view from its top; the first row's slot begins the row peek above the
    // bar's bottom: its header and the top half of its cards show over the bar.
    const double peek = controller->mediaBarRowPeek();
    const HomeRowMetrics first = HomeRowLayout(HomeLayoutSettings()).metricsFor(controller->rows().rows().front());
    EXPECT_DOUBLE_EQ(peek, first.headerHeight + 5 + first.headroom + first.imageHeight / 2);
    EXPECT_DOUBLE_EQ(bar->height(), rowsView->height());
    EXPECT_NEAR(bar->mapToItem(rowsView, QPointF(0, 0)).y(), 0, 0.5);
    EXPECT_NEAR(rowItem(0)->mapToItem(rowsView, QPointF(0, 0)).y(), rowsView->height() - peek, 0.5);

    key(Qt::Key_Down); // focus was nowhere: the first row
    EXPECT_EQ(focused().row, 0);
    key(Qt::Key_Up);
    EXPECT_TRUE(bar->hasActiveFocus());
    EXPECT_EQ(focused().row, -1);
    EXPECT_EQ(navbar.count(), 0);
    key(Qt::Key_Down);
    EXPECT_EQ(focused().row, 0);
    EXPECT_EQ(focused().index, 0);
    key(Qt::Key_Up);
    ASSERT_TRUE(bar->hasActiveFocus());
    key(Qt::Key_Up);
    EXPECT_EQ(navbar.count(), 1);
    grab(QStringLiteral("home_media_bar.png"));
}

TEST_F(HomeScreenTest, LeftOnTheFirstCardGoesToANavigationBarAtTheLeft)
{
    HomeLayoutSettings layout;
    layout.navbarOnTop = false;
    start(layout);
    QSignalSpy navbar(controller.get(), &HomeScreenController::navbarFocusRequested);
    key(Qt::Key_Down);
    key(Qt::Key_Right);
    key(Qt::Key_Left);
    EXPECT_EQ(navbar.count(), 0);
    key(Qt::Key_Left);
    EXPECT_EQ(navbar.count(), 1);
}

TEST_F(HomeScreenTest, RowsRestAtTheTopLineAndFreeScrollsSettleOnARow)
{
    start({});
    HomeRowsModel& rows = controller->rows();
    const double viewport = rowsView->height();
    key(Qt::Key_Down);
    // No media bar: the list's top margin holds the first row at the resting line already.
    EXPECT_DOUBLE_EQ(contentY(), -80);
    // Each row that takes focus rests at the top line (80 px under a top navigation bar), as far
    // as the list can scroll.
    const double maxExtent = rows.contentHeight() - viewport;
    for (int r = 1; r < rows.rowCount(); ++r) {
        key(Qt::Key_Down);
        const double expected = std::clamp(rows.rowOffset(r) - 80.0, -80.0, maxExtent);
        EXPECT_NEAR(contentY(), expected, 0.5) << "row " << r;
        EXPECT_NEAR(rows.snapOffset(r, viewport), expected, 0.5);
        // The row's slot really is where the formulas put it.
        EXPECT_NEAR(rowItem(r)->y(), rows.rowOffset(r), 0.5);
    }

    // A drag that ends between rows settles on the nearest row's resting offset.
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    key(Qt::Key_Up); // row 0
    ASSERT_NEAR(contentY(), -80, 0.5);
    const QPoint from(640, 600);
    QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 20; ++step) {
        QTest::mouseMove(window.get(), from - QPoint(0, step * 12), 40);
    }
    QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, from - QPoint(0, 240), 400);
    const double released = contentY();
    const int nearest = rows.rowNearestOffset(released, viewport);
    ASSERT_TRUE(waitUntil([&] { return std::abs(contentY() - rows.snapOffset(nearest, viewport)) < 0.5; },
                          std::chrono::seconds(3)))
        << "released at " << released << ", now " << contentY();
}

TEST_F(HomeScreenTest, TvPlacesTheInitialFocusAndSkipsRowsThatCannotTakeIt)
{
    HomeLayoutSettings layout;
    layout.layout = HomeLayout::tv;
    start(layout);
    ASSERT_TRUE(waitUntil([&] { return focused().row == 0; }, std::chrono::seconds(3)));
    EXPECT_TRUE(controller->rows().tvLayout());
    // Rows that cannot take focus are passed over (table of the row rule).
    auto row = [](const char* id, bool loading, int items) {
        HomeRow r = HomeRow::empty(id, id, HomeRowType::latestMedia);
        r.isLoading = loading;
        for (int i = 0; i < items; ++i)
            r.items.push_back(AggregatedItem(QString::number(i), QStringLiteral("s"), Json::object()));
        return r;
    };
    const std::vector<HomeRow> rows = {row("a", false, 3), row("loading", true, 0), row("empty", false, 0),
                                       row("b", false, 2)};
    EXPECT_EQ(HomeRowLayout::nextFocusableRow(rows, 0, false), 3);
    EXPECT_EQ(HomeRowLayout::nextFocusableRow(rows, 3, true), 0);
    EXPECT_EQ(HomeRowLayout::nextFocusableRow(rows, 3, false), -1);
    EXPECT_EQ(HomeRowLayout::nextFocusableRow(rows, -1, false), 0);
    HomeRow tags = row("tags", false, 0);
    tags.rowType = HomeRowType::liveTv;
    EXPECT_TRUE(HomeRowLayout::isFocusableRow(tags));
}

TEST(HomeRowLayoutPeek, TheFirstRowPeeksUnderTheMediaBarExceptOnPhonesWhenOffOrWithoutRows)
{
    HomeRow poster = HomeRow::empty("latest", "Latest", HomeRowType::latestMedia);
    HomeRow wide = HomeRow::empty("resume", "Resume", HomeRowType::resume);
    struct Case {
        HomeLayout layout;
        bool modern;
        bool peekOn;
        std::vector<HomeRow> rows;
        bool peeks;
    };
    const Case cases[] = {
        {HomeLayout::desktop, false, true, {poster, wide}, true},
        {HomeLayout::desktop, true, true, {wide, poster}, true},
        {HomeLayout::tv, false, true, {wide}, true},
        {HomeLayout::tv, true, true, {poster}, true},
        {HomeLayout::phone, false, true, {wide}, false},
        {HomeLayout::desktop, false, false, {wide}, false},
        {HomeLayout::desktop, true, true, {}, false},
    };
    for (const auto& c : cases) {
        HomeLayoutSettings settings;
        settings.layout = c.layout;
        settings.modernStyle = c.modern;
        settings.mediaBarRowPeek = c.peekOn;
        const HomeRowLayout layout(settings);
        double expected = 0;
        if (c.peeks) {
            // The first row's header, 5 px, its focus headroom and half its image.
            const HomeRowMetrics first = layout.metricsFor(c.rows.front());
            expected = first.headerHeight + 5 * settings.uiScale + first.headroom + first.imageHeight / 2;
            EXPECT_GT(first.imageHeight, 0);
        }
        EXPECT_NEAR(layout.mediaBarRowPeek(c.rows), expected, 1e-9)
            << static_cast<int>(c.layout) << " modern " << c.modern << " peek " << c.peekOn << " rows " << c.rows.size();
    }
}

TEST_F(HomeScreenTest, Screenshots)
{
    useTheme(QStringLiteral("orvane"));
    start({});
    key(Qt::Key_Down);
    key(Qt::Key_Right);
    grab(QStringLiteral("home_orvane_desktop.png"));
    useTheme(QStringLiteral("neon_pulse"));
    grab(QStringLiteral("home_neon_pulse_desktop.png"));
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    grab(QStringLiteral("home_neon_pulse_desktop_latest.png"));
    useTheme(QStringLiteral("orvane"));
}

TEST_F(HomeScreenTest, TenantHeroDescribesTheFocusedItem)
{
    useTheme(QStringLiteral("orvane"));
    start({});
    home->setProperty("tenantHero", true);
    key(Qt::Key_Down); // focus comes back to the first row
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Right); // "Harbour Lights"
    clock.advance(HomeScreenController::kSelectionCommit);
    QQuickItem* hero = findItem(*window, QStringLiteral("tenantHero"));
    ASSERT_TRUE(hero);
    EXPECT_EQ(hero->property("title").toString(), QStringLiteral("Harbour Lights"));
    EXPECT_TRUE(hero->property("details").toString().contains(QStringLiteral("PG-13")));
    EXPECT_NEAR(hero->height(), 370.0 * 1280 / 1920, 0.5);
    grab(QStringLiteral("home_orvane_tenant_hero.png"));
}

TEST(SettingsActionTileTest, OpensItsChooserAndInvertsWhenFocused)
{
    registerHomeQmlTypes();
    QQmlEngine engine;
    const char* scene = R"(
import QtQuick
import Orvane.Home
Window {
    width: 600; height: 200; visible: true
    property int opened: 0
    Column {
        SettingsActionTile { objectName: "first"; title: "Rating sources"; subtitle: "IMDb, TMDB"; onTriggered: opened++ }
        SettingsActionTile { objectName: "second"; title: "Library"; invertsOnFocus: false }
    }
}
)";
    auto window = loadScene(engine, scene, {});
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QQuickItem* first = findItem(*window, QStringLiteral("first"));
    QQuickItem* second = findItem(*window, QStringLiteral("second"));
    first->forceActiveFocus();
    EXPECT_TRUE(first->property("showsFocus").toBool());
    sendKey(*window, Qt::Key_Return);
    EXPECT_EQ(window->property("opened").toInt(), 1);
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, first->mapToScene(QPointF(20, 20)).toPoint());
    EXPECT_EQ(window->property("opened").toInt(), 2);
    // Focus moves with a click; an unfocused row shows nothing of its own.
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, second->mapToScene(QPointF(20, 20)).toPoint());
    EXPECT_FALSE(first->property("showsFocus").toBool());
    EXPECT_TRUE(second->property("showsFocus").toBool());
}

TEST_F(HomeScreenTest, ScreenshotTv)
{
    HomeLayoutSettings layout;
    layout.layout = HomeLayout::tv;
    useTheme(QStringLiteral("orvane"));
    start(layout);
    ASSERT_TRUE(waitUntil([&] { return focused().row == 0; }, std::chrono::seconds(3)));
    key(Qt::Key_Down);
    grab(QStringLiteral("home_orvane_tv.png"));
}

// Modern rows: a card in a row without a glide (audio) opens once focus has rested on it for
// 70 ms of the injected clock and closes when focus moves on; Left and Right move the open card;
// the pointer opens a card without focus; in rows with a glide the focused card opens by the
// glide and the row stays on the focused card.
TEST_F(HomeScreenTest, ModernCardsOpenOnFocusAtRestAndOnHover)
{
    useTheme(QStringLiteral("orvane"));
    start({});
    // A modern row without a glide, with more than one card when there is one.
    auto noGlide = [](const QModelIndex& i) {
        return i.data(HomeRowsModel::ModernRole).toBool() && !i.data(HomeRowsModel::GlideRole).toBool()
               && i.data(HomeRowsModel::BuilderRole).toString() == QLatin1String("media");
    };
    int audio = rowWhere([&](const QModelIndex& i) {
        return noGlide(i) && controller->rows().itemsAt(i.row())->count() > 1;
    });
    if (audio < 0)
        audio = rowWhere(noGlide);
    ASSERT_GE(audio, 0) << "the fixture has a continue-listening row";
    focusRowByKeys(audio);
    ASSERT_EQ(focused().row, audio);
    QQuickItem* first = card(audio, 0);
    ASSERT_TRUE(first);
    const double collapsed = first->width();
    EXPECT_FALSE(first->property("expanded").toBool());
    clock.advance(std::chrono::milliseconds(69));
    EXPECT_FALSE(first->property("expanded").toBool());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(first->property("expanded").toBool());
    // An audio card opens square: its width stays, its details appear under it.
    ASSERT_TRUE(waitUntil([&] { return first->property("t").toDouble() > 0.99; }));
    EXPECT_NEAR(first->width(), collapsed, 0.5);

    if (controller->rows().itemsAt(audio)->count() > 1) {
        key(Qt::Key_Right);
        QQuickItem* second = card(audio, 1);
        ASSERT_TRUE(second);
        EXPECT_FALSE(first->property("expanded").toBool()); // focus left it
        EXPECT_FALSE(second->property("expanded").toBool());
        clock.advance(ModernCardExpansion::kSettleDelay);
        EXPECT_TRUE(second->property("expanded").toBool());
        key(Qt::Key_Left);
        clock.advance(ModernCardExpansion::kSettleDelay);
        EXPECT_TRUE(first->property("expanded").toBool());
        EXPECT_FALSE(second->property("expanded").toBool());
    }

    // A row with a glide: the focused card opens to 16:9 at the poster's height.
    const int films = rowWhere([](const QModelIndex& i) { return i.data(HomeRowsModel::GlideRole).toBool()
                                                                && i.data(HomeRowsModel::RowIdRole).toString().startsWith("latest_"); });
    ASSERT_GE(films, 0);
    focusRowByKeys(films);
    key(Qt::Key_Right);
    ASSERT_EQ(focused().row, films);
    ASSERT_EQ(focused().index, 1);
    const double base = controller->rows().index(films).data(HomeRowsModel::BaseHeightRole).toDouble();
    QQuickItem* open = card(films, 1);
    ASSERT_TRUE(open);
    ASSERT_TRUE(waitUntil([&] { return open->property("t").toDouble() > 0.9999; }, std::chrono::seconds(3)));
    EXPECT_NEAR(open->width(), base * 16 / 9, 1);
    QQuickItem* details = findItem(open, QStringLiteral("modernDetails"));
    ASSERT_TRUE(details);
    EXPECT_GT(details->property("opacity").toDouble(), 0.99);
    QQuickItem* closed = card(films, 0);
    ASSERT_TRUE(waitUntil([&] { return closed->property("t").toDouble() <= 0.0; }, std::chrono::seconds(3)));
    // The artwork decodes at the poster's or the open card's width, never at the widths in
    // between, so the opening decodes nothing again.
    const int openDecode = findItem(open, QStringLiteral("modernCard"))->property("explicitDecodeWidth").toInt();
    const int closedDecode = findItem(closed, QStringLiteral("modernCard"))->property("explicitDecodeWidth").toInt();
    EXPECT_EQ(openDecode, static_cast<int>(std::lround(base * 16 / 9)));
    EXPECT_EQ(closedDecode, static_cast<int>(std::lround(base * 2 / 3)));

    // The pointer over a card of another row opens it, without moving focus.
    const int shows = rowWhere([&](const QModelIndex& i) {
        return i.row() > films && i.data(HomeRowsModel::GlideRole).toBool();
    });
    ASSERT_GE(shows, 0);
    QQuickItem* hovered = card(shows, 0);
    ASSERT_TRUE(hovered);
    {
        const QPointF centre = hovered->mapToScene(QPointF(hovered->width() / 2, 40));
        ASSERT_TRUE(centre.y() > 0 && centre.y() < window->height()) << centre.y();
        {
            QTest::mouseMove(window.get(), centre.toPoint());
            ASSERT_TRUE(waitUntil([&] { return hovered->property("expanded").toBool(); }));
            EXPECT_EQ(controller->cardExpansion().hoveredKey(), hovered->property("expansionKey").toString());
            EXPECT_EQ(focused().row, films);
            ASSERT_TRUE(waitUntil([&] { return hovered->property("t").toDouble() > 0.99; }));
            grab(QStringLiteral("home_v2_desktop_hover.png"));
            QTest::mouseMove(window.get(), QPoint(5, 5));
            ASSERT_TRUE(waitUntil([&] { return !hovered->property("expanded").toBool(); }));
        }
    }
}

// Screenshots of both row styles in the desktop and TV layouts.
TEST_F(HomeScreenTest, ScreenshotsOfBothStyles)
{
    useTheme(QStringLiteral("orvane"));
    struct Shot {
        const char* name;
        HomeLayout layout;
        bool modern;
    };
    for (const Shot& shot : {Shot{"home_v2_desktop.png", HomeLayout::desktop, true},
                             Shot{"home_v1_desktop.png", HomeLayout::desktop, false},
                             Shot{"home_v2_tv.png", HomeLayout::tv, true},
                             Shot{"home_v1_tv.png", HomeLayout::tv, false}}) {
        SCOPED_TRACE(shot.name);
        HomeLayoutSettings layout;
        layout.layout = shot.layout;
        layout.modernStyle = shot.modern;
        layout.infoOverlay = shot.layout == HomeLayout::tv; // the TV's default
        window.reset();
        start(layout);
        if (shot.layout == HomeLayout::tv)
            ASSERT_TRUE(waitUntil([&] { return focused().row == 0; }, std::chrono::seconds(3)));
        else
            key(Qt::Key_Down);
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        key(Qt::Key_Right);
        clock.advance(HomeScreenController::kSelectionCommit);
        if (!shot.modern && shot.layout == HomeLayout::tv)
            EXPECT_TRUE(findItem(*window, QStringLiteral("homeInfoOverlay"))->isVisible());
        grab(QString::fromLatin1(shot.name));
    }
}

// Select, the context-menu key and a pointer tap lead where the row says: a film opens its page,
// a library button its library; the context-menu key asks for the item's menu, marked as
// continue watching in that row.
TEST_F(HomeScreenTest, CardsOpenTheirPagesAndMenus)
{
    useTheme(QStringLiteral("orvane"));
    std::vector<HomeSectionConfig> sections;
    sections.push_back(HomeSectionConfig::builtinSection(HomeSectionType::libraryTilesSmall, true, 0));
    sections.push_back(HomeSectionConfig::builtinSection(HomeSectionType::resume, true, 1));
    sections.push_back(HomeSectionConfig::builtinSection(HomeSectionType::latestMedia, true, 2));
    start({}, nullptr, sections);
    QSignalSpy routes(controller.get(), &HomeScreenController::navigationRequested);
    QSignalSpy menus(controller.get(), &HomeScreenController::contextMenuRequested);
    HomeRowsModel& rows = controller->rows();
    ASSERT_EQ(rows.index(0).data(HomeRowsModel::BuilderRole).toString(), QStringLiteral("libraryButtons"));

    key(Qt::Key_Down);
    ASSERT_EQ(focused().row, 0);
    key(Qt::Key_Right);
    clock.advance(HomeScreenController::kSelectionCommit);
    grab(QStringLiteral("home_v2_library_buttons.png"));
    // With a context menu on the row, select acts on the key's release.
    key(Qt::Key_Return);
    ASSERT_EQ(routes.count(), 1);
    const QVariantMap library = rows.itemsAt(0)->get(1);
    EXPECT_EQ(routes[0][0].toString(), homeLibraryRoute(rows.itemsAt(0)->items()[1]));
    EXPECT_TRUE(routes[0][0].toString().startsWith(QStringLiteral("/"))) << routes[0][0].toString().toStdString();

    key(Qt::Key_Down); // continue watching
    ASSERT_EQ(focused().row, 1);
    key(Qt::Key_Menu);
    ASSERT_EQ(menus.count(), 1);
    EXPECT_TRUE(menus[0][1].toBool());

    const int films = rowWhere([](const QModelIndex& i) {
        return i.data(HomeRowsModel::RowIdRole).toString() == QLatin1String("latest_lib-movies");
    });
    ASSERT_GE(films, 0);
    focusRowByKeys(films);
    key(Qt::Key_Return);
    ASSERT_EQ(routes.count(), 2);
    EXPECT_EQ(routes[1][0].toString(), QStringLiteral("/item/film-1?serverId=") + rows.itemsAt(films)->items()[0].serverId());

    // A pointer tap on another card of the row opens that card (not tap mode off the phone).
    QQuickItem* second = card(films, 1);
    ASSERT_TRUE(second);
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier,
                      second->mapToScene(QPointF(second->width() / 2, 40)).toPoint());
    ASSERT_EQ(routes.count(), 3);
    EXPECT_TRUE(routes[2][0].toString().startsWith(QStringLiteral("/item/")));
    EXPECT_EQ(controller->cardExpansion().hoveredKey(), QString()); // the tap cleared the pointer keys
}

// The on-now row draws its programmes as on-now cards: the programme's picture or its channel's
// logo or name, a bar of how far it has run on the injected clock (none without an airing
// window) and the channel's name; Select opens the channel's page, a programme without a
// channel opens nothing.
TEST_F(HomeScreenTest, OnNowCardsShowTheirProgrammeAndOpenItsChannel)
{
    useTheme(QStringLiteral("orvane"));
    ScopedDefaultClock wall(clock);
    const QDateTime now = clock.wallNow();
    const auto at = [&](int minutes) { return now.addSecs(minutes * 60).toUTC().toString(Qt::ISODate).toStdString(); };
    library.addLiveProgram({{"Id", "prog-1"}, {"Name", "Evening News"}, {"Type", "Program"}, {"ChannelId", "ch-1"},
                            {"ChannelName", "1 News"}, {"ChannelPrimaryImageTag", "l1"},
                            {"ImageTags", {{"Thumb", "t1"}, {"Primary", "p1"}}}, {"StartDate", at(-15)},
                            {"EndDate", at(45)}});
    library.addLiveProgram({{"Id", "prog-2"}, {"Name", "Harbour Patrol"}, {"Type", "Program"}, {"ChannelId", "ch-2"},
                            {"ChannelName", "2 Coast"}, {"ImageTags", {{"Primary", "p2"}}}, {"StartDate", at(-48)},
                            {"EndDate", at(12)}});
    library.addLiveProgram({{"Id", "prog-3"}, {"Name", "Night Jazz"}, {"Type", "Program"}, {"ChannelId", "ch-3"},
                            {"ChannelName", "3 Radio"}, {"ChannelPrimaryImageTag", "l3"}, {"StartDate", at(5)},
                            {"EndDate", at(65)}});
    library.addLiveProgram({{"Id", "prog-4"}, {"Name", "Test Card"}, {"Type", "Program"},
                            {"ChannelName", "4 Local Access Television"}});
    start({}, nullptr, homeSections({HomeSectionType::onNow, HomeSectionType::latestMedia}));
    QSignalSpy routes(controller.get(), &HomeScreenController::navigationRequested);
    const int onNow = rowWhere([](const QModelIndex& i) {
        return i.data(HomeRowsModel::BuilderRole).toString() == QLatin1String("onNowShowcase");
    });
    ASSERT_EQ(onNow, 0);
    focusRowByKeys(onNow);
    ASSERT_EQ(focused().row, onNow);
    ASSERT_TRUE(waitUntil([&] { return card(onNow, 3) != nullptr; }));

    struct Expect {
        const char* channel;
        double progress; // -1: no airing window
        bool picture;
        bool logo;
    };
    const Expect expected[] = {{"1 News", 0.25, true, true},
                               {"2 Coast", 0.8, true, false},
                               {"3 Radio", -5.0 / 60, false, true},
                               {"4 Local Access Television", -1, false, false}};
    const double unit = window->width() / 1920.0;
    for (int i = 0; i < 4; ++i) {
        QQuickItem* c = card(onNow, i);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->objectName(), QStringLiteral("onNowCard"));
        EXPECT_EQ(c->property("channelName").toString(), QLatin1String(expected[i].channel));
        EXPECT_NEAR(c->width(), 320 * unit, 0.01);
        const QVariant progress = c->property("progress");
        QQuickItem* bar = findItem(c, QStringLiteral("onNowProgress"));
        ASSERT_TRUE(bar);
        if (expected[i].progress < -0.5) {
            EXPECT_FALSE(progress.isValid() && !progress.isNull()) << i;
            EXPECT_FALSE(bar->isVisible()) << i;
        } else {
            EXPECT_NEAR(progress.toDouble(), expected[i].progress, 1e-6) << i;
            EXPECT_TRUE(bar->isVisible()) << i;
            const auto fills = bar->childItems();
            ASSERT_EQ(fills.size(), 1);
            EXPECT_NEAR(fills[0]->width(), bar->width() * std::clamp(expected[i].progress, 0.0, 1.0), 0.5) << i;
        }
        EXPECT_EQ(!c->property("pictureUrl").toString().isEmpty(), expected[i].picture) << i;
        EXPECT_EQ(!c->property("logoUrl").toString().isEmpty(), expected[i].logo) << i;
        // The channel's name shows in the box when there is neither picture nor logo.
        EXPECT_EQ(findItem(c, QStringLiteral("onNowLogoText"))->isVisible(), !expected[i].picture && !expected[i].logo)
            << i;
    }
    EXPECT_TRUE(card(onNow, 0)->property("focused").toBool());
    EXPECT_TRUE(card(onNow, 0)->property("pictureUrl").toString().contains(QLatin1String("/Images/Thumb")));
    grab(QStringLiteral("home_on_now_cards.png"));

    key(Qt::Key_Return);
    ASSERT_EQ(routes.count(), 1);
    EXPECT_EQ(routes[0][0].toString(), QStringLiteral("/live-tv/channel?id=ch-1"));
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    EXPECT_TRUE(card(onNow, 3)->property("focused").toBool());
    key(Qt::Key_Return); // no channel: nothing opens
    EXPECT_EQ(routes.count(), 1);
}

// Full-screen modern rows: every row fills the view below the top band, the focused row rests
// on its line and the rows around it fade out (neighbours) or leave the scene (out of view).
TEST_F(HomeScreenTest, FullScreenRowsShowOneRowAtATime)
{
    useTheme(QStringLiteral("orvane"));
    HomeLayoutSettings layout;
    layout.fullScreenRows = true;
    layout.screenHeight = 720;
    start(layout);
    HomeRowsModel& rows = controller->rows();
    ASSERT_GE(rows.rowCount(), 3);
    EXPECT_DOUBLE_EQ(rows.rowsTopInset(), 80);
    focusRowByKeys(1);
    ASSERT_EQ(focused().row, 1);
    settleAnimations(std::chrono::milliseconds(600));
    QQuickItem* current = rowItem(1);
    ASSERT_TRUE(current);
    EXPECT_NEAR(current->height(), 720 - 88, 0.5);
    EXPECT_NEAR(current->mapToItem(rowsView, QPointF(0, 0)).y(), 80, 1);
    EXPECT_DOUBLE_EQ(current->opacity(), 1);
    // The rows next to it are hidden; a row two away and out of view leaves the scene.
    QQuickItem* above = rowItem(0);
    QQuickItem* below = rowItem(2);
    ASSERT_TRUE(below);
    EXPECT_DOUBLE_EQ(below->opacity(), 0);
    if (above)
        EXPECT_DOUBLE_EQ(above->opacity(), 0);
    if (rows.rowCount() > 3 && rowItem(3))
        EXPECT_FALSE(rowItem(3)->isVisible());
    EXPECT_FALSE(below->isEnabled()); // no pointer input for a hidden row
    grab(QStringLiteral("home_fullscreen_rows.png"));
    // Down still reaches the hidden row below, which then shows.
    key(Qt::Key_Down);
    EXPECT_EQ(focused().row, 2);
    settleAnimations(std::chrono::milliseconds(600));
    EXPECT_TRUE(rowItem(2)->isEnabled());
    EXPECT_DOUBLE_EQ(rowItem(2)->opacity(), 1);
    EXPECT_DOUBLE_EQ(rowItem(1)->opacity(), 0);
}

// Classic rows under the pinned information: a row scrolled above the rows' top line is cut
// off there, so the information stays readable; the focused row is whole.
TEST_F(HomeScreenTest, ClassicRowsAreCutOffUnderThePinnedInformation)
{
    useTheme(QStringLiteral("orvane"));
    HomeLayoutSettings layout;
    layout.modernStyle = false;
    layout.infoOverlay = true;
    start(layout);
    HomeRowsModel& rows = controller->rows();
    ASSERT_TRUE(rows.infoOverlay());
    ASSERT_GE(rows.rowCount(), 3);
    focusRowByKeys(2);
    ASSERT_EQ(focused().row, 2);
    settleAnimations(std::chrono::milliseconds(600));
    QQuickItem* current = rowItem(2);
    QQuickItem* above = rowItem(1);
    ASSERT_TRUE(current && above);
    EXPECT_DOUBLE_EQ(current->property("clipTop").toDouble(), 0);
    const double anchor = rows.rowsTopInset();
    const double aboveTop = above->mapToItem(rowsView, QPointF(0, 0)).y();
    ASSERT_LT(aboveTop, anchor);
    EXPECT_NEAR(above->property("clipTop").toDouble(), std::min(anchor - aboveTop, above->height()), 0.5);
    grab(QStringLiteral("home_classic_pinned_info_clip.png"));
}

// A long row stays light: walking a modern row of a large library pages its films in while the
// strip keeps only the cards near the view alive (delegates are recycled), and the card that
// has focus is the open one.
TEST_F(HomeScreenTest, ALongModernRowRecyclesItsCards)
{
    library.addFilms(300);
    start({});
    const int films = rowWhere([](const QModelIndex& i) {
        return i.data(HomeRowsModel::RowIdRole).toString() == QLatin1String("latest_lib-movies");
    });
    ASSERT_GE(films, 0);
    focusRowByKeys(films);
    HomeRowItemsModel* items = controller->rows().itemsAt(films);
    QQuickItem* strip = findItem(rowItem(films), QStringLiteral("strip"));
    QQuickItem* list = strip->property("list").value<QQuickItem*>();
    QQuickItem* content = list->property("contentItem").value<QQuickItem*>();
    int mostAlive = 0;
    for (int step = 1; step <= 40; ++step) {
        // Pages arrive from the loopback server while the row is walked; a key right after a
        // page arrived already reaches its cards.
        ASSERT_TRUE(waitUntil([&] { return items->count() > step; }, std::chrono::seconds(5))) << step;
        key(Qt::Key_Right);
        int alive = 0;
        for (QQuickItem* child : content->childItems())
            alive += child->isVisible() && child->property("expansionKey").isValid() ? 1 : 0;
        mostAlive = std::max(mostAlive, alive);
    }
    EXPECT_EQ(focused().row, films);
    EXPECT_EQ(focused().index, 40);
    EXPECT_GE(items->count(), 41);
    // 1280 px shows about nine cards; the cache buffer holds a few more on each side.
    EXPECT_LE(mostAlive, 24);
    QQuickItem* open = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (open = card(films, 40)) != nullptr; }, std::chrono::seconds(3)));
    ASSERT_TRUE(waitUntil([&] { return open->property("t").toDouble() > 0.9999; }, std::chrono::seconds(3)));
    grab(QStringLiteral("home_v2_long_row.png"));
}

} // namespace
} // namespace orvane
