// The bounded artwork fetcher against the loopback fake server, its limits on a virtual clock.
#include "app/util/bounded_image_file_service.h"
#include "orvane_net/http_error.h"
#include "orvane_net/http_overrides_io.h"

#include <clock/virtual_clock.h>
#include <fake_http/fake_http_server.h>
#include <orvane/testing/log_lines.h>
#include <orvane/testing/run_task.h>

#include <gtest/gtest.h>

using namespace orvane;
using orvane::testing::FakeHttpServer;
using orvane::testing::LogLines;
using orvane::testing::Response;
using orvane::testing::runTask;
using orvane::testing::VirtualClock;
using orvane::testing::waitUntil;
using namespace std::chrono_literals;

namespace {

class CountingScheduler : public ArtworkSlotScheduler {
public:
    QCoro::Task<Admission> acquire(QUrl, ImageFetchPriority priority) override
    {
        ++acquired;
        lastPriority = priority;
        co_return Admission{3, 1};
    }
    void release() override { ++released; }
    int acquired = 0;
    int released = 0;
    ImageFetchPriority lastPriority = ImageFetchPriority::normal;
};

// Records the "artwork" lines while it lives, measurement starting from nothing.
struct ArtworkLogLines : LogLines {
    ArtworkLogLines()
    {
        ArtworkTimings::reset();
        ArtworkTimings::setLogSink([this](ArtworkLogLevel level, const QString& message, const std::optional<QString>&) {
            add(message.toStdString(), static_cast<int>(level));
        });
    }
    ~ArtworkLogLines()
    {
        ArtworkTimings::clearLogSink();
        ArtworkTimings::reset();
    }
};

// The service on a virtual clock (the default clock too, which runs the 5-second window), with
// the production limits: 20 s for a head, 20 s of body silence.
struct ArtworkFetch {
    VirtualClock clock;
    ScopedDefaultClock useClock{clock};
    std::unique_ptr<QNetworkAccessManager> nam = createHttpClient();
    CountingScheduler scheduler;
    BoundedImageFileService service{nam.get(), &scheduler, 10, BoundedImageFileService::Timeouts(), clock};
};

// Runs a task in the background and keeps its outcome.
template <typename T>
struct Started {
    std::optional<T> value;
    std::optional<HttpError> error;
    bool done = false;
    QCoro::Task<void> task;
};

template <typename T>
std::unique_ptr<Started<T>> start(QCoro::Task<T> task)
{
    auto started = std::make_unique<Started<T>>();
    started->task = [](QCoro::Task<T> t, Started<T>* out) -> QCoro::Task<void> {
        try {
            out->value.emplace(co_await std::move(t));
        } catch (const HttpError& e) {
            out->error.emplace(e);
        }
        out->done = true;
    }(std::move(task), started.get());
    return started;
}

// A 20 s limit on the clock: nothing at 19.999 s, a receive time-out at 20 s.
template <typename T>
void expectReceiveTimeoutAtTheLimit(VirtualClock& clock, Started<T>& started)
{
    clock.advance(19999ms);
    orvane::testing::processPendingEvents();
    EXPECT_FALSE(started.done);
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return started.done; }));
    ASSERT_TRUE(started.error);
    EXPECT_EQ(started.error->kind(), HttpErrorKind::receiveTimeout);
}

QUrl urlOf(const FakeHttpServer& server, const std::string& path)
{
    return QUrl(QString::fromStdString(server.url(path)));
}

} // namespace

TEST(BoundedImageFetch, ReadsTheBodyAndHoldsTheSlotUntilItsEnd)
{
    ArtworkLogLines log;
    ArtworkFetch fetch;
    FakeHttpServer server;
    server.on("GET", "/poster.jpg").respond(Response::bytes(std::string(5000, 'x'), "image/jpeg").pieces({1000}));
    auto response = runTask(fetch.service.get(urlOf(server, "/poster.jpg"), {{"x-orvane-image-priority", "high"}, {"Accept", "image/*"}}));
    EXPECT_EQ(fetch.scheduler.lastPriority, ImageFetchPriority::high);
    EXPECT_EQ(response->statusCode(), 200);
    EXPECT_EQ(fetch.scheduler.released, 0);
    EXPECT_EQ(runTask(response->readAll()).size(), 5000);
    EXPECT_EQ(fetch.scheduler.released, 1);
    const auto request = server.lastRequest();
    ASSERT_TRUE(request);
    EXPECT_FALSE(request->header("x-orvane-image-priority"));
    EXPECT_EQ(request->header("Accept"), "image/*");

    // The window closes 5 s after the fetch ended; no time passed on the clock during it.
    fetch.clock.advance(4999ms);
    EXPECT_EQ(log.size(), 0u);
    fetch.clock.advance(1ms);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log.at(0), "art 5s n=1 q p50/p95=0/0ms hdr=0/0ms xfer=0/0ms KB=4/4 batches=1 maxDepth=1 fail=0 hits=0 inflight=0");
}

TEST(BoundedImageFetch, ErrorStatusIsAnEmptyResponseAndFreesTheSlot)
{
    ArtworkLogLines log;
    ArtworkFetch fetch;
    FakeHttpServer server;
    server.on("GET", "/missing.jpg").respond(Response::text("not here").setStatus(404));
    auto response = runTask(fetch.service.get(urlOf(server, "/missing.jpg"), {}));
    EXPECT_EQ(response->statusCode(), 404);
    EXPECT_EQ(response->contentLength(), 0);
    EXPECT_EQ(fetch.scheduler.released, 1);
    EXPECT_TRUE(runTask(response->readAll()).isEmpty());
    ArtworkTimings::flushWindow();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log.at(0).find("fail=1") != std::string::npos) << log.all();
    EXPECT_TRUE(log.at(0).find(" why=http404:1 failAfter=0/0ms") != std::string::npos) << log.all();
}

