// The order in which waiting artwork requests are admitted, promotion, the fetch-priority
// header and the request widths; time is the injected clock's.
#include "app/ui/components/artwork_request_scheduler.h"

#include <clock/virtual_clock.h>

#include <gtest/gtest.h>

#include <QUrl>
#include <vector>

namespace orvane {
namespace {

using testing::VirtualClock;
using namespace std::chrono_literals;

// Starts acquisitions and records the order of admission.
struct Requests {
    explicit Requests(int slotCount) : scheduler(slotCount, clock) {}
    // Admits whoever still waits, so no suspended acquisition outlives its scheduler.
    ~Requests()
    {
        while (scheduler.waitingCount() > 0)
            scheduler.release();
    }
    VirtualClock clock;
    ArtworkRequestScheduler scheduler;
    std::vector<QString> admitted;
    std::vector<QCoro::Task<void>> tasks;

    void ask(const QString& url, ImageFetchPriority p = ImageFetchPriority::normal)
    {
        tasks.push_back([](ArtworkRequestScheduler& s, QString u, ImageFetchPriority pr,
                           std::vector<QString>& out) -> QCoro::Task<void> {
            co_await s.acquire(QUrl(u), pr);
            out.push_back(u);
        }(scheduler, url, p, admitted));
    }
};

TEST(ArtworkRequestScheduler, RequestsWithin8MsShareABatch)
{
    Requests r(1);
    r.ask("http://h/busy");
    r.clock.advance(100ms);
    r.ask("http://h/a");
    r.clock.advance(5ms);
    r.ask("http://h/b");
    r.clock.advance(20ms);
    r.ask("http://h/c");
    EXPECT_EQ(r.scheduler.waiterPlace("http://h/a")->second, r.scheduler.waiterPlace("http://h/b")->second);
    EXPECT_EQ(r.scheduler.waiterPlace("http://h/c")->second, r.scheduler.waiterPlace("http://h/a")->second + 1);
}

TEST(ArtworkRequestScheduler, NewestBatchOfTheMostUrgentPriorityGoesFirst)
{
    Requests r(1);
    r.ask("http://h/busy");
    ASSERT_EQ(r.admitted.size(), 1u) << "a free slot with nobody waiting admits at once";
    r.clock.advance(100ms);
    r.ask("http://h/old1");
    r.ask("http://h/old2");
    r.clock.advance(100ms);
    r.ask("http://h/low", ImageFetchPriority::low);
    r.ask("http://h/new1");
    r.ask("http://h/new2");
    r.clock.advance(100ms);
    r.ask("http://h/high", ImageFetchPriority::high);
    for (int i = 0; i < 6; ++i)
        r.scheduler.release();
    EXPECT_EQ(r.admitted, (std::vector<QString>{"http://h/busy", "http://h/high", "http://h/new1", "http://h/new2",
                                                "http://h/old1", "http://h/old2", "http://h/low"}));
}

TEST(ArtworkRequestScheduler, ABatchWaitingFiveSecondsGoesBeforeNewerOnes)
{
    for (auto [oldWait, expectOldFirst] : {std::pair{6000ms, true}, std::pair{4000ms, false}}) {
        Requests r(1);
        r.ask("http://h/busy");
        r.clock.advance(10ms);
        r.ask("http://h/old");
        r.clock.advance(oldWait - 100ms);
        r.ask("http://h/new");
        r.clock.advance(100ms);
        r.scheduler.release();
        ASSERT_EQ(r.admitted.size(), 2u);
        EXPECT_EQ(r.admitted[1], expectOldFirst ? "http://h/old" : "http://h/new") << oldWait.count();
    }
}

TEST(ArtworkRequestScheduler, PromotionMovesAWaiterForwardAndServesItsRequester)
{
    Requests r(1);
    r.ask("http://h/busy");
    r.clock.advance(10ms);
    r.ask("http://h/pre", ImageFetchPriority::low);
    r.clock.advance(10ms);
    r.ask("http://h/other");
    const int lowBatch = r.scheduler.waiterPlace("http://h/pre")->second;
    r.clock.advance(1s);

    // Low never promotes; a priority that is not more urgent in the current batch changes nothing.
    artworkFetchHeaders("http://h/pre", ImageFetchPriority::low);
    setArtworkPromotionScheduler(&r.scheduler);
    EXPECT_TRUE(artworkFetchHeaders("http://h/pre", ImageFetchPriority::low).contains("x-orvane-image-priority"));
    EXPECT_EQ(r.scheduler.waiterPlace("http://h/pre")->second, lowBatch);

    EXPECT_TRUE(artworkFetchHeaders("http://h/pre", ImageFetchPriority::normal).isEmpty());
    const auto place = *r.scheduler.waiterPlace("http://h/pre");
    EXPECT_EQ(place.first, ImageFetchPriority::normal);
    EXPECT_EQ(place.second, r.scheduler.currentBatch());
    EXPECT_EQ(r.scheduler.waitingCount(), 2);

    // Promoting a url that is not waiting changes nothing, the batch included.
    const int before = r.scheduler.currentBatch();
    r.clock.advance(9ms);
    r.scheduler.promote("http://h/none", ImageFetchPriority::high);
    EXPECT_EQ(r.scheduler.currentBatch(), before);

    r.scheduler.release();
    EXPECT_EQ(r.admitted.back(), "http://h/pre") << "the promoted request is newest of normal";
    r.scheduler.release();
    EXPECT_EQ(r.admitted.back(), "http://h/other");
    EXPECT_EQ(r.scheduler.inFlight(), 1);
    setArtworkPromotionScheduler(nullptr);
}

TEST(ArtworkRequestScheduler, FetchHeadersCarryOnlyHighAndLow)
{
    EXPECT_TRUE(artworkFetchHeaders("u", ImageFetchPriority::normal).isEmpty());
    EXPECT_EQ(artworkFetchHeaders("u", ImageFetchPriority::high).value("x-orvane-image-priority"), "high");
    EXPECT_EQ(artworkFetchHeaders("u", ImageFetchPriority::low).value("x-orvane-image-priority"), "low");
    EXPECT_EQ(imageFetchPriorityName(ImageFetchPriority::high), "ImageFetchPriority.high");
}

TEST(ArtworkRequestWidth, RoundsUpToTheShapesStep)
{
    const int step = artworkRequestStep(ArtworkShape::poster);
    struct Case {
        double width;
        double ratio;
        int expected;
    };
    for (const Case& c : {Case{0, 1, step}, Case{double(step), 1, step}, Case{double(step) + 1, 1, 2 * step},
                          Case{double(step), 3, 2 * step}, Case{double(step), 0.5, step}})
        EXPECT_EQ(artworkRequestWidth(ArtworkShape::poster, c.width, c.ratio), c.expected) << c.width << " @" << c.ratio;
    EXPECT_EQ(artworkRequestWidth(ArtworkShape::landscape, 0, 1), artworkRequestStep(ArtworkShape::landscape));
}

} // namespace
} // namespace orvane
