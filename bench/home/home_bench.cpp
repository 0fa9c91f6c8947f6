// Home against a loopback Jellyfin library, offscreen (software scene graph):
//  1. time from showing "/home" to the first frame with every visible row filled and every
//     visible card's artwork drawn, cold (no row cache, empty artwork cache) and with cached rows
//     (row cache and artwork disk cache from the cold run);
//  2. frame times while scrolling a row of 500 items from end to end.
// Beside each, the same work done by a plain Qt Quick scene in the same run (a ListView of rows
// of plain network Images on the same addresses; a ListView of 500 plain Images), and the ratio.
// Besides wall-clock times it reports the UI thread's own CPU time (the software scene renders
// on the UI thread), which separates the program's work from the time a busy machine takes.
// A timing program run by hand: build/default/bench/home/home_bench [first|scroll]; with
// HOME_BENCH_TRACE set it also prints the first-frame timelines (scene, frames, row changes,
// requests to the server) and every frame slower than 20 ms.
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
#include <chrono>
#include <ctime>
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

// Milliseconds of CPU the calling thread has used (the offscreen software scene renders on the
// UI thread, so this is the frame's own work without the time other processes took the core).
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

bool tracing()
{
    static const bool on = qEnvironmentVariableIsSet("HOME_BENCH_TRACE");
    return on;
}

double sinceMs(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Time to the first filled frame, wall clock and UI-thread CPU.
struct FirstFrame {
    double ms = 0;
    double cpuMs = 0;
};

struct Library {
    FakeHttpServer server;
    JellyfinLibrary library{server};
    std::shared_ptr<JellyfinMediaServerClient> client = signedInJellyfin(server);
    std::shared_ptr<RowDataSource> source = std::make_shared<RowDataSource>(client);
    std::shared_ptr<UserViewsRepository> views = std::make_shared<UserViewsRepository>(client);
};

FirstFrame homeFirstFrame(Library& lib, const std::shared_ptr<HomeRowCacheStore>& cache)
{
    HomeViewModelOptions options;
    options.sections = standardHomeSections;
    options.cacheKey = QStringLiteral("bench");
    auto model = std::make_shared<HomeViewModel>(lib.source, lib.views, nullptr, cache, defaultClock(), options);
    HomeScreenController controller(model, HomeLayoutSettings{}, defaultClock());
    QQmlEngine engine;
    installComponentKit(engine);
    lib.server.clearRequests();
    const auto start = std::chrono::steady_clock::now();
    const double startCpu = threadCpuMs();
    QElapsedTimer clock;
    clock.start(); // the route "/home" is shown: the screen is built and its load starts
    auto window = load(engine, kHomeScene, {{"controller", QVariant::fromValue<QObject*>(&controller)}});
    controller.start();
    std::vector<QMetaObject::Connection> traces;
    if (tracing()) {
        std::fprintf(stderr, "%7.1f ms  scene built\n", clock.nsecsElapsed() / 1e6);
        traces.push_back(QObject::connect(window.get(), &QQuickWindow::frameSwapped, [&] {
            std::fprintf(stderr, "%7.1f ms  frame\n", clock.nsecsElapsed() / 1e6);
        }));
        traces.push_back(QObject::connect(model.get(), &HomeViewModel::rowsChanged, [&] {
            std::fprintf(stderr, "%7.1f ms  rows changed\n", clock.nsecsElapsed() / 1e6);
        }));
    }
    FirstFrame out;
    out.ms = untilFramePresented(*window, clock, [&] {
        const auto& rows = controller.rows();
        if (rows.rowCount() == 0)
            return false;
        for (const auto& row : rows.rows())
            if (row.isLoading)
                return false;
        return visibleImagesReady(*window, 4);
    });
    out.cpuMs = threadCpuMs() - startCpu;
    for (const auto& c : traces)
        QObject::disconnect(c);
    if (tracing())
        for (const auto& r : lib.server.requests())
            std::fprintf(stderr, "%7.1f ms  request %s\n", sinceMs(start, r.receivedAt), r.target.substr(0, 100).c_str());
    // Let the load finish and the cache be written before the next run.
    while (model->isLoading())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    cache->write(options.cacheKey, model->allRows()).waitForFinished();
    return out;
}

FirstFrame plainFirstFrame(Library& lib, const HomeRowsModel& rows)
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
    const double startCpu = threadCpuMs();
    QElapsedTimer clock;
    clock.start();
    auto window = load(engine, kPlainRows, {{"rows", list}});
    FirstFrame out;
    out.ms = untilFramePresented(*window, clock, [&] { return visibleImagesReady(*window, 4); });
    out.cpuMs = threadCpuMs() - startCpu;
    return out;
}

struct Percentiles {
    double median = 0, p95 = 0, p99 = 0, max = 0;
};

Percentiles percentiles(std::vector<double> values)
{
    Percentiles p;
    if (values.empty())
        return p;
    std::sort(values.begin(), values.end());
    const auto at = [&](std::size_t percent) { return values[std::min(values.size() - 1, values.size() * percent / 100)]; };
    p.median = at(50);
    p.p95 = at(95);
    p.p99 = at(99);
    p.max = values.back();
    return p;
}