TEST(BoundedImageFetch, HeadTimeoutFailsWithoutRetry)
{
    ArtworkLogLines log;
    ArtworkFetch fetch;
    FakeHttpServer server;
    server.on("GET", "/slow.jpg").respond(Response::stall());
    auto get = start(fetch.service.get(urlOf(server, "/slow.jpg"), {}));
    ASSERT_TRUE(server.waitForStalled(1, 20s));
    ASSERT_TRUE(waitUntil([&] { return fetch.clock.pendingCount() == 1; }));
    expectReceiveTimeoutAtTheLimit(fetch.clock, *get);
    EXPECT_EQ(fetch.scheduler.released, 1);
    EXPECT_EQ(server.requestCount(), 1u);
    ArtworkTimings::flushWindow();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log.at(0).find("hdr=-/-ms xfer=-/-ms") != std::string::npos) << log.all();
    EXPECT_TRUE(log.at(0).find("why=headerTimeout:1 failAfter=20000/20000ms") != std::string::npos) << log.all();
    server.releaseStalls();
}

TEST(BoundedImageFetch, AFetchOutlivingItsCacheEndsWithoutTouchingItsScheduler)
{
    VirtualClock clock;
    ScopedDefaultClock useClock{clock};
    FakeHttpServer server;
    server.on("GET", "/slow.jpg").respond(Response::stall());
    auto scheduler = std::make_unique<CountingScheduler>();
    auto nam = createHttpClient();
    auto service = std::make_unique<BoundedImageFileService>(nam.get(), scheduler.get(), 10,
                                                             BoundedImageFileService::Timeouts(), clock);
    auto get = start(service->get(urlOf(server, "/slow.jpg"), {}));
    ASSERT_TRUE(server.waitForStalled(1, 20s));
    ASSERT_TRUE(waitUntil([&] { return clock.pendingCount() == 1; }));
    // The cache goes while the fetch waits for its head: service, client, then scheduler.
    service.reset();
    nam.reset();
    scheduler.reset();
    clock.advance(20s);
    ASSERT_TRUE(waitUntil([&] { return get->done; }));
    EXPECT_TRUE(get->error);
    server.releaseStalls();
}

TEST(BoundedImageFetch, StalledBodyFailsTheContent)
{
    ArtworkLogLines log;
    ArtworkFetch fetch;
    FakeHttpServer server;
    server.on("GET", "/stall.jpg").respond(Response::bytes(std::string(4000, 'y')).stallAfter(100));
    auto response = runTask(fetch.service.get(urlOf(server, "/stall.jpg"), {}));
    ASSERT_TRUE(server.waitForStalled(1, 20s));
    // Take the 100 bytes the server sends before it falls silent, so the silence limit runs from
    // the last byte (a piece arriving late would otherwise re-arm it while the clock moves).
    std::size_t received = 0;
    while (received < 100) {
        const std::optional<QByteArray> chunk = runTask(response->readChunk());
        ASSERT_TRUE(chunk);
        received += static_cast<std::size_t>(chunk->size());
    }
    auto read = start(response->readChunk());
    // The reader waits on the body's silence limit alone (the unread-response timer is gone).
    ASSERT_TRUE(waitUntil([&] {
        const auto due = fetch.clock.nextDue();
        return fetch.clock.pendingCount() == 1 && due && *due - fetch.clock.now() == 20s;
    }));
    expectReceiveTimeoutAtTheLimit(fetch.clock, *read);
    EXPECT_EQ(fetch.scheduler.released, 1);
    ArtworkTimings::flushWindow();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log.at(0).find("why=stall:1") != std::string::npos) << log.all();
    server.releaseStalls();
}

TEST(BoundedImageFetch, UnreadResponseFreesItsSlotAfterTheStallTime)
{
    ArtworkFetch fetch;
    FakeHttpServer server;
    server.on("GET", "/unread.jpg").respond(Response::bytes("abc"));
    auto response = runTask(fetch.service.get(urlOf(server, "/unread.jpg"), {}));
    fetch.clock.advance(19999ms);
    EXPECT_EQ(fetch.scheduler.released, 0);
    fetch.clock.advance(1ms);
    EXPECT_EQ(fetch.scheduler.released, 1);
}

TEST(BoundedImageFetch, NothingIsMeasuredWhileDiagnosticsAreOff)
{
    ArtworkTimings::reset();
    EXPECT_EQ(ArtworkTimings::begin("u"), nullptr);
    ArtworkTimings::flushWindow(); // no data, no sink: nothing happens
    EXPECT_EQ(ArtworkTimings::percentile({}, 50), "-");
    EXPECT_EQ(ArtworkTimings::percentile({10, 20450}, 50), "20450");
    EXPECT_EQ(ArtworkTimings::percentile({10, 20450}, 95), "20450");
    EXPECT_EQ(ArtworkTimings::percentile({1, 2, 3, 4, 5}, 50), "3");
    QHash<QString, QString> headers{{"X-Orvane-Image-Priority", "low"}};
    EXPECT_EQ(takeImageFetchPriority(headers), ImageFetchPriority::low);
    EXPECT_TRUE(headers.isEmpty());
    QHash<QString, QString> none;
    EXPECT_EQ(takeImageFetchPriority(none), ImageFetchPriority::normal);
}
