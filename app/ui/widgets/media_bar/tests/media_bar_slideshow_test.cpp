// The slideshow on a virtual clock: auto-advance and what holds it still, the artwork prefetch
// schedule, keys and focus hand-over, and the slide texts and routes.
#include "app/ui/widgets/media_bar/media_bar_slideshow.h"

#include <clock/virtual_clock.h>

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace orvane;
using namespace std::chrono_literals;

namespace {

struct Fetch {
    long long atMs;
    QString url;
    int width;
};

MediaBarSlide slide(int i)
{
    MediaBarSlide s;
    s.id = QStringLiteral("id%1").arg(i);
    s.serverId = QStringLiteral("srv");
    s.name = QStringLiteral("Slide %1").arg(i);
    s.backdropUrl = QStringLiteral("b%1").arg(i);
    s.logoUrl = QStringLiteral("l%1").arg(i);
    s.posterUrl = QStringLiteral("p%1").arg(i);
    return s;
}

std::vector<MediaBarSlide> slides(int n)
{
    std::vector<MediaBarSlide> list;
    for (int i = 0; i < n; ++i)
        list.push_back(slide(i));
    return list;
}

struct Fixture {
    orvane::testing::VirtualClock clock;
    MediaBarSlideshow bar;
    std::vector<Fetch> fetches;
    Fixture()
    {
        bar.setClock(clock);
        bar.setPrecache([this](QString url, int width) -> QCoro::Task<bool> {
            fetches.push_back({std::chrono::duration_cast<std::chrono::milliseconds>(clock.elapsed()).count(), url, width});
            co_return true;
        });
    }
};

} // namespace

TEST(MediaBarSlideshow, AdvancesOnTheIntervalAndHoldsStillWhenAsked)
{
    Fixture f;
    f.bar.setSlides(slides(3));
    EXPECT_EQ(f.bar.currentIndex(), 0);
    f.clock.advance(9999ms);
    EXPECT_EQ(f.bar.currentIndex(), 0);
    f.clock.advance(1ms);
    EXPECT_EQ(f.bar.currentIndex(), 1);
    f.clock.advance(20000ms);
    EXPECT_EQ(f.bar.currentIndex(), 0); // wrapped

    // A manual move restarts the interval.
    f.clock.advance(6000ms);
    f.bar.goToPage(2);
    f.clock.advance(6000ms);
    EXPECT_EQ(f.bar.currentIndex(), 2);
    f.clock.advance(4000ms);
    EXPECT_EQ(f.bar.currentIndex(), 0);

    // Hover, the host's pause, a playing trailer, leaving home: no ticks; each resumes with a full interval.
    const std::function<void(bool)> holds[] = {
        [&](bool on) { f.bar.setHovered(on); },
        [&](bool on) { f.bar.setPaused(on); },
        [&](bool on) { f.bar.setTrailerPlaying(on); },
        [&](bool on) { f.bar.setHomeRouteActive(!on); },
        [&](bool on) { f.bar.setAppInBackground(on); },
    };
    for (const auto& hold : holds) {
        const int before = f.bar.currentIndex();
        hold(true);
        EXPECT_FALSE(f.bar.progressRunning() && f.bar.autoAdvanceRunning());
        f.clock.advance(30000ms);
        EXPECT_EQ(f.bar.currentIndex(), before);
        hold(false);
        f.clock.advance(9999ms);
        EXPECT_EQ(f.bar.currentIndex(), before);
        f.clock.advance(1ms);
        EXPECT_EQ(f.bar.currentIndex(), (before + 1) % 3);
    }

    // A trailer still being prepared skips ticks without stopping the timer.
    f.bar.setTrailerPreparing(true);
    const int before = f.bar.currentIndex();
    f.clock.advance(10000ms);
    EXPECT_EQ(f.bar.currentIndex(), before);
    f.bar.setTrailerPreparing(false);
    f.clock.advance(10000ms);
    EXPECT_EQ(f.bar.currentIndex(), (before + 1) % 3);

    // Auto-advance off: nothing moves.
    f.bar.setAutoAdvance(false);
    f.clock.advance(60000ms);
    EXPECT_EQ(f.bar.currentIndex(), (before + 1) % 3);
}