struct FrameStats {
    Percentiles wall; // intervals between presented frames
    Percentiles cpu;  // UI-thread CPU time per interval
    int frames = 0;
};

// Scrolls `strip` (a horizontal ListView) from start to end, 40 px per frame, and times the
// intervals between presented frames.
FrameStats scrollFrames(QQuickWindow& window, QQuickItem* strip, const char* name)
{
    std::vector<double> intervals;
    std::vector<double> cpu;
    QElapsedTimer clock;
    clock.start();
    qint64 last = -1;
    double lastCpu = 0;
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
        const double nowCpu = threadCpuMs();
        if (last >= 0) {
            intervals.push_back(static_cast<double>(now - last) / 1e6);
            cpu.push_back(nowCpu - lastCpu);
        }
        last = now;
        lastCpu = nowCpu;
    }
    if (tracing())
        for (std::size_t i = 0; i < intervals.size(); ++i)
            if (intervals[i] > 20 || cpu[i] > 15)
                std::fprintf(stderr, "%s slow frame %zu: %.1f ms, cpu %.1f ms\n", name, i, intervals[i], cpu[i]);
    FrameStats s;
    s.frames = static_cast<int>(intervals.size());
    s.wall = percentiles(intervals);
    s.cpu = percentiles(cpu);
    return s;
}

void printFrames(const char* label, const FrameStats& s)
{
    std::printf("%s median %.2f ms, p95 %.2f ms, p99 %.2f ms, worst %.2f ms (%d frames); "
                "UI-thread CPU per frame: median %.2f ms, p99 %.2f ms, worst %.2f ms\n",
                label, s.wall.median, s.wall.p95, s.wall.p99, s.wall.max, s.frames, s.cpu.median, s.cpu.p99,
                s.cpu.max);
}

double ratio(double a, double b)
{
    return b > 0 ? a / b : 0.0;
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

    // An argument "first" or "scroll" runs only that part (for profiling one of them).
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // ---- first frame with every visible row filled ----
    if (only.isEmpty() || only == QLatin1String("first")) {
        Library lib;
        ArtworkCacheFixture artwork;
        const FirstFrame cold = homeFirstFrame(lib, rowCache);
        const FirstFrame cached = homeFirstFrame(lib, rowCache);
        // The plain scene loads the same addresses with Qt's own network image loading.
        HomeViewModelOptions options;
        options.sections = standardHomeSections;
        auto model = std::make_shared<HomeViewModel>(lib.source, lib.views, nullptr, nullptr, defaultClock(), options);
        runTask(model->load({}));
        HomeRowsModel rows(*model, HomeLayoutSettings{}, defaultClock());
        const FirstFrame plain = plainFirstFrame(lib, rows);
        const auto line = [](const char* label, const FirstFrame& f) {
            std::printf("%s %8.1f ms (UI-thread CPU %6.1f ms)\n", label, f.ms, f.cpuMs);
        };
        line("home first filled frame, cold:       ", cold);
        line("home first filled frame, cached rows:", cached);
        line("plain Qt Quick rows (network Images):", plain);
        std::printf("ratio home cold / plain:   %.2f (UI-thread CPU %.2f)\n", ratio(cold.ms, plain.ms),
                    ratio(cold.cpuMs, plain.cpuMs));
        std::printf("ratio home cached / plain: %.2f (UI-thread CPU %.2f)\n", ratio(cached.ms, plain.ms),
                    ratio(cached.cpuMs, plain.cpuMs));
    }

    // ---- scrolling a row of 500 items ----
    if (only.isEmpty() || only == QLatin1String("scroll")) {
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
        const FrameStats home = scrollFrames(*window, strip, "home");

        QStringList urls;
        for (int i = 0; i < controller.rows().itemsAt(0)->count(); ++i)
            urls << controller.rows().itemsAt(0)->imageUrlAt(i);
        QQmlEngine plainEngine;
        auto plainWindow = load(plainEngine, kPlainLongRow, {{"urls", urls}});
        settle.restart();
        while (settle.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QQuickItem* plainStrip = findNamed(plainWindow->contentItem(), "QQuickListView");
        const FrameStats plain = scrollFrames(*plainWindow, plainStrip, "plain");
        printFrames("home row of 500, frame interval:", home);
        printFrames("plain ListView of 500 Images:   ", plain);
        std::printf("ratio home / plain: median %.2f, p95 %.2f, p99 %.2f, worst %.2f; UI-thread CPU p99 %.2f, worst %.2f\n",
                    ratio(home.wall.median, plain.wall.median), ratio(home.wall.p95, plain.wall.p95),
                    ratio(home.wall.p99, plain.wall.p99), ratio(home.wall.max, plain.wall.max),
                    ratio(home.cpu.p99, plain.cpu.p99), ratio(home.cpu.max, plain.cpu.max));
    }
    return 0;
}
