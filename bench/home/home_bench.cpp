// Home against a loopback Jellyfin library, offscreen (software scene graph):
//  1. time from showing "/home" to the first frame with every visible row filled and every
//     visible card's artwork drawn, cold (no row cache, empty artwork cache) and with cached rows
//     (row cache and artwork disk cache from the cold run);
//  2. frame times while scrolling a row of 500 items from end to end.
// Beside each, the same work done by a plain Qt Quick scene in the same run (a ListView of rows
// of plain network Images on the same addresses; a ListView of 500 plain Images), and the ratio.
// A timing program run by hand: build/default/bench/home/home_bench
#include "app/data/repositories/user_views_repository.h"
#include "app/data/services/home_row_cache_store.h"
#include "app/data/services/row_data_source.h"
#include "app/data/tests/signed_in_client.h"
#include "app/ui/components/component_kit.h"
#include "app/ui/components/tests/l10n_once.h"
#include "app/ui/screens/home/home_rows_model.h"
#include "app/ui/screens/home/home_screen_controller.h"
#include "app/ui/screens/home/home_screen_qml.h"
#include "app/ui/screens/home/home_view_model.h"
#include "app/ui/screens/home/tests/artwork_cache_fixture.h"
#include "app/ui/screens/home/tests/home_test_sections.h"

#include <jellyfin_library/jellyfin_library.h>
#include <orvane/testing/run_task.h>

#include <QCoroTask>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace orvane;
using namespace orvane::testing;

namespace {

const char* kHomeScene = R"(
import QtQuick
import Orvane.Home
Window {
    id: window
    required property QtObject controller
    width: 1280; height: 720; visible: true
    HomeScreen { anchors.fill: parent; controller: window.controller; focus: true }
}
)";

// The plain reference: the same rows as plain ListViews of network Images.
const char* kPlainRows = R"(
import QtQuick
Window {
    id: window
    required property var rows
    width: 1280; height: 720; visible: true; color: "#111"
    ListView {
        anchors.fill: parent; topMargin: 80
        model: window.rows
        delegate: Column {
            required property var modelData
            width: ListView.view.width
            Text { text: modelData.title; color: "white"; font.pixelSize: 18; height: 40 }
            ListView {
                width: parent.width; height: modelData.height + 60
                orientation: ListView.Horizontal; spacing: 16
                model: modelData.urls
                delegate: Image {
                    required property string modelData
                    height: ListView.view.height - 60
                    sourceSize.height: height
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    source: modelData
                }
            }
        }
    }
}
)";

const char* kPlainLongRow = R"(
import QtQuick
Window {
    id: window
    required property var urls
    width: 1280; height: 720; visible: true; color: "#111"
    ListView {
        objectName: "strip"
        anchors.fill: parent
        orientation: ListView.Horizontal; spacing: 19; reuseItems: true
        model: window.urls
        delegate: Image {
            required property string modelData
            width: 147; height: 220; sourceSize.height: 220
            asynchronous: true; source: modelData
        }
    }
}
)";

std::unique_ptr<QQuickWindow> load(QQmlEngine& engine, const char* qml, const QVariantMap& properties)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/bench_scene.qml")));
    if (!component.isReady()) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    return std::unique_ptr<QQuickWindow>(qobject_cast<QQuickWindow*>(component.createWithInitialProperties(properties)));
}

void collectImages(QQuickItem* item, std::vector<QQuickItem*>& out)
{
    if (!item || !item->isVisible())
        return;
    if (item->inherits("QQuickImage") && !item->property("source").toUrl().isEmpty())
        out.push_back(item);
    for (QQuickItem* child : item->childItems())
        collectImages(child, out);
}

// Every visible image inside the window has loaded, and there is at least one.
bool visibleImagesReady(QQuickWindow& window, int minimum)
{
    std::vector<QQuickItem*> images;
    collectImages(window.contentItem(), images);
    int inside = 0;
    for (QQuickItem* image : images) {
        const QRectF r = image->mapRectToScene(QRectF(0, 0, image->width(), image->height()));
        if (r.width() <= 0 || r.height() <= 0 || !r.intersects(QRectF(0, 0, window.width(), window.height())))
            continue;
        ++inside;
        if (image->property("status").toInt() != 1) // Image.Ready
            return false;
    }
    return inside >= minimum;
}

