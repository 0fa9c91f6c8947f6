#include "app/l10n/app_localizations.h"
#include "app/l10n/message_table.h"
#include "app/l10n/plural_category.h"

#include <orvane/testing/qt_message_capture.h>

#include <gtest/gtest.h>

namespace orvane {
namespace {

AppLocalizations catalogue(const char* locale) {
    return lookupAppLocalizations(AppLocale::fromName(QString::fromLatin1(locale)));
}

TEST(CatalogueTest, EnglishHoldsEveryKey) {
    const MessageTable* en = bundledMessageTable(QStringLiteral("en"));
    ASSERT_NE(en, nullptr);
    int messages = 0, plurals = 0;
    for (const MessageEntry& entry : en->entries()) {
        if (entry.isMessage) ++messages;
        if (entry.hasPlural()) ++plurals;
        if (!entry.isMessage) {
            EXPECT_FALSE(entry.text.isEmpty());
        }
    }
    EXPECT_EQ(en->entries().size(), 4100);
    for (const QString& key : en->derivedKeys()) EXPECT_NE(en->find(key), nullptr) << key.toStdString();
    EXPECT_EQ(messages, 458);
    // 50 plural messages, plus trackCount, audiobookSleepMinutes and spotlightItemsCount, whose
    // English wording is ours and says "1 track" rather than "1 tracks".
    EXPECT_EQ(plurals, 53);
}

TEST(CatalogueTest, BritishEnglishOverridesItsKeysAndInheritsTheRest) {
    const MessageTable* gb = bundledMessageTable(QStringLiteral("en_GB"));
    ASSERT_NE(gb, nullptr);
    EXPECT_EQ(gb->entries().size(), 101);
    const MessageTable* en = bundledMessageTable(QStringLiteral("en"));
    for (auto it = gb->entries().begin(); it != gb->entries().end(); ++it)
        EXPECT_NE(en->find(it.key()), nullptr) << "British text for an unknown key " << it.key().toStdString();

    const AppLocalizations british = catalogue("en_GB"), american = catalogue("en");
    EXPECT_EQ(british.tr(u"favorites"), "Favourites");
    EXPECT_EQ(american.tr(u"favorites"), "Favorites");
    EXPECT_EQ(british.tr(u"calculating"), QStringLiteral("Calculating\u2026"));
    EXPECT_EQ(american.tr(u"calculating"), "Calculating...");
    EXPECT_EQ(british.tr(u"cast"), american.tr(u"cast"));
    EXPECT_EQ(british.tr(u"mediaSources"), american.tr(u"mediaSources"));
    EXPECT_EQ(british.message(u"adminRemoveDeviceConfirm", {"TV"}),
              "Remove device 'TV'? The user will need to sign in again on this device.");
    EXPECT_EQ(american.message(u"adminRemoveDeviceConfirm", {"TV"}),
              "Remove device \"TV\"? The user will need to sign in again on this device.");
    EXPECT_EQ(british.plural(u"episodeCount", 2), american.plural(u"episodeCount", 2));
    EXPECT_EQ(british.message(u"seasonNumber", {3}), "Season 3");
}

TEST(CatalogueTest, OtherLocalesFallBackToEnglishPerKey) {
    for (const char* locale : {"de", "es_MX", "pt_BR", "zh_Hant", "yue_HK", "he"}) {
        const AppLocalizations c = catalogue(locale);
        EXPECT_EQ(c.tr(u"favorites"), "Favorites") << locale;
        EXPECT_EQ(c.message(u"chapterNumber", {7}), "Chapter 7") << locale;
    }
}

TEST(CatalogueTest, MessagesFillTheirPlaceholders) {
    const AppLocalizations en = catalogue("en");
    EXPECT_EQ(en.message(u"audiobookChapterIndicator", {3, 12}), "Chapter 3 of 12");
    EXPECT_EQ(en.message(u"adminApiKeyTokenCreated", {"abc", "today"}), "Token: abc\nCreated: today");
    EXPECT_EQ(en.message(u"adminDeleteLibraryConfirm", {"Films"}),
              "Remove the library \"Films\"? Files on disk are not deleted.");
    EXPECT_EQ(en.message(u"deleteLocalFilesMessage", {"Up"}),
              "Delete local files for Up?\n\nThis will free up storage space. You can re-download later.");
    EXPECT_EQ(en.message(u"upcomingEpisodeNext", {"Pilot", 1, 2}), "Next: Pilot (S1:E2)");
    EXPECT_EQ(en.message(u"liveReconnecting", {1, 3}), QStringLiteral("Reconnecting\u2026 (1 of 3)"));
    // Any value shows by its text form; an unused argument is ignored.
    EXPECT_EQ(en.message(u"adminFailed", {2.5}), "Failed: 2.5");
    EXPECT_EQ(en.message(u"adminFailedScheduledTasks", {4, "x"}), "Failed scheduled tasks: 4");
    EXPECT_EQ(en.tr(u"settingsAudioFallbackCodecAc3"), "AC3\n(Dolby Digital)");
    EXPECT_EQ(en.tr(u"downloadNotificationTransfer"), "{displayName} · {progress} · {timeRemaining}");
}

TEST(CatalogueTest, PluralsPickZeroOneAndOther) {
    const AppLocalizations en = catalogue("en");
    const struct { const char* key; qint64 n; const char* text; } cases[] = {
        {"bookSeriesItemCount", 0, "0 books"},
        {"bookSeriesItemCount", 1, "1 book"},
        {"bookSeriesItemCount", 5, "5 books"},
        {"friendsUnreadCount", 0, "No unread messages"},
        {"friendsUnreadCount", 1, "1 unread message"},
        {"friendsUnreadCount", 21, "21 unread messages"},
        {"autoDownloadKeepUnwatchedSubtitle", 0, "Downloads every new episode"},
        {"smartDownloadsKeepReadySubtitle", 1, "Keeps the next episode downloaded"},
        {"smartDownloadsKeepReadySubtitle", 3, "Keeps the next 3 episodes downloaded"},
        {"syncPlayParticipantCount", 1, "1 participant"},
        {"syncPlayParticipantCount", 4, "4 participants"},
        {"trackCount", 1, "1 track"},
    };
    for (const auto& c : cases) EXPECT_EQ(en.plural(QString::fromLatin1(c.key), c.n), c.text) << c.key << " " << c.n;
}

TEST(CatalogueTest, EnglishFallbackTextsKeepEnglishPluralForms) {
    // Under Russian rules 21 is "one"; the English forms stand in and must still say "21 books".
    EXPECT_EQ(pluralCategory(QStringLiteral("ru"), 21), "one");
    EXPECT_EQ(pluralCategory(QStringLiteral("ru"), 3), "few");
    EXPECT_EQ(pluralCategory(QStringLiteral("en"), 0), "other");
    const AppLocalizations ru = catalogue("ru");
    EXPECT_EQ(ru.plural(u"bookSeriesItemCount", 21), "21 books");
    EXPECT_EQ(ru.plural(u"bookSeriesItemCount", 1), "1 book");
}

TEST(CatalogueTest, PluralInsideALongerText) {
    const AppLocalizations en = catalogue("en");
    EXPECT_EQ(en.message(u"autoDownloadLastCheck", {"today", 0}), "Last check today: nothing new");
    EXPECT_EQ(en.message(u"autoDownloadLastCheck", {"today", 1}), "Last check today: 1 episode queued");
    EXPECT_EQ(en.plural(u"autoDownloadLastCheck", 7, {"today"}), "Last check today: 7 episodes queued");
    EXPECT_EQ(en.message(u"autoDownloadStorageFullBody", {1, "Show", "2 GB"}),
              "Show needs 2 GB. Free up space or raise the download limit.");
    EXPECT_EQ(en.message(u"autoDownloadStorageFullBody", {3, "Show", "2 GB"}),
              "3 episodes are waiting for space. Free up space or raise the download limit.");
}

TEST(CatalogueTest, FunctionAccessorsOutliveTheirCatalogue) {
    std::function<QString(qint64)> episodes, season, keepReady;
    {
        const AppLocalizations en = catalogue("en_GB");
        episodes = en.episodeCount();
        season = en.seasonNumber();
        keepReady = en.smartDownloadsKeepReadySubtitle();
    }
    EXPECT_EQ(episodes(1), "1 episode");
    EXPECT_EQ(episodes(0), "0 episodes");
    EXPECT_EQ(season(2), "Season 2");
    EXPECT_EQ(keepReady(2), "Keeps the next 2 episodes downloaded");
}

TEST(CatalogueTest, UnknownKeyGivesTheKey) {
    testing::QtMessageCapture messages;
    messages.expect(QStringLiteral("no text for the key"));
    const AppLocalizations en = catalogue("en");
    EXPECT_FALSE(en.contains(u"noSuchKey"));
    EXPECT_EQ(en.tr(u"noSuchKey"), "noSuchKey");
    EXPECT_EQ(messages.count(QtWarningMsg), 1u);
}

TEST(CatalogueTest, MalformedDataIsRefused) {
    EXPECT_THROW(MessageTable::fromJson("[]"), std::runtime_error);
    EXPECT_THROW(MessageTable::fromJson(R"({"k": 3})"), std::runtime_error);
    EXPECT_THROW(MessageTable::fromJson(R"({"k": {"a":"i","t":[{"plural":1,"one":["x"]}]}})"), std::runtime_error);
    EXPECT_THROW(MessageTable::fromJson(R"({"k": {"a":"i","t":[0]}})"), std::runtime_error);
}

} // namespace
} // namespace orvane
