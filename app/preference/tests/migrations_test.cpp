#include "preference_fixture.h"

#include "app/preference/seerr_row_config.h"

using namespace orvane;
using orvane::testing::runTask;
using U = UserPreferences;

namespace {

class MigrationsTest : public orvane::testing::PreferenceFixture {
protected:
    std::map<QString, PreferenceValue> snapshot() const
    {
        std::map<QString, PreferenceValue> out;
        for (const QString& k : store->keys())
            out.emplace(k, *store->getValue(k));
        return out;
    }
    // Builds the settings object twice: the second start must change nothing.
    void startTwice()
    {
        makePrefs();
        const auto first = snapshot();
        runTask(store->flushPendingWrites());
        reopenStore(); // and from the durable copy
        EXPECT_EQ(snapshot(), first);
        makePrefs();
        EXPECT_EQ(snapshot(), first);
    }
};

TEST_F(MigrationsTest, SignedOutChangesNoProfileSettings)
{
    store->setString(QStringLiteral("pref_subtitle_mode"), QStringLiteral("always"));
    store->setBool(QStringLiteral("pref_enable_tv_queuing"), false);
    store->setBool(QStringLiteral("jellyseerrBlockNsfw"), true);
    const auto before = snapshot();
    startTwice();
    EXPECT_EQ(snapshot(), before);
}

TEST_F(MigrationsTest, DeviceValuesMoveIntoTheActiveProfileWithTheirTypes)
{
    signIn(QStringLiteral("s"), QStringLiteral("u"));
    store->setString(QStringLiteral("pref_subtitle_mode"), QStringLiteral("always"));
    store->setDouble(QStringLiteral("subtitles_text_size"), 24.5);
    store->setBool(QStringLiteral("pref_kids_mode"), true);
    store->setInt(QStringLiteral("subtitles_text_color"), 0xFF00FF00LL);
    store->setString(QStringLiteral("pref_show_clock"), QStringLiteral("x")); // a key no declaration uses
    // The profile's own value wins; the device value is dropped.
    store->setString(QStringLiteral("pref_audio_language"), QStringLiteral("deu"));
    store->setString(QStringLiteral("pref_audio_language_s_u"), QStringLiteral("jpn"));
    store->setDouble(QStringLiteral("player_volume"), 30.0); // device-wide: stays
    startTwice();
    EXPECT_EQ(raw(QStringLiteral("pref_subtitle_mode_s_u")), PreferenceValue{QStringLiteral("always")});
    EXPECT_EQ(raw(QStringLiteral("subtitles_text_size_s_u")), PreferenceValue{24.5});
    EXPECT_EQ(raw(QStringLiteral("pref_kids_mode_s_u")), PreferenceValue{true});
    EXPECT_EQ(raw(QStringLiteral("subtitles_text_color_s_u")), PreferenceValue{std::int64_t{0xFF00FF00LL}});
    EXPECT_EQ(raw(QStringLiteral("pref_show_clock_s_u")), PreferenceValue{QStringLiteral("x")});
    EXPECT_EQ(raw(QStringLiteral("pref_audio_language_s_u")), PreferenceValue{QStringLiteral("jpn")});
    for (const char* gone : {"pref_subtitle_mode", "subtitles_text_size", "pref_kids_mode", "pref_audio_language"})
        EXPECT_FALSE(store->containsKey(QString::fromLatin1(gone))) << gone;
    EXPECT_EQ(raw(QStringLiteral("player_volume")), PreferenceValue{30.0});
}

TEST_F(MigrationsTest, MediaBarContentTypeIsRepairedForEveryProfile)
{
    store->setString(QStringLiteral("mediaBarContentType"), QStringLiteral("  Movies "));
    store->setString(QStringLiteral("mediaBarContentType_a_b"), QStringLiteral("cartoons"));
    store->setString(QStringLiteral("mediaBarContentType_c_d"), QStringLiteral("both"));
    store->setString(QStringLiteral("mediaBarContentTypeX"), QStringLiteral("cartoons")); // not a copy
    store->setInt(QStringLiteral("mediaBarContentType_e_f"), 3);                         // wrong type: left
    startTwice();
    EXPECT_EQ(text(QStringLiteral("mediaBarContentType")), QStringLiteral("movies"));
    EXPECT_EQ(text(QStringLiteral("mediaBarContentType_a_b")), QStringLiteral("both"));
    EXPECT_EQ(text(QStringLiteral("mediaBarContentType_c_d")), QStringLiteral("both"));
    EXPECT_EQ(text(QStringLiteral("mediaBarContentTypeX")), QStringLiteral("cartoons"));
    EXPECT_EQ(raw(QStringLiteral("mediaBarContentType_e_f")), PreferenceValue{std::int64_t{3}});
}

TEST_F(MigrationsTest, ProfileSeedsAudioLanguageSeerrSwitchAndQueuing)
{
    signIn(QStringLiteral("s"), QStringLiteral("u"));
    store->setString(QStringLiteral("pref_audio_language"), QStringLiteral("  "));
    store->setString(QStringLiteral("jellyseerrBlockNsfw"), QStringLiteral("TRUE"));
    store->setBool(QStringLiteral("pref_enable_tv_queuing"), false);
    startTwice();
    // The blank device value moved into the profile (adoption) and is not replaced.
    EXPECT_EQ(text(QStringLiteral("pref_audio_language_s_u")), QStringLiteral("  "));
    EXPECT_EQ(raw(QStringLiteral("seerrBlockNsfw_s_u")), PreferenceValue{true});
    EXPECT_TRUE(store->containsKey(QStringLiteral("jellyseerrBlockNsfw"))); // the legacy key stays
    // Queuing moved into the profile as false by the adoption, which stays the profile's own.
    EXPECT_EQ(raw(QStringLiteral("pref_enable_tv_queuing_s_u")), PreferenceValue{false});

    signIn(QStringLiteral("s"), QStringLiteral("v"));
    startTwice();
    EXPECT_EQ(text(QStringLiteral("pref_audio_language_s_v")), QStringLiteral("auto"));
    EXPECT_FALSE(store->containsKey(QStringLiteral("pref_enable_tv_queuing_s_v"))); // default true already
}

TEST_F(MigrationsTest, SeerrRowsVisibilitySwitchIsFoldedIntoTheRowLists)
{
    store->setBool(QStringLiteral("pref_display_seerr_rows"), false);
    const QString list = SeerrRowConfig::toJsonString({{SeerrRowType::trending, true, 3}});
    store->setString(QStringLiteral("seerr_rows_config_a"), list);
    store->setString(QStringLiteral("seerr_rows_config_b"), QStringLiteral("not json"));
    startTwice();
    EXPECT_FALSE(store->containsKey(QStringLiteral("pref_display_seerr_rows")));
    const auto a = SeerrRowConfig::fromJsonString(text(QStringLiteral("seerr_rows_config_a")));
    ASSERT_EQ(a.size(), 13u);
    EXPECT_EQ(a[0].type, SeerrRowType::trending);
    EXPECT_EQ(a[0].order, 3);
    for (const auto& r : a)
        EXPECT_FALSE(r.enabled);
    for (const auto& r : SeerrRowConfig::fromJsonString(text(QStringLiteral("seerr_rows_config_b"))))
        EXPECT_FALSE(r.enabled);

    // Switched on: only the legacy key goes.
    store->setBool(QStringLiteral("pref_display_seerr_rows"), true);
    store->setString(QStringLiteral("seerr_rows_config_c"), list);
    startTwice();
    EXPECT_FALSE(store->containsKey(QStringLiteral("pref_display_seerr_rows")));
    EXPECT_EQ(text(QStringLiteral("seerr_rows_config_c")), list);
}

TEST_F(MigrationsTest, ClockFormatIsSeededOnlyWhenNothingIsStored)
{
    wants24h = true;
    startTwice();
    EXPECT_EQ(raw(QStringLiteral("pref_use_24_hour_clock")), PreferenceValue{true});

    signIn(QStringLiteral("s"), QStringLiteral("u"));
    store->setBool(QStringLiteral("pref_use_24_hour_clock_s_u"), false);
    startTwice();
    EXPECT_EQ(raw(QStringLiteral("pref_use_24_hour_clock_s_u")), PreferenceValue{false});
}

TEST_F(MigrationsTest, OldScreensaverSettingsBecomeComponentBackdropAndMovement)
{
    struct Case {
        const char* mode;
        const char* clock;
        const char* backdrop;
        const char* component;
        const char* movement;
    };
    const Case cases[] = {
        {"logo", "off", "black", "orvaneLogo", "fast"}, // the clock mode then changes nothing
        {"library", nullptr, "library", nullptr, nullptr},
        {nullptr, "bouncing", nullptr, "clock", "fast"},
        {nullptr, "staticCorner", nullptr, "clock", "staticCorner"},
        {nullptr, "off", nullptr, "none", "fast"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        const QString server = QStringLiteral("s%1").arg(n++);
        signIn(server, QStringLiteral("u"));
        const QString sfx = QStringLiteral("_") + server + QStringLiteral("_u");
        if (c.mode)
            store->setString(QStringLiteral("pref_screensaver_mode") + sfx, QString::fromLatin1(c.mode));
        if (c.clock)
            store->setString(QStringLiteral("pref_screensaver_clock_mode") + sfx, QString::fromLatin1(c.clock));
        startTwice();
        auto expect = [&](const char* key, const char* value) {
            if (value)
                EXPECT_EQ(text(QString::fromLatin1(key) + sfx), QString::fromLatin1(value)) << key;
            else
                EXPECT_FALSE(store->containsKey(QString::fromLatin1(key) + sfx)) << key;
        };
        expect("pref_screensaver_backdrop", c.backdrop);
        expect("pref_screensaver_component", c.component);
        expect("pref_screensaver_movement", c.movement);
    }
}

TEST_F(MigrationsTest, LegacySystemKeyboardSwitchBecomesTheNativeStyle)
{
    store->setBool(QStringLiteral("pref_prefer_system_ime_keyboard"), true);
    startTwice();
    EXPECT_EQ(text(QStringLiteral("pref_keyboard_style")), QStringLiteral("native"));
    EXPECT_TRUE(store->containsKey(QStringLiteral("pref_prefer_system_ime_keyboard")));

    signIn(QStringLiteral("s"), QStringLiteral("u"));
    store->setString(QStringLiteral("pref_prefer_system_ime_keyboard_s_u"), QStringLiteral("yes")); // unreadable
    startTwice();
    // The device-wide values moved into the profile; the unreadable profile value wins and reads false.
    EXPECT_FALSE(store->containsKey(QStringLiteral("pref_keyboard_style")));
    EXPECT_EQ(text(QStringLiteral("pref_keyboard_style_s_u")), QStringLiteral("native"));

    signIn(QStringLiteral("s"), QStringLiteral("w"));
    store->setString(QStringLiteral("pref_prefer_system_ime_keyboard_s_w"), QStringLiteral("yes"));
    startTwice();
    EXPECT_FALSE(store->containsKey(QStringLiteral("pref_keyboard_style_s_w")));
}

TEST_F(MigrationsTest, SignInSeedsLanguagesAndSubtitleModeFromTheServer)
{
    auto prefs = makePrefs();
    signIn(QStringLiteral("s"), QStringLiteral("u"));
    prefs->initLanguagePrefs({QString(), QStringLiteral("FRA"), QStringLiteral("smart")});
    EXPECT_EQ(text(QStringLiteral("pref_audio_language_s_u")), QStringLiteral("eng"));
    EXPECT_EQ(text(QStringLiteral("pref_subtitle_language_s_u")), QStringLiteral("fra"));
    EXPECT_EQ(text(QStringLiteral("pref_subtitle_mode_s_u")), QStringLiteral("foreign"));
    // Nothing the profile stored is replaced.
    prefs->initLanguagePrefs({QStringLiteral("jpn"), QString(), QStringLiteral("none")});
    EXPECT_EQ(text(QStringLiteral("pref_audio_language_s_u")), QStringLiteral("eng"));
    EXPECT_EQ(text(QStringLiteral("pref_subtitle_mode_s_u")), QStringLiteral("foreign"));

    const std::pair<const char*, const char*> modes[] = {
        {"onlyforced", "forced"}, {"always", "always"}, {"none", "none"}, {"default", "flagged"}, {nullptr, "flagged"}};
    int n = 0;
    for (const auto& [server, seeded] : modes) {
        const QString user = QStringLiteral("m%1").arg(n++);
        signIn(QStringLiteral("s"), user);
        prefs->initLanguagePrefs({std::nullopt, std::nullopt,
                                  server ? std::optional<QString>(QString::fromLatin1(server)) : std::nullopt});
        EXPECT_EQ(text(QStringLiteral("pref_subtitle_mode_s_") + user), QString::fromLatin1(seeded));
    }
    // Signed out: nothing is seeded.
    store->remove(QStringLiteral("pref_last_user_id"));
    const auto before = snapshot();
    prefs->initLanguagePrefs({QStringLiteral("deu"), QStringLiteral("deu"), QStringLiteral("always")});
    EXPECT_EQ(snapshot(), before);
}

} // namespace