// Runs the loop until `done` holds, then until the next frame is presented; milliseconds since
// `clock` started, or -1 on time-out.
double untilFramePresented(QQuickWindow& window, QElapsedTimer& clock, const std::function<bool()>& done)
{
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (limit.elapsed() > 30000) {
            std::vector<QQuickItem*> images;
            collectImages(window.contentItem(), images);
            for (QQuickItem* image : images) {
                const QRectF r = image->mapRectToScene(QRectF(0, 0, image->width(), image->height()));
                std::fprintf(stderr, "image %s status %d at %.0f,%.0f %.0fx%.0f\n",
                             qPrintable(image->property("source").toString().left(60)),
                             image->property("status").toInt(), r.x(), r.y(), r.width(), r.height());
            }
            return -1;
        }
    }
    bool presented = false;
    QMetaObject::Connection c = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { presented = true; });
    window.update();
    while (!presented && limit.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(c);
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

struct Library {
    FakeHttpServer server;
    JellyfinLibrary library{server};
    std::shared_ptr<JellyfinMediaServerClient> client = signedInJellyfin(server);
    std::shared_ptr<RowDataSource> source = std::make_shared<RowDataSource>(client);
    std::shared_ptr<UserViewsRepository> views = std::make_shared<UserViewsRepository>(client);
};

double homeFirstFrame(Library& lib, const std::shared_ptr<HomeRowCacheStore>& cache)
{
    HomeViewModelOptions options;
    options.sections = standardHomeSections;
    options.cacheKey = QStringLiteral("bench");
    auto model = std::make_shared<HomeViewModel>(lib.source, lib.views, nullptr, cache, defaultClock(), options);
    HomeScreenController controller(model, HomeLayoutSettings{}, defaultClock());
    QQmlEngine engine;
    installComponentKit(engine);
    QElapsedTimer clock;
    clock.start(); // the route "/home" is shown: the screen is built and its load starts
    auto window = load(engine, kHomeScene, {{"controller", QVariant::fromValue<QObject*>(&controller)}});
    controller.start();
    const double ms = untilFramePresented(*window, clock, [&] {
        const auto& rows = controller.rows();
        if (rows.rowCount() == 0)
            return false;
        for (const auto& row : rows.rows())
            if (row.isLoading)
                return false;
        return visibleImagesReady(*window, 4);
    });
    // Let the load finish and the cache be written before the next run.
    while (model->isLoading())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    cache->write(options.cacheKey, model->allRows()).waitForFinished();
    return ms;
}

double plainFirstFrame(Library& lib, const HomeRowsModel& rows)
{
    QVariantList list;
    for (int r = 0; r < rows.rowCount(); ++r) {
        QVariantMap row;
        row.insert(QStringLiteral("title"), rows.rows()[static_cast<std::size_t>(r)].title);
        row.insert(QStringLiteral("height"), rows.index(r).data(HomeRowsModel::ImageHeightRole));
        QStringList urls;
        for (int i = 0; i < rows.itemsAt(r)->count(); ++i)
            urls << rows.itemsAt(r)->imageUrlAt(i);
        row.insert(QStringLiteral("urls"), urls);
        list << row;
    }
    (void)lib;
    QQmlEngine engine;
    QElapsedTimer clock;
    clock.start();
    auto window = load(engine, kPlainRows, {{"rows", list}});
    return untilFramePresented(*window, clock, [&] { return visibleImagesReady(*window, 4); });
}

struct FrameStats {
    double median = 0, p95 = 0, max = 0;
    int frames = 0;
};

// Scrolls `strip` (a horizontal ListView) from start to end, 40 px per frame, and times the
// intervals between presented frames.
FrameStats scrollFrames(QQuickWindow& window, QQuickItem* strip)
{
    std::vector<double> intervals;
    QElapsedTimer clock;
    clock.start();
    qint64 last = -1;
    bool presented = false;
    QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { presented = true; });
    const double end = strip->property("contentWidth").toDouble() - strip->width();
    double x = strip->property("originX").toDouble();
    while (x < end) {
        x += 40;
        strip->setProperty("contentX", x);
        presented = false;
        window.update();
        while (!presented)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0)
            intervals.push_back(static_cast<double>(now - last) / 1e6);
        last = now;
    }
    std::sort(intervals.begin(), intervals.end());
    FrameStats s;
    s.frames = static_cast<int>(intervals.size());
    if (!intervals.empty()) {
        s.median = intervals[intervals.size() / 2];
        s.p95 = intervals[intervals.size() * 95 / 100];
        s.max = intervals.back();
    }
    return s;
}

