#include "preference_fixture.h"

#include "app/preference/bottom_nav_tabs.h"
#include "app/preference/button_layout_entry.h"
#include "app/preference/detail_metadata_layout.h"
#include "app/preference/detail_section_layout.h"
#include "app/preference/library_sort_preferences.h"

using namespace orvane;
using orvane::testing::runTask;
using U = UserPreferences;
using B = DetailButton;

namespace {

class LayoutsTest : public orvane::testing::PreferenceFixture {
protected:
    void TearDown() override { setProcessFormFactor({}); }
};

TEST_F(LayoutsTest, StoredOrderMovesMentionedButtonsAndCarriesTheOthers)
{
    auto prefs = makePrefs();
    const auto& layout = ButtonLayout::detailButtonLayout();
    const std::function<QString(const B&)> idOf = [](const B& b) { return detailButtonId(b); };
    EXPECT_EQ(layout.ordered(*prefs, allDetailButtons(), idOf), allDetailButtons());

    runTask(prefs->set(U::detailButtonOrderDesktop(), QStringLiteral("watched,shuffle,unknown")));
    const std::vector<B> expected = {B::seerrRequest, B::seerrRequest4k, B::watched, B::favorite, B::personalRating,
                                     B::playlist, B::tarselReport, B::download, B::deleteFiles, B::goToSeries,
                                     B::seerrWatchlist, B::seerrReportIssue, B::seerrManage, B::keepAsComplete,
                                     B::admin, B::shuffle, B::restart, B::audio, B::subtitles, B::version, B::cast,
                                     B::trailer, B::watchWithGroup};
    EXPECT_EQ(layout.ordered(*prefs, allDetailButtons(), idOf), expected);

    runTask(prefs->set(U::detailButtonOrderDesktop(), QStringLiteral(",,")));
    EXPECT_EQ(layout.ordered(*prefs, allDetailButtons(), idOf), allDetailButtons());

    // Each form factor reads its own setting.
    setProcessFormFactor({true, false});
    runTask(prefs->set(U::detailButtonOrderTv(), QStringLiteral("admin")));
    EXPECT_EQ(layout.ordered(*prefs, allDetailButtons(), idOf).front(), B::seerrRequest);
    EXPECT_EQ(layout.orderPreference().key(), QStringLiteral("detailButtonOrderTv"));

    // The section layout has no order.
    const std::function<QString(const DetailSection&)> sectionId = [](const DetailSection& s) { return detailSectionId(s); };
    EXPECT_EQ(ButtonLayout::detailSectionLayout().ordered(*prefs, allDetailSections(), sectionId), allDetailSections());
}

TEST_F(LayoutsTest, HiddenTextsSplitWithoutTrimmingAndPerFormFactor)
{
    auto prefs = makePrefs();
    runTask(prefs->set(U::hiddenDetailButtonsDesktop(), QStringLiteral("cast,,trailer")));
    EXPECT_EQ(ButtonLayout::detailButtonLayout().hidden(*prefs),
              (QSet<QString>{QStringLiteral("cast"), QStringLiteral("trailer")}));
    runTask(prefs->set(U::hiddenDetailButtonsDesktop(), QStringLiteral("cast, trailer")));
    EXPECT_FALSE(ButtonLayout::detailButtonLayout().hidden(*prefs).contains(QStringLiteral("trailer")));

    runTask(prefs->set(U::hiddenDetailSectionsTv(), QStringLiteral("logo,cast")));
    EXPECT_TRUE(DetailSectionVisibility::of(*prefs).shows(DetailSection::cast));
    setProcessFormFactor({true, false});
    const auto tv = DetailSectionVisibility::of(*prefs);
    EXPECT_FALSE(tv.shows(DetailSection::cast));
    runTask(prefs->set(U::hiddenDetailSectionsTv(), QStringLiteral("cast,logo")));
    EXPECT_EQ(DetailSectionVisibility::of(*prefs), tv);
    EXPECT_EQ(qHash(DetailSectionVisibility::of(*prefs)), qHash(tv));
}

TEST_F(LayoutsTest, OfferedRules)
{
    LayoutOfferContext context;
    EXPECT_TRUE(detailButtonIsOffered(B::cast, context));
    EXPECT_FALSE(detailButtonIsOffered(B::seerrRequest, context)); // no companion service
    EXPECT_FALSE(detailButtonIsOffered(B::keepAsComplete, context));
    context.seerrAvailable = [] { return true; };
    EXPECT_TRUE(detailButtonIsOffered(B::seerrManage, context));
    context.syncPlayAvailable = [] () -> bool { throw std::runtime_error("no manager"); };
    EXPECT_FALSE(detailButtonIsOffered(B::watchWithGroup, context));
    context.kidsModeEnabled = [] { return true; };
    for (B b : allDetailButtons())
        EXPECT_EQ(detailButtonIsOffered(b, context), b == B::restart || b == B::shuffle || b == B::favorite);
    EXPECT_FALSE(detailButtonHideable(B::restart));
    EXPECT_EQ(detailButtonLabel(B::personalRating).key, QStringLiteral("rate"));

    setProcessFormFactor({true, false});
    context.kidsModeEnabled = nullptr;
    EXPECT_FALSE(detailButtonIsOffered(B::download, context));
    EXPECT_FALSE(osdButtonIsOffered(OsdButton::cast));
    EXPECT_FALSE(osdButtonIsOffered(OsdButton::volume));
    EXPECT_FALSE(detailSectionIsOffered(DetailSection::personLinks, context));
    setProcessFormFactor({});
    EXPECT_TRUE(osdButtonIsOffered(OsdButton::floatOnTop));
    EXPECT_FALSE(osdButtonIsOffered(OsdButton::castControls));
    EXPECT_FALSE(detailSectionIsOffered(DetailSection::reviews, context));
    EXPECT_TRUE(detailSectionIsOffered(DetailSection::seerrStats, context));
    EXPECT_FALSE(detailMetadataItemIsOffered(DetailMetadataItem::seerrAvailability, LayoutOfferContext{}));

    EXPECT_TRUE(detailSectionIsAvailableIn(DetailSection::tagline, DetailScreenStyle::minimalist));
    EXPECT_TRUE(detailSectionIsAvailableIn(DetailSection::playlistOrder, DetailScreenStyle::minimalist));
    EXPECT_FALSE(detailSectionIsAvailableIn(DetailSection::poster, DetailScreenStyle::minimalist));
    EXPECT_FALSE(detailSectionIsAvailableIn(DetailSection::guestAppearances, DetailScreenStyle::minimalist));
    EXPECT_FALSE(detailSectionIsAvailableIn(DetailSection::mediaInfo, DetailScreenStyle::classic));
    EXPECT_EQ(detailSectionSubtitle(DetailSection::seerrPersonCrew)->key, QStringLiteral("detailSectionPersonPagesSubtitle"));
    EXPECT_EQ(detailSectionLabel(DetailSection::moreLikeThis).key, QStringLiteral("detailSectionMoreLikeThis"));
}

TEST(ButtonLayoutEntries, RowsCarryLabelSubtitleIconAndLock)
{
    const auto buttons = detailButtonEntries(allDetailButtons());
    ASSERT_EQ(buttons.size(), allDetailButtons().size());
    std::vector<std::string> locked;
    for (const auto& e : buttons) {
        EXPECT_FALSE(e.icon.isEmpty()) << e.id.toStdString();
        if (!e.hideable)
            locked.push_back(e.id.toStdString());
        EXPECT_EQ(e.subtitle.has_value(), e.id == "watchWithGroup") << e.id.toStdString();
    }
    EXPECT_EQ(locked, std::vector<std::string>{"restart"});
    EXPECT_EQ(buttons[0].icon, buttons[1].icon) << "both requests show the add icon";
    EXPECT_EQ(buttons[2].label, "Shuffle");

    // The label texts come from the given catalogue.
    const auto sections = detailSectionEntries({DetailSection::logo, DetailSection::poster},
                                               [](const LayoutLabel& l) { return "<" + l.key + ">"; });
    EXPECT_EQ(sections[0].label, "<detailSectionLogo>");
    EXPECT_EQ(sections[0].subtitle, "<detailSectionLogoSubtitle>");
    EXPECT_FALSE(sections[1].subtitle);

    // Every catalogue: hideable rows, an icon each, identifiers as the layouts store them.
    const auto osd = osdButtonEntries(allOsdButtons());
    const auto meta = detailMetadataEntries(allDetailMetadataItems());
    const auto all = detailSectionEntries(allDetailSections());
    for (const auto* list : {&osd, &meta, &all})
        for (const auto& e : *list) {
            EXPECT_TRUE(e.hideable) << e.id.toStdString();
            EXPECT_FALSE(e.icon.isEmpty()) << e.id.toStdString();
        }
    EXPECT_EQ(meta[3].id, "status");
    EXPECT_EQ(meta[3].subtitle, "Shows whether the series is continuing, ended, or returning");
    EXPECT_EQ(osd.back().id, "floatOnTop");
}

TEST(LibrarySort, OptionsPerKindOfLibrary)
{
    using S = LibrarySortBy;
    EXPECT_EQ(librarySortOptionsFor({.isFolderView = true, .serverSupportsMyRating = true}).back(), S::foldersFirst);
    EXPECT_EQ(librarySortOptionsFor({.isMusic = true, .serverSupportsMyRating = true}),
              (std::vector<S>{S::myRating, S::name, S::dateAdded, S::premiereDate, S::datePlayed, S::albumArtist,
                              S::album, S::genre, S::runtime, S::random}));
    EXPECT_EQ(librarySortOptionsFor({.isMovieOrSeries = true}),
              (std::vector<S>{S::name, S::dateAdded, S::premiereDate, S::datePlayed, S::playCount, S::criticRating,
                              S::communityRating, S::runtime, S::random}));
    EXPECT_EQ(librarySortOptionsFor({.isMovieOrSeries = true, .isSeries = true})[2], S::dateEpisodeAdded);
    EXPECT_EQ(librarySortByItemsApiValues().size(), 17u);
    EXPECT_EQ(librarySortByItemsApiValue(S::albumArtist), QStringLiteral("AlbumArtist,Album,SortName"));
    EXPECT_EQ(LibraryPreferences::librarySortBy(QStringLiteral("abc")).key(), QStringLiteral("library_sort_by_abc"));
    EXPECT_EQ(LibraryPreferences::libraryFavoriteFilter(QStringLiteral("abc")).key(), QStringLiteral("library_fav_filter_abc"));
}

TEST_F(LayoutsTest, PerLibrarySettingsAreDeviceWide)
{
    auto prefs = makePrefs();
    signIn(QStringLiteral("s"), QStringLiteral("a"));
    runTask(prefs->set(LibraryPreferences::librarySortBy(QStringLiteral("lib1")), LibrarySortBy::random));
    signIn(QStringLiteral("s"), QStringLiteral("b"));
    EXPECT_EQ(prefs->get(LibraryPreferences::librarySortBy(QStringLiteral("lib1"))), LibrarySortBy::random);
    EXPECT_EQ(prefs->get(LibraryPreferences::librarySortBy(QStringLiteral("lib2"))), LibrarySortBy::name);
}

TEST(BottomNavTabs, ParseAndSerialize)
{
    EXPECT_EQ(parsePinnedBottomNavTabs(QStringLiteral("search, ,LIVETV,search,genres,discover")),
              (std::vector<BottomNavTab>{BottomNavTab::search, BottomNavTab::liveTv, BottomNavTab::genres}));
    EXPECT_TRUE(isAutomaticBottomNavTabs(QString()));
    EXPECT_TRUE(isAutomaticBottomNavTabs(QStringLiteral(",,")));
    EXPECT_TRUE(isAutomaticBottomNavTabs(QStringLiteral("home,settings")));
    EXPECT_EQ(serializePinnedBottomNavTabs({BottomNavTab::liveTv, BottomNavTab::search, BottomNavTab::genres,
                                            BottomNavTab::discover}),
              QStringLiteral("liveTv,search,genres"));
}

} // namespace