TEST(MediaBarSlideshow, OneSlideStaysAndBookshelfStopsAtTheEnd)
{
    Fixture f;
    f.bar.setSlides(slides(1));
    f.clock.advance(30000ms);
    EXPECT_EQ(f.bar.currentIndex(), 0);
    EXPECT_FALSE(f.bar.progressRunning());

    Fixture g;
    g.bar.setMode(QStringLiteral("  BookShelf "));
    EXPECT_EQ(g.bar.style(), "bookshelf");
    g.bar.setSlides(slides(3));
    g.clock.advance(20000ms);
    EXPECT_EQ(g.bar.currentIndex(), 2);
    g.clock.advance(10000ms);
    EXPECT_EQ(g.bar.currentIndex(), 2);
    EXPECT_FALSE(g.bar.autoAdvanceRunning());
}

TEST(MediaBarSlideshow, ModesNormaliseToAStyle)
{
    MediaBarSlideshow bar;
    const std::pair<const char*, const char*> cases[] = {
        {"orvane", "orvane"}, {" PELLOW ", "pellow"}, {"gallery", "gallery"}, {"Zembla", "zembla"},
        {"banner", "banner"}, {"off", "orvane"}, {"sparkle", "orvane"}, {"", "orvane"}};
    for (const auto& [text, style] : cases) {
        bar.setMode(QString::fromLatin1(text));
        EXPECT_EQ(bar.style(), QString::fromLatin1(style)) << text;
    }
}

TEST(MediaBarSlideshow, PrefetchesNeighboursAtOnceAndTheRestInTheBackground)
{
    Fixture f;
    f.bar.setBackdropDecodeWidth(1280);
    f.bar.setLogoDecodeWidth(280);
    f.bar.setSlides(slides(14));
    // Neighbours +1, +2 (no -1, -2 on the first slide), backdrop then logo, at once.
    ASSERT_EQ(f.fetches.size(), 4u);
    EXPECT_EQ(f.fetches[0].url, "b1");
    EXPECT_EQ(f.fetches[0].width, 1280);
    EXPECT_EQ(f.fetches[1].url, "l1");
    EXPECT_EQ(f.fetches[1].width, 280);
    EXPECT_EQ(f.fetches[2].url, "b2");
    EXPECT_EQ(f.fetches[3].url, "l2");
    f.fetches.clear();

    // Then 1.5 s of quiet and slides 4 to 10, one every 200 ms.
    f.clock.advance(1699ms);
    EXPECT_TRUE(f.fetches.empty());
    f.clock.advance(5000ms - 1699ms);
    ASSERT_EQ(f.fetches.size(), 14u);
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(f.fetches[2 * k].url, QStringLiteral("b%1").arg(4 + k));
        EXPECT_EQ(f.fetches[2 * k].atMs, 1500 + 200 * (k + 1));
        EXPECT_EQ(f.fetches[2 * k + 1].url, QStringLiteral("l%1").arg(4 + k));
    }

    // Only once per list: a new list while ready prefetches nothing more in the background...
    f.fetches.clear();
    f.bar.setSlides(slides(14));
    f.clock.advance(5000ms);
    EXPECT_TRUE(f.fetches.empty());
    // ...until the repository loads again.
    f.bar.markLoading();
    f.bar.setSlides(slides(14));
    f.clock.advance(5000ms);
    EXPECT_FALSE(f.fetches.empty());

    // A page change prefetches around the new slide (bookshelf: posters).
    Fixture g;
    g.bar.setMode(QStringLiteral("bookshelf"));
    g.bar.setPosterDecodeWidth(222);
    g.bar.setSlides(slides(6));
    g.fetches.clear();
    g.bar.goToPage(3);
    g.clock.runDue();
    std::vector<QString> urls;
    for (const Fetch& fetch : g.fetches) {
        urls.push_back(fetch.url);
        EXPECT_EQ(fetch.width, 222);
    }
    EXPECT_EQ(urls, (std::vector<QString>{"p4", "p5", "p2", "p1"}));
}