QQuickItem* findNamed(QQuickItem* item, const char* className)
{
    if (!item)
        return nullptr;
    if (item->inherits(className))
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findNamed(child, className))
            return found;
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    registerHomeQmlTypes();
    orvane::testing::registerL10nOnce(); // the media bar's texts

    QTemporaryDir cacheDir;
    auto rowCache = std::make_shared<HomeRowCacheStore>(cacheDir.path());

    // ---- first frame with every visible row filled ----
    {
        Library lib;
        ArtworkCacheFixture artwork;
        const double cold = homeFirstFrame(lib, rowCache);
        const double cached = homeFirstFrame(lib, rowCache);
        // The plain scene loads the same addresses with Qt's own network image loading.
        HomeViewModelOptions options;
        options.sections = standardHomeSections;
        auto model = std::make_shared<HomeViewModel>(lib.source, lib.views, nullptr, nullptr, defaultClock(), options);
        runTask(model->load({}));
        HomeRowsModel rows(*model, HomeLayoutSettings{}, defaultClock());
        const double plain = plainFirstFrame(lib, rows);
        std::printf("home first filled frame, cold:        %8.1f ms\n", cold);
        std::printf("home first filled frame, cached rows: %8.1f ms\n", cached);
        std::printf("plain Qt Quick rows (network Images): %8.1f ms\n", plain);
        std::printf("ratio home cold / plain:   %.2f\n", plain > 0 ? cold / plain : 0.0);
        std::printf("ratio home cached / plain: %.2f\n", plain > 0 ? cached / plain : 0.0);
    }

    // ---- scrolling a row of 500 items ----
    {
        Library lib;
        lib.library.addFilms(488); // 500 films
        ArtworkCacheFixture artwork;
        // The whole movie library as one row, shown from the row cache (the data source caps
        // paging of a latest row at 100).
        RowItemsQuery query;
        query.parentId = QString::fromLatin1(JellyfinLibrary::kMoviesId);
        query.limit = 500;
        query.sortBy = QStringLiteral("DateCreated");
        query.sortOrder = QStringLiteral("Descending");
        const Json answer = runTask(lib.source->getItemsWithFallback(query));
        HomeRow row = RowDataSource::buildRow(QStringLiteral("latest_lib-movies"), answer, HomeRowType::latestMedia,
                                              lib.client->baseUrl(), QStringLiteral("Recently Added Movies"));
        row.totalCount = static_cast<std::int64_t>(row.items.size());
        QTemporaryDir longRowDir;
        auto longRowCache = std::make_shared<HomeRowCacheStore>(longRowDir.path());
        longRowCache->write(QStringLiteral("long"), {row}).waitForFinished();
        HomeViewModelOptions options;
        options.cacheKey = QStringLiteral("long");
        options.sections = [] { return std::vector<HomeSectionConfig>{}; };
        auto model = std::make_shared<HomeViewModel>(lib.source, lib.views, nullptr, longRowCache, defaultClock(), options);
        runTask(model->showCachedRows());
        HomeScreenController controller(model, HomeLayoutSettings{}, defaultClock());
        QQmlEngine engine;
        installComponentKit(engine);
        auto window = load(engine, kHomeScene, {{"controller", QVariant::fromValue<QObject*>(&controller)}});
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QQuickItem* strip = nullptr;
        {
            // The first row's strip: the horizontal ListView inside the home list.
            std::vector<QQuickItem*> stack{window->contentItem()};
            while (!stack.empty()) {
                QQuickItem* item = stack.back();
                stack.pop_back();
                if (item->inherits("QQuickListView") && item->property("orientation").toInt() == 1
                    && (!strip || item->property("count").toInt() > strip->property("count").toInt()))
                    strip = item;
                for (QQuickItem* child : item->childItems())
                    stack.push_back(child);
            }
        }
        if (!strip) {
            std::fprintf(stderr, "no row strip found\n");
            return 1;
        }
        std::printf("row items: %d\n", strip->property("count").toInt());
        const FrameStats home = scrollFrames(*window, strip);

        QStringList urls;
        for (int i = 0; i < controller.rows().itemsAt(0)->count(); ++i)
            urls << controller.rows().itemsAt(0)->imageUrlAt(i);
        QQmlEngine plainEngine;
        auto plainWindow = load(plainEngine, kPlainLongRow, {{"urls", urls}});
        settle.restart();
        while (settle.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QQuickItem* plainStrip = findNamed(plainWindow->contentItem(), "QQuickListView");
        const FrameStats plain = scrollFrames(*plainWindow, plainStrip);
        std::printf("home row of 500, frame interval: median %.2f ms, p95 %.2f ms, max %.2f ms (%d frames)\n",
                    home.median, home.p95, home.max, home.frames);
        std::printf("plain ListView of 500 Images:    median %.2f ms, p95 %.2f ms, max %.2f ms (%d frames)\n",
                    plain.median, plain.p95, plain.max, plain.frames);
        std::printf("ratio home / plain: median %.2f, p95 %.2f\n", plain.median > 0 ? home.median / plain.median : 0.0,
                    plain.p95 > 0 ? home.p95 / plain.p95 : 0.0);
    }
    return 0;
}
