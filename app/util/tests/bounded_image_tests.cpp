// The bounded artwork fetcher against the loopback fake server. Time-outs are shortened
// for the tests; the behaviour is the same at 20 s.
#include "app/util/bounded_image_file_service.h"
#include "orvane_net/http_error.h"
#include "orvane_net/http_overrides_io.h"

#include <fake_http/fake_http_server.h>
#include <orvane/testing/run_task.h>

#include <gtest/gtest.h>

using namespace orvane;
using orvane::testing::FakeHttpServer;
using orvane::testing::Response;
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

struct LogCapture {
    QStringList lines;
    LogCapture()
    {
        ArtworkTimings::reset();
        ArtworkTimings::setLogSink([this](ArtworkLogLevel, const QString& message, const std::optional<QString>&) { lines << message; });
    }
    ~LogCapture()
    {
        ArtworkTimings::clearLogSink();
        ArtworkTimings::reset();
    }
};

const BoundedImageFileService::Timeouts kShort{300ms, 300ms};

} // namespace

TEST(BoundedImageFetch, ReadsTheBodyAndHoldsTheSlotUntilItsEnd)
{
    LogCapture log;
    FakeHttpServer server;
    server.on("GET", "/poster.jpg").respond(Response::bytes(std::string(5000, 'x'), "image/jpeg").pieces({1000}));
    auto nam = createHttpClient();
    CountingScheduler scheduler;
    BoundedImageFileService service(nam.get(), &scheduler, 10, kShort);
    auto response = orvane::testing::runTask(
        service.get(QUrl(QString::fromStdString(server.url("/poster.jpg"))), {{"x-orvane-image-priority", "high"}, {"Accept", "image/*"}}));
    EXPECT_EQ(scheduler.lastPriority, ImageFetchPriority::high);
    EXPECT_EQ(response->statusCode(), 200);
    EXPECT_EQ(scheduler.released, 0);
    EXPECT_EQ(orvane::testing::runTask(response->readAll()).size(), 5000);
    EXPECT_EQ(scheduler.released, 1);
    const auto request = server.lastRequest();
    ASSERT_TRUE(request);
    EXPECT_FALSE(request->header("x-orvane-image-priority"));
    EXPECT_EQ(request->header("Accept"), "image/*");

    ArtworkTimings::flushWindow();
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].startsWith("art 5s n=1 q p50/p95=")) << log.lines[0].toStdString();
    EXPECT_TRUE(log.lines[0].contains("KB=4/4 batches=1 maxDepth=1 fail=0 hits=0 inflight=0")) << log.lines[0].toStdString();
}

TEST(BoundedImageFetch, ErrorStatusIsAnEmptyResponseAndFreesTheSlot)
{
    LogCapture log;
    FakeHttpServer server;
    server.on("GET", "/missing.jpg").respond(Response::text("not here").setStatus(404));
    auto nam = createHttpClient();
    CountingScheduler scheduler;
    BoundedImageFileService service(nam.get(), &scheduler, 10, kShort);
    auto response = orvane::testing::runTask(service.get(QUrl(QString::fromStdString(server.url("/missing.jpg"))), {}));
    EXPECT_EQ(response->statusCode(), 404);
    EXPECT_EQ(response->contentLength(), 0);
    EXPECT_EQ(scheduler.released, 1);
    EXPECT_TRUE(orvane::testing::runTask(response->readAll()).isEmpty());
    ArtworkTimings::flushWindow();
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].contains("fail=1")) << log.lines[0].toStdString();
    EXPECT_TRUE(log.lines[0].contains(" why=http404:1 failAfter=")) << log.lines[0].toStdString();
}

TEST(BoundedImageFetch, HeadTimeoutFailsWithoutRetry)
{
    LogCapture log;
    FakeHttpServer server;
    server.on("GET", "/slow.jpg").respond(Response::text("late").delayHead(900ms));
    auto nam = createHttpClient();
    CountingScheduler scheduler;
    BoundedImageFileService service(nam.get(), &scheduler, 10, kShort);
    try {
        orvane::testing::runTask(service.get(QUrl(QString::fromStdString(server.url("/slow.jpg"))), {}));
        ADD_FAILURE() << "must time out";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.kind(), HttpErrorKind::receiveTimeout);
    }
    EXPECT_EQ(scheduler.released, 1);
    EXPECT_EQ(server.requestCount(), 1u);
    ArtworkTimings::flushWindow();
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].contains("hdr=-/-ms xfer=-/-ms")) << log.lines[0].toStdString();
    EXPECT_TRUE(log.lines[0].contains("why=headerTimeout:1")) << log.lines[0].toStdString();
}

TEST(BoundedImageFetch, StalledBodyFailsTheContent)
{
    LogCapture log;
    FakeHttpServer server;
    server.on("GET", "/stall.jpg").respond(Response::bytes(std::string(4000, 'y')).stallAfter(100));
    auto nam = createHttpClient();
    CountingScheduler scheduler;
    BoundedImageFileService service(nam.get(), &scheduler, 10, kShort);
    auto response = orvane::testing::runTask(service.get(QUrl(QString::fromStdString(server.url("/stall.jpg"))), {}));
    try {
        orvane::testing::runTask(response->readAll());
        ADD_FAILURE() << "must stall";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.kind(), HttpErrorKind::receiveTimeout);
    }
    EXPECT_EQ(scheduler.released, 1);
    ArtworkTimings::flushWindow();
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].contains("why=stall:1")) << log.lines[0].toStdString();
    server.releaseStalls();
}

TEST(BoundedImageFetch, UnreadResponseFreesItsSlotAfterTheStallTime)
{
    FakeHttpServer server;
    server.on("GET", "/unread.jpg").respond(Response::bytes("abc"));
    auto nam = createHttpClient();
    CountingScheduler scheduler;
    BoundedImageFileService service(nam.get(), &scheduler, 10, kShort);
    auto response = orvane::testing::runTask(service.get(QUrl(QString::fromStdString(server.url("/unread.jpg"))), {}));
    EXPECT_EQ(scheduler.released, 0);
    EXPECT_TRUE(orvane::testing::waitUntil([&] { return scheduler.released == 1; }, 3s));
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