TEST(MediaBarSlideshow, BackgroundPrefetchStopsWithTheStateOrANewList)
{
    auto f = std::make_unique<Fixture>();
    f->bar.setSlides(slides(14));
    f->clock.advance(1800ms); // one background fetch so far
    const std::size_t seen = f->fetches.size();
    f->bar.markLoading();
    f->bar.setSlides(slides(2)); // new list: the old task stops
    f->clock.advance(5000ms);
    for (std::size_t i = seen; i < f->fetches.size(); ++i)
        EXPECT_TRUE(f->fetches[i].url.endsWith('0') || f->fetches[i].url.endsWith('1')) << f->fetches[i].url.toStdString();
}

TEST(MediaBarSlideshow, KeysMoveSlidesAndHandFocusOn)
{
    struct Case {
        const char* name;
        const char* mode;
        bool rtl;
        int count;
        int start;
        int key;
        int expectIndex;
        int exitLeft;
    };
    const Case cases[] = {
        {"right wraps", "orvane", false, 3, 2, Qt::Key_Right, 0, 0},
        {"left at first leaves", "orvane", false, 3, 0, Qt::Key_Left, 0, 1},
        {"left goes back", "orvane", false, 3, 2, Qt::Key_Left, 1, 0},
        {"one slide right stays", "orvane", false, 1, 0, Qt::Key_Right, 0, 0},
        {"one slide left leaves", "orvane", false, 1, 0, Qt::Key_Left, 0, 1},
        {"bookshelf right at end stays", "bookshelf", false, 3, 2, Qt::Key_Right, 2, 0},
        {"rtl left is forward", "orvane", true, 3, 0, Qt::Key_Left, 1, 0},
        {"rtl bookshelf left at end leaves", "bookshelf", true, 3, 2, Qt::Key_Left, 2, 1},
        {"rtl right at first stays", "orvane", true, 3, 0, Qt::Key_Right, 0, 0},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.bar.setMode(QString::fromLatin1(c.mode));
        f.bar.setRightToLeft(c.rtl);
        f.bar.setSlides(slides(c.count));
        f.bar.goToPage(c.start);
        QSignalSpy exit(&f.bar, &MediaBarSlideshow::exitLeftRequested);
        EXPECT_TRUE(f.bar.keyPressed(c.key, false)) << c.name;
        EXPECT_EQ(f.bar.currentIndex(), c.expectIndex) << c.name;
        EXPECT_EQ(exit.count(), c.exitLeft) << c.name;
    }

    Fixture f;
    f.bar.setSlides(slides(3));
    QSignalSpy down(&f.bar, &MediaBarSlideshow::moveDownRequested);
    QSignalSpy up(&f.bar, &MediaBarSlideshow::moveUpRequested);
    EXPECT_TRUE(f.bar.keyPressed(Qt::Key_Down, false));
    EXPECT_TRUE(f.bar.keyPressed(Qt::Key_Up, false));
    EXPECT_FALSE(f.bar.keyPressed(Qt::Key_Down, true)); // repeats of arrows are not key-downs
    EXPECT_FALSE(f.bar.keyPressed(Qt::Key_A, false));
    EXPECT_EQ(down.count(), 1);
    EXPECT_EQ(up.count(), 1);
}

