// The rules of the cards, rows, badges, skeletons, info rows, markdown and download strips,
// checked without QML.
#include "app/l10n/app_localizations.h"
#include "app/ui/components/detail_skeleton_layout.h"
#include "app/ui/components/download_progress.h"
#include "app/ui/components/item_info_row.h"
#include "app/ui/components/media_card_geometry.h"
#include "app/ui/components/message_markdown.h"
#include "app/ui/components/small_components.h"

#include <QPainterPath>
#include <gtest/gtest.h>

namespace orvane {
namespace {

AppLocalizations english()
{
    return lookupAppLocalizations(AppLocale::fromName(QStringLiteral("en")));
}

TEST(MediaCardGeometry, AspectRatioPerItemType)
{
    const double landscape = 16.0 / 9.0, square = 1.0, poster = 2.0 / 3.0;
    const struct {
        std::optional<QString> type;
        double ratio;
    } cases[] = {
        {"Episode", landscape}, {"Program", landscape}, {"Recording", landscape}, {"Video", landscape},
        {"MusicVideo", landscape}, {"MusicAlbum", square}, {"Audio", square}, {"MusicArtist", square},
        {"Playlist", square}, {"Person", square}, {"Movie", poster}, {"Series", poster}, {"Season", poster},
        {"BoxSet", poster}, {"Studio", poster}, {"program", poster}, {"episode", poster}, {"", poster},
        {std::nullopt, poster},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(MediaCardGeometry::aspectRatioForType(c.type), c.ratio) << c.type.value_or("<none>").toStdString();
    EXPECT_DOUBLE_EQ(landscape, 1.7777777777777777);
    EXPECT_DOUBLE_EQ(poster, 0.6666666666666666);
}

TEST(MediaCardGeometry, FocusScaleRingAndGapsPerLayout)
{
    const struct {
        KitLayout layout;
        double scale, outset, gap100, gap100min16;
    } cases[] = {
        {KitLayout::tv, 1.12, 5.6, 18, 22},
        {KitLayout::desktop, 1.05, 5.25, 14.5, 18.5},
        {KitLayout::phone, 1.05, 0, 14.5, 18.5}, // no ring outset on a phone although it scales
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(MediaCardGeometry::focusScale(c.layout), c.scale);
        EXPECT_NEAR(MediaCardGeometry::focusRingOutset(c.layout), c.outset, 1e-9);
        EXPECT_NEAR(MediaCardGeometry::focusGap(c.layout, 100), c.gap100, 1e-9);
        EXPECT_NEAR(MediaCardGeometry::focusGap(c.layout, 100, 16), c.gap100min16, 1e-9);
    }
}

TEST(MediaCardGeometry, LayoutHeightAndGenreLabel)
{
    // 150 wide poster: 225 + 6 + title (13 * 1.2 + 2) = 248.6; with a subtitle + (12 * 1.2 + 2).
    EXPECT_NEAR(MediaCardGeometry::layoutHeight(2.0 / 3.0, 150, std::nullopt, std::nullopt, 1.0, false), 248.6, 1e-9);
    EXPECT_NEAR(MediaCardGeometry::layoutHeight(2.0 / 3.0, 150, std::nullopt, std::nullopt, 1.0, true), 265.0, 1e-9);
    // A 16:9 card of 320 with 14 px base text at 1.4 and text scaled 1.5.
    EXPECT_NEAR(MediaCardGeometry::layoutHeight(16.0 / 9.0, 320, 14, 1.4, 1.5, false), 180 + 6 + 1.5 * 15 * 1.4 + 2, 1e-9);

    const struct {
        double width, size;
    } labels[] = {{100, 14}, {200, 14}, {300, 21}, {343, 24.01}, {400, 24}, {1000, 24}};
    for (const auto& c : labels)
        EXPECT_NEAR(MediaCardGeometry::genreLabelFontSize(c.width), std::min(c.size, 24.0), 1e-9) << c.width;
}

TEST(MediaCardGeometry, DecodeLimitFollowsTheArtworksShape)
{
    EXPECT_EQ(MediaCardGeometry::maxDecodeWidth(1.5, 2.0 / 3.0), 960); // landscape art in a poster card
    EXPECT_EQ(MediaCardGeometry::maxDecodeWidth(std::nullopt, 16.0 / 9.0), 960);
    EXPECT_EQ(MediaCardGeometry::maxDecodeWidth(std::nullopt, 1.0), 640);
    EXPECT_EQ(MediaCardGeometry::maxDecodeWidth(0.67, 16.0 / 9.0), 640);
}

TEST(MediaCardCorner, SeerrDotWatchedCheckAndUnplayedCount)
{
    using B = WatchedIndicatorBehavior;
    using C = CardCornerIndicator;
    const struct {
        B behavior;
        bool played;
        const char* type;
        std::optional<std::int64_t> unplayed;
        std::optional<int> seerr;
        C expected;
    } cases[] = {
        {B::episodesOnly, true, "Episode", std::nullopt, std::nullopt, C::watched},
        {B::episodesOnly, true, "Movie", std::nullopt, std::nullopt, C::none},
        {B::never, true, "Episode", std::nullopt, std::nullopt, C::none},
        {B::hideUnwatched, false, "Series", 5, std::nullopt, C::none},
        {B::always, false, "Series", 5, std::nullopt, C::unplayedCount},
        {B::always, false, "Series", 0, std::nullopt, C::none},
        {B::always, true, "Movie", std::nullopt, 5, C::seerrStatus}, // the dot wins
        {B::always, true, "Movie", std::nullopt, 6, C::watched},     // 6 and 7 show no dot
        {B::always, false, "Movie", std::nullopt, 7, C::none},
        {B::never, false, "Movie", std::nullopt, 2, C::seerrStatus},
        {B::always, false, "Movie", std::nullopt, 1, C::none},
    };
    for (const auto& c : cases) {
        CardIndicatorInputs in{c.behavior, c.played, QString::fromLatin1(c.type), c.unplayed, c.seerr};
        EXPECT_EQ(cardCornerIndicator(in), c.expected) << c.type << " seerr " << c.seerr.value_or(-1);
    }
    EXPECT_TRUE(showsSeerrMediaTypeBadge(QStringLiteral("TV")));
    EXPECT_TRUE(showsSeerrMediaTypeBadge(QStringLiteral("movie")));
    EXPECT_FALSE(showsSeerrMediaTypeBadge(QStringLiteral("person")));
    EXPECT_FALSE(showsSeerrMediaTypeBadge(std::nullopt));
}

TEST(Badges, CheckSizeAndCountLabel)
{
    EXPECT_DOUBLE_EQ(watchedBadgeIconSize(16), 12);
    EXPECT_NEAR(watchedBadgeIconSize(22), 13.64, 1e-9);
    EXPECT_DOUBLE_EQ(watchedBadgeIconSize(40), 24);
    EXPECT_EQ(unplayedBadgeLabel(7), "7");
    EXPECT_EQ(unplayedBadgeLabel(99), "99");
    EXPECT_EQ(unplayedBadgeLabel(100), "99+");
    EXPECT_EQ(unplayedBadgeLabel(5000), "99+");
}

TEST(StripMarkdown, Cases)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"## Title\n\nA **bold** word", "Title\nA bold word"},
        {"> quoted\n- dash\n* star", "quoted\ndash\nstar"},
        {"see [the docs](https://example.org/x) now", "see the docs now"},
        {"[](https://example.org)", ""},
        {"my_file_name and `code`", "myfilename and code"},
        {"    # not a heading", "# not a heading"},
        {"a\n\n\n\nb", "a\nb"},
        {"  \n padded \n\n ", "padded"},
        {"[**bold link**](x)", "bold link"},
        {"2 * 3 * 4", "2  3  4"},
        {"+ plus bullet\n   ### three-space heading", "plus bullet\nthree-space heading"},
        {"![alt](https://example.org/a.png)", "!alt"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stripMarkdown(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(MessageMarkdown, HtmlStaysTextAndImagesVanish)
{
    const QString text = QStringLiteral(
        "# Hello <b>there</b>\n\n"
        "Text with <script>alert(1)</script> and <img src=\"http://127.0.0.1:9/raw.png\"> inline.\n\n"
        "![remote](http://127.0.0.1:9/pic.png)\n\n"
        "A [link \"q\"](https://example.org/?a=1&b=2) and **strong** and ~~gone~~ and `x<y`.\n\n"
        "- one\n- two\n\n"
        "1. first\n2. second\n\n"
        "> quoted\n\n"
        "```\nif (a < b) {}\n```\n");
    const QVariantList blocks = markdownBlocks(text, {});
    QString all;
    for (const QVariant& b : blocks)
        all += b.toMap().value("html").toString() + '\n';
    EXPECT_FALSE(all.contains("<img", Qt::CaseInsensitive)) << all.toStdString();
    EXPECT_FALSE(all.contains("<script", Qt::CaseInsensitive));
    EXPECT_FALSE(all.contains("<b>"));
    EXPECT_FALSE(all.contains("pic.png"));
    EXPECT_TRUE(all.contains("&lt;script&gt;alert(1)&lt;/script&gt;")) << all.toStdString();
    EXPECT_TRUE(all.contains("&lt;b&gt;there&lt;/b&gt;"));
    EXPECT_TRUE(all.contains("href=\"https://example.org/?a=1&amp;b=2\""));
    EXPECT_TRUE(all.contains("link &quot;q&quot;"));
    EXPECT_TRUE(all.contains("x&lt;y"));
    EXPECT_TRUE(all.contains("if (a &lt; b) {}"));

    QStringList kinds, markers;
    for (const QVariant& b : blocks) {
        kinds << b.toMap().value("kind").toString();
        markers << b.toMap().value("marker").toString();
    }
    EXPECT_EQ(kinds, (QStringList{"heading", "paragraph", "paragraph", "listItem", "listItem", "listItem", "listItem",
                                  "quote", "code"}));
    EXPECT_EQ(markers.mid(3, 4), (QStringList{"•", "•", "1.", "2."}));
    EXPECT_EQ(blocks.at(2).toMap().value("links").toMap().value("https://example.org/?a=1&b=2").toString(), "link \"q\"");
}

TEST(MessageMarkdown, SoftLineBreaksJoinTheLines)
{
    const QVariantList soft = markdownBlocks(QStringLiteral("line one\nline two"), {});
    ASSERT_EQ(soft.size(), 1);
    EXPECT_EQ(soft.at(0).toMap().value("html").toString(), "line one line two");
}

TEST(MessageMarkdown, OnlyWebLinksOpen)
{
    const struct {
        const char* address;
        bool web;
    } cases[] = {
        {"https://example.org/a", true}, {" http://example.org ", true}, {"HTTPS://EXAMPLE.ORG", true},
        {"mailto:someone@example.org", false}, {"/relative/path", false}, {"relative", false},
        {"javascript:alert(1)", false}, {"file:///etc/passwd", false}, {"https://", false}, {"", false}, {"   ", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isWebLink(QString::fromUtf8(c.address)), c.web) << c.address;
}

QVariantMap movie()
{
    return {{"Type", "Movie"},
            {"Name", "Heat"},
            {"ProductionYear", 2019},
            {"OfficialRating", "R"},
            {"RunTimeTicks", qint64(95) * 60 * 10'000'000},
            {"ResolutionLabel", "1080p"},
            {"Genres", QVariantList{"Drama", "Crime", "Mystery", "Thriller"}}};
}

QString rowText(const std::vector<InfoRowPart>& parts)
{
    QStringList out;
    for (const auto& p : parts)
        out << (p.kind == InfoRowPart::Kind::pill ? "[" + p.text + "]" : p.kind == InfoRowPart::Kind::lead ? "*" + p.text + "*" : p.text);
    return out.join(" • ");
}

TEST(SimpleInfoRow, PartsFromTheItem)
{
    EXPECT_EQ(rowText(SimpleInfoRow::parts(movie())), "2019 • [R] • 1h 35m • [1080p] • Drama, Crime, Mystery");
    EXPECT_EQ(rowText(SimpleInfoRow::parts(movie(), QString::fromUtf8(" • 2019 •  • PG-13 • "))), "2019 • PG-13");

    const qint64 second = 10'000'000;
    const struct {
        const char* type;
        qint64 ticks;
        const char* runtime;
    } runtimes[] = {{"Movie", 3599 * second, "59m"}, {"Movie", 30 * second, ""}, {"Movie", 7200 * second, "2h 0m"},
                    {"Series", 7200 * second, ""}, {"Episode", 45 * 60 * second, "45m"}};
    for (const auto& r : runtimes) {
        const auto parts = SimpleInfoRow::parts({{"Type", r.type}, {"RunTimeTicks", r.ticks}});
        EXPECT_EQ(parts.empty() ? QString() : parts.back().text, QString::fromLatin1(r.runtime)) << r.type << r.ticks;
    }

    EXPECT_EQ(SimpleInfoRow::episodeLead({{"ParentIndexNumber", 2}, {"IndexNumber", 5}, {"Name", " Pilot "}}), "S2:E5 - Pilot");
    EXPECT_EQ(SimpleInfoRow::episodeLead({{"IndexNumber", 5}, {"Name", "Pilot"}}), "Pilot");
    EXPECT_EQ(SimpleInfoRow::episodeLead({{"ParentIndexNumber", 2}, {"IndexNumber", 5}}), "S2:E5");
    EXPECT_EQ(rowText(SimpleInfoRow::parts({{"Type", "Episode"}, {"Name", "Pilot"}, {"ProductionYear", "1999"}})),
              "*Pilot* • 1999");
    EXPECT_TRUE(SimpleInfoRow::parts({{"Type", "Movie"}, {"ProductionYear", "soon"}}).empty());
    EXPECT_EQ(rowText(SimpleInfoRow::parts({{"Type", "Movie"}, {"ProductionYear", 2001.7}})), "2001");
}

TEST(ModernRowMetrics, FadeBudgetAndRatingSources)
{
    EXPECT_DOUBLE_EQ(modernDetailsOpacity(0.5), 0);
    EXPECT_DOUBLE_EQ(modernDetailsOpacity(0.72), 0);
    EXPECT_NEAR(modernDetailsOpacity(0.86), 0.5, 1e-12);
    EXPECT_DOUBLE_EQ(modernDetailsOpacity(1), 1);
    // Zero slope at both ends.
    EXPECT_NEAR((modernDetailsOpacity(0.72 + 1e-6) - modernDetailsOpacity(0.72)) / 1e-6, 0, 1e-3);
    EXPECT_NEAR((modernDetailsOpacity(1) - modernDetailsOpacity(1 - 1e-6)) / 1e-6, 0, 1e-3);

    EXPECT_EQ(modernMetadataBudget(KitLayout::desktop, false, true), 183);
    EXPECT_EQ(modernMetadataBudget(KitLayout::tv, true, false), 175);
    EXPECT_EQ(modernMetadataBudget(KitLayout::phone, true, true), 90);
    EXPECT_EQ(modernMetadataBudget(KitLayout::phone, false, false), 130);
    EXPECT_DOUBLE_EQ(infoAreaHeight(KitLayout::phone, 1), 184);
    EXPECT_DOUBLE_EQ(infoAreaHeight(KitLayout::desktop, 1.15), 198 * 1.15);

    EXPECT_EQ(normalizeRatingSource("popcorn"), "tomatoes_audience");
    EXPECT_EQ(normalizeRatingSource("tomatoes"), "tomatoes");
    EXPECT_EQ(ratingSelectionSource("tmdb_episode"), "tmdb");
    EXPECT_EQ(ratingSelectionSource("imdb"), "imdb");
}

TEST(Skeletons, LibraryGridAndMusicSizes)
{
    const auto g = libraryGridSkeletonLayout(1000, 40, 120, 2.0 / 3.0);
    EXPECT_EQ(g.columns, 6);
    EXPECT_DOUBLE_EQ(g.columnWidth, 140);
    EXPECT_DOUBLE_EQ(g.columnWidth / g.cellAspectRatio, 140 * 1.5 + 36);
    EXPECT_EQ(libraryGridSkeletonLayout(200, 40, 120, 1).columns, 2);
    EXPECT_EQ(libraryGridSkeletonLayout(20000, 40, 120, 1).columns, 20);

    EXPECT_EQ(skeletonSideInset(std::nullopt), 40);
    EXPECT_EQ(skeletonSideInset(true), 120);
    EXPECT_DOUBLE_EQ(skeletonCardWidth(std::nullopt, PosterSize::grandparents, 2.0 / 3.0, 1),
                     skeletonCardWidth(std::nullopt, PosterSize::extraLarge, 2.0 / 3.0, 1));
    EXPECT_DOUBLE_EQ(skeletonCardWidth(90, PosterSize::small, 1, 2), 90);

    EXPECT_TRUE(musicBrowseSkeletonSizes(KitLayout::phone).chipStrip);
    EXPECT_TRUE(musicBrowseSkeletonSizes(KitLayout::tv).chipStrip);
    EXPECT_FALSE(musicBrowseSkeletonSizes(KitLayout::desktop).chipStrip);
    EXPECT_EQ(musicBrowseSkeletonSizes(KitLayout::tv).albumCard, 168);
}

TEST(SmallComponents, HolidayTitles)
{
    const auto l10n = english();
    const struct {
        const char* key;
        const char* title;
    } cases[] = {
        {"newYear", "New Year's"}, {"valentines", "Valentine's Day"}, {"easter", "Easter"}, {"pride", "Pride"},
        {"halloween", "Halloween"}, {"thanksgiving", "Thanksgiving"}, {"christmas", "Christmas Movies"},
        {"lunarNewYear", "Lunar New Year"}, {"diwali", "Diwali"}, {"Christmas", "Seasonal Row"},
        {"ramadan", "Seasonal Row"}, {"", "Seasonal Row"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(seasonalHolidayTitle(QString::fromLatin1(c.key), l10n), QString::fromUtf8(c.title)) << c.key;
}

TEST(SmallComponents, OutlinePathReader)
{
    const QPainterPath path = parseOutlinePath("M0,0 L10,0 10,10 Z");
    ASSERT_EQ(path.elementCount(), 4);
    EXPECT_EQ(QPointF(path.elementAt(1)), QPointF(10, 0));
    EXPECT_EQ(QPointF(path.elementAt(2)), QPointF(10, 10));
    EXPECT_EQ(QPointF(path.elementAt(3)), QPointF(0, 0)); // closed back to the start
    EXPECT_TRUE(path.elementAt(2).isLineTo());

    const QPainterPath curve = parseOutlinePath("M-0.5 12.25 C1 2 3 4 5 6");
    EXPECT_EQ(QPointF(curve.elementAt(0)), QPointF(-0.5, 12.25));
    EXPECT_EQ(curve.currentPosition(), QPointF(5, 6));

    // A command short of numbers ends the path instead of reading past the end.
    const QPainterPath cut = parseOutlinePath("M1 1 L2");
    EXPECT_EQ(cut.elementCount(), 1);
}

TEST(ReviewMeta, RatingDateAndAvatar)
{
    const auto l10n = english();
    EXPECT_EQ(reviewMeta(std::nullopt, std::nullopt, l10n), "");
    EXPECT_EQ(reviewMeta(7.0, std::nullopt, l10n), "7 / 10");
    EXPECT_EQ(reviewMeta(7.5, std::nullopt, l10n), "7.5 / 10");
    const QDateTime when(QDate(2024, 3, 5), QTime(12, 0));
    EXPECT_EQ(reviewMeta(8.0, when, l10n), "8 / 10 · Mar 5, 2024");
    EXPECT_EQ(reviewAvatarLetter("  "), "?");
    EXPECT_EQ(reviewAvatarLetter("ada"), "A");
}

TEST(DownloadStrip, WhichDownloadAndItsLabels)
{
    const auto l10n = english();
    auto entry = [](QString title, double fraction, bool queued = false) {
        DownloadEntryView e;
        e.title = title;
        e.fraction = fraction;
        e.queued = queued;
        return e;
    };
    DownloadEntryView done = entry("Done", 1);
    done.completed = true;
    DownloadEntryView failed = entry("Failed", 0.2);
    failed.failed = true;
    EXPECT_FALSE(downloadStripView({done, failed}, 0, 0, l10n).visible);

    auto view = downloadStripView({entry("Waiting", 0, true), entry("Running", 0.5)}, 0, 0, l10n);
    EXPECT_EQ(view.title, "Downloading Running");
    EXPECT_EQ(view.trailing, "50%");
    EXPECT_DOUBLE_EQ(*view.value, 0.5);

    view = downloadStripView({entry("Almost", 0.995)}, 0, 0, l10n);
    EXPECT_EQ(view.trailing, "Finalizing…");
    EXPECT_FALSE(view.value);
    view = downloadStripView({entry("Unknown", -1)}, 0, 0, l10n);
    EXPECT_EQ(view.trailing, "");
    EXPECT_FALSE(view.value);
    view = downloadStripView({entry("Waiting", 0, true)}, 0, 0, l10n);
    EXPECT_EQ(view.trailing, "Queued");

    EXPECT_EQ(downloadStripView({entry("Ep", 0.1)}, 5, 2, l10n).title, "Downloading 3/5 — Ep");
    EXPECT_EQ(downloadStripView({entry("Ep", 0.1)}, 5, 5, l10n).title, "Downloading Ep");

    auto transcode = entry("T", 0.3);
    transcode.transcode = true;
    EXPECT_EQ(downloadStripView({transcode}, 0, 0, l10n).timeLine, "Transcoding: Time Remaining Unavailable");
    const struct {
        std::int64_t eta;
        const char* text;
    } etas[] = {{3725, "1h 02m remaining"}, {59, "59s remaining"}, {61, "1m 01s remaining"}};
    for (const auto& e : etas) {
        transcode.etaSeconds = e.eta;
        EXPECT_EQ(downloadStripView({transcode}, 0, 0, l10n).timeLine, QString::fromUtf8(e.text));
    }
    transcode.queued = true;
    EXPECT_EQ(downloadStripView({transcode}, 0, 0, l10n).timeLine, "");
}

TEST(SeerrDownloadBar, LabelFitsTheWidth)
{
    const auto l10n = english();
    const std::int64_t gib = 1073741824, mib = 1048576;
    SeerrDownloadSummaryView big{0.5, false, 3 * gib, gib + gib / 2};
    auto label = seerrDownloadLabel(big, 300, {}, l10n);
    EXPECT_EQ(label.leading, "Downloading · 1.5 GB / 3.0 GB");
    EXPECT_EQ(label.percent, "50%");
    EXPECT_EQ(seerrDownloadLabel(big, 120, "4K", l10n).leading, "4K · 1.5 GB / 3.0 GB");
    EXPECT_EQ(seerrDownloadLabel(big, 80, {}, l10n).leading, "");

    SeerrDownloadSummaryView small{0.5, false, 900 * mib, 450 * mib};
    EXPECT_EQ(seerrDownloadLabel(small, 300, {}, l10n).leading, "Downloading · 450.0 MB / 900.0 MB");
    SeerrDownloadSummaryView mixed{0.001, false, 900 * mib, 512 * 1024};
    EXPECT_EQ(seerrDownloadLabel(mixed, 300, {}, l10n).leading, "Downloading · 512.0 KB / 900.0 MB");

    SeerrDownloadSummaryView unknown{0.25, false, 0, 0};
    EXPECT_EQ(seerrDownloadLabel(unknown, 100, {}, l10n).leading, "Downloading");
    EXPECT_EQ(seerrDownloadLabel(unknown, 60, {}, l10n).leading, "");
    EXPECT_EQ(seerrDownloadLabel(unknown, 60, {}, l10n).percent, "25%");

    SeerrDownloadSummaryView importing{1, true, gib, gib};
    EXPECT_EQ(seerrDownloadLabel(importing, 300, "HD", l10n).importing, "HD · Importing");

    EXPECT_DOUBLE_EQ(seerrBarScale(KitLayout::tv, 1.3), 1.1);
    EXPECT_DOUBLE_EQ(seerrBarScale(KitLayout::phone, 1.3), 1.0);
    EXPECT_DOUBLE_EQ(seerrBarScale(KitLayout::desktop, 1.3), 1.3);
}

TEST(DetailSkeletonLayout, FormsInsetsAndSizes)
{
    DetailScreenContext desk{KitLayout::desktop, 1600, 900};
    EXPECT_EQ(modernSkeletonInsets(desk), (Insets{40, 78, 40, 20}));
    EXPECT_DOUBLE_EQ(spotlightSummaryCardHeight(desk), 200);
    DetailScreenContext left = desk;
    left.navbarOnLeft = true;
    left.navbarOnTop = false;
    EXPECT_EQ(modernSkeletonInsets(left).left, 120);
    EXPECT_EQ(spotlightSkeletonInsets(left).left, 120);
    DetailScreenContext low{KitLayout::desktop, 1600, 400};
    EXPECT_DOUBLE_EQ(spotlightSummaryCardHeight(low), 120);
    DetailScreenContext scaled{KitLayout::desktop, 1600, 900, 1.3};
    EXPECT_NEAR(modernSkeletonInsets(scaled).top, 68 / 1.3 + 10 / 1.3, 1e-9);

    // A phone held upright: portrait forms everywhere.
    DetailScreenContext phone{KitLayout::phone, 390, 844};
    EXPECT_FALSE(detailUsesLandscapeLayout(phone));
    EXPECT_FALSE(useDesktopDetailLayout(phone));
    EXPECT_DOUBLE_EQ(spotlightSummaryCardHeight(phone), 140);
    EXPECT_EQ(modernSkeletonInsets(phone), (Insets{20, 0, 20, 20}));
    EXPECT_NEAR(spotlightSkeletonInsets(phone).top, 844 * 0.26 + 60, 1e-9);
    EXPECT_EQ(classicDetailPosterSize(phone), QSizeF(120, 180));
    EXPECT_EQ(classicDetailPosterSize(DetailScreenContext{KitLayout::desktop, 1280, 800, 1.15}), QSizeF(165 * 1.15, 248 * 1.15));
    EXPECT_TRUE(useDesktopDetailLayout(DetailScreenContext{KitLayout::phone, 800, 400}));
    EXPECT_FALSE(useDesktopDetailLayout(DetailScreenContext{KitLayout::phone, 650, 400}));
    EXPECT_FALSE(useDesktopDetailLayout(DetailScreenContext{KitLayout::desktop, 590, 800}));

    // Nouveau: the square window is landscape; the TV layout ignores the side safe areas but
    // keeps the screen's top inset.
    DetailScreenContext square{KitLayout::desktop, 900, 900};
    EXPECT_GT(nouveauSkeletonInsets(square).left, 20);
    DetailScreenContext tall{KitLayout::desktop, 899, 900};
    EXPECT_EQ(nouveauSkeletonInsets(tall).left, 20);
    DetailScreenContext tv{KitLayout::tv, 1920, 1080, 1, false, true, 24, 30, 30};
    const Insets n = nouveauSkeletonInsets(tv);
    EXPECT_EQ(n.left, 56);
    EXPECT_EQ(n.right, 56);
    EXPECT_DOUBLE_EQ(n.top, std::min(std::clamp(212 * 1.0, 190.0, 232.0), std::max(95.0, 216.0)) + 24);
    EXPECT_DOUBLE_EQ(nouveauHeroScale(1920, 1080), 1.0);
    EXPECT_DOUBLE_EQ(nouveauHeroScale(390, 844), 0.84 + (390.0 / 430 - 0.84) * (390.0 / 430 > 0.84));
    EXPECT_DOUBLE_EQ(nouveauHeroMinHeight(390, 844), 506.4);
    EXPECT_DOUBLE_EQ(nouveauHorizontalInset(KitLayout::desktop, 3000), 96);
    EXPECT_DOUBLE_EQ(spotlightHeroWidth(400), 450);
    EXPECT_DOUBLE_EQ(spotlightHeroWidth(2000), 1100);
}

} // namespace
} // namespace orvane