TEST(MediaBarSlideshow, SelectOpensOnReleaseAndPlaysWhenHeld)
{
    Fixture f;
    f.bar.setSlides(slides(3));
    f.bar.goToPage(1);
    QSignalSpy open(&f.bar, &MediaBarSlideshow::openRequested);
    QSignalSpy play(&f.bar, &MediaBarSlideshow::playRequested);

    // The release of the key that moved focus here (no key-down seen, within 350 ms): nothing.
    f.bar.focusChanged(true);
    f.clock.advance(349ms);
    EXPECT_TRUE(f.bar.keyReleased(Qt::Key_Return));
    EXPECT_EQ(open.count(), 0);
    // After 350 ms a lone release opens.
    f.clock.advance(1ms);
    f.bar.keyReleased(Qt::Key_Return);
    ASSERT_EQ(open.count(), 1);
    EXPECT_EQ(open.at(0).at(0).toString(), "/item/id1?serverId=srv");

    // Short press opens; repeats keep the first key-down time; 500 ms or more plays.
    f.bar.keyPressed(Qt::Key_Return, false);
    f.clock.advance(499ms);
    f.bar.keyReleased(Qt::Key_Return);
    EXPECT_EQ(open.count(), 2);
    f.bar.keyPressed(Qt::Key_Return, false);
    f.clock.advance(300ms);
    f.bar.keyPressed(Qt::Key_Return, true);
    f.clock.advance(300ms);
    f.bar.keyReleased(Qt::Key_Return);
    ASSERT_EQ(play.count(), 1);
    EXPECT_EQ(play.at(0).at(0).toString(), "/item/id1?serverId=srv&autoPlay=true");

    // No slide at the index (a shorter list arrived): nothing opens; the next tick wraps.
    f.bar.goToPage(2);
    f.bar.setSlides(slides(2));
    f.bar.openCurrent();
    EXPECT_EQ(open.count(), 2);
    f.clock.advance(10000ms);
    EXPECT_EQ(f.bar.currentIndex(), 1);
}

TEST(MediaBarSlide, TextsAndRoutes)
{
    MediaBarSlide s = slide(1);
    s.productionYear = 2021;
    s.officialRating = QStringLiteral("PG-13");
    s.communityRating = 7.44;
    s.genres = {QStringLiteral("Drama"), QStringLiteral("Thriller"), QStringLiteral("Crime")};
    const struct {
        std::optional<std::int64_t> ms;
        const char* type;
        const char* expect;
    } runtimes[] = {
        {61 * 60000, "Movie", "2021 · PG-13 · ★ 7.4 · 1h 1m · Drama, Thriller, Crime"},
        {45 * 60000, "Movie", "2021 · PG-13 · ★ 7.4 · 45m · Drama, Thriller, Crime"},
        {59000, "Movie", "2021 · PG-13 · ★ 7.4 · Drama, Thriller, Crime"},
        {61 * 60000, "Series", "2021 · PG-13 · ★ 7.4 · Drama, Thriller, Crime"},
    };
    for (const auto& r : runtimes) {
        s.runtimeMs = r.ms;
        s.type = QString::fromLatin1(r.type);
        EXPECT_EQ(s.details(), QString::fromUtf8(r.expect));
    }

    const QDateTime now(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
    s.dateCreated = now.addDays(-29);
    EXPECT_TRUE(s.isNew(now));
    s.dateCreated = now.addDays(-30);
    EXPECT_FALSE(s.isNew(now));
    s.dateCreated = now.addDays(3);
    EXPECT_TRUE(s.isNew(now));

    MediaBarSlide seerr = slide(2);
    seerr.serverId = QStringLiteral("seerr");
    seerr.tmdbId = QStringLiteral("603");
    seerr.type = QStringLiteral("Series");
    seerr.name = QStringLiteral("A & B");
    EXPECT_EQ(seerr.destination(true), "/seerr/media/603?mediaType=tv&title=A%20%26%20B");

    // Films and series have a type label, other kinds none.
    for (const auto& [type, key] : {std::pair{"Movie", "movie"}, {"Series", "series"}, {"Video", ""}}) {
        s.type = QString::fromLatin1(type);
        EXPECT_EQ(s.toVariant(now).value(QStringLiteral("typeLabelKey")).toString(), QString::fromLatin1(key)) << type;
    }
    s.type = QStringLiteral("Movie");

    // The QML map round-trips.
    const MediaBarSlide back = MediaBarSlide::fromVariant(s.toVariant(now));
    EXPECT_EQ(back.details(), s.details());
    EXPECT_EQ(back.backdropUrl, s.backdropUrl);
    EXPECT_EQ(back.isNew(now), s.isNew(now));
}
