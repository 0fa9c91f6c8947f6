// The shared records (reports, users, policies, schedules, filters) and the client factory.
#include <gtest/gtest.h>

#include "server_core/client/media_server_client_factory.h"
#include "server_core/models/playback_reports.h"
#include "server_core/models/server_image_type.h"
#include "server_core/models/server_user.h"
#include "server_core/api/image_api.h"
#include "server_core/network/configure_server_client.h"
#include "server_core/network/http_types.h"

using namespace orvane;

namespace {

QDateTime local(int y, int m, int d, int h, int min, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::LocalTime);
}

// 2024-03-04 is a Monday.
const std::vector<AccessSchedule> kWeekdayOffice{{QStringLiteral("Weekday"), 8, 17}};

} // namespace

TEST(AccessScheduleEvaluator, WeekdayOfficeHours)
{
    EXPECT_TRUE(AccessScheduleEvaluator::isAllowed({}, local(2024, 3, 4, 3, 0)));
    EXPECT_FALSE(AccessScheduleEvaluator::nextBoundary({}, local(2024, 3, 4, 3, 0)));
    EXPECT_TRUE(AccessScheduleEvaluator::isAllowed(kWeekdayOffice, local(2024, 3, 4, 17, 0, 0)));
    EXPECT_FALSE(AccessScheduleEvaluator::isAllowed(kWeekdayOffice, local(2024, 3, 4, 17, 0, 1)));
    EXPECT_EQ(AccessScheduleEvaluator::nextBoundary(kWeekdayOffice, local(2024, 3, 4, 12, 0)), local(2024, 3, 4, 17, 0, 1));
    EXPECT_FALSE(AccessScheduleEvaluator::isAllowed(kWeekdayOffice, local(2024, 3, 9, 12, 0)));
    EXPECT_EQ(AccessScheduleEvaluator::nextAccessStart(kWeekdayOffice, local(2024, 3, 9, 12, 0)), local(2024, 3, 11, 8, 0));
    const std::vector<AccessSchedule> tuesday{{QStringLiteral("Tuesday"), 8, 17}};
    EXPECT_EQ(AccessScheduleEvaluator::nextAccessStart(tuesday, local(2024, 3, 5, 20, 0)), local(2024, 3, 12, 8, 0));
    const std::vector<AccessSchedule> invalid{{QStringLiteral("monday"), 0, 24}, {QStringLiteral("Holiday"), 0, 24}};
    EXPECT_FALSE(AccessScheduleEvaluator::isAllowed(invalid, local(2024, 3, 4, 12, 0)));
    EXPECT_FALSE(AccessScheduleEvaluator::nextAccessStart(invalid, local(2024, 3, 4, 12, 0)));
}

TEST(AccessScheduleEvaluator, HoursRoundToMinutesAndTwentyFourIsMidnight)
{
    const AccessSchedule s{QStringLiteral("Everyday"), 7.508, 24};
    EXPECT_EQ(s.at(QDate(2024, 3, 4), 7.25), local(2024, 3, 4, 7, 15));
    EXPECT_EQ(s.at(QDate(2024, 3, 4), 7.508), local(2024, 3, 4, 7, 30));
    EXPECT_TRUE(AccessScheduleEvaluator::isAllowed({s}, local(2024, 3, 4, 23, 59, 59)));
    EXPECT_EQ(AccessScheduleEvaluator::nextBoundary({s}, local(2024, 3, 4, 23, 0)), local(2024, 3, 5, 0, 0, 1));
}

TEST(UserPolicy, DefaultsRawRoundTripAndSchedules)
{
    const UserPolicy empty = UserPolicy::fromJson(Json::object());
    EXPECT_TRUE(empty.enableRemoteAccess);
    EXPECT_FALSE(empty.isAdministrator);
    const Json typed = empty.toJson();
    EXPECT_FALSE(typed.contains("MaxParentalRating"));
    EXPECT_EQ(typed.begin().key(), "IsAdministrator");
    const Json server = Json::parse(R"({"IsAdministrator":true,"Unmodelled":{"x":1},
        "AccessSchedules":[{"DayOfWeek":"Sunday","StartHour":9,"EndHour":21},"x"]})");
    const UserPolicy policy = UserPolicy::fromJson(server);
    EXPECT_EQ(policy.toJson(), server);
    ASSERT_EQ(policy.accessSchedules().size(), 1u);
    EXPECT_EQ(policy.accessSchedules()[0].endHour, 21);
    EXPECT_THROW(UserPolicy::fromJson(Json::parse(R"({"MaxParentalRating":1.5})")), ResponseTypeError);
}

TEST(UserConfiguration, CamelCaseSubtitleModeAndToJson)
{
    const auto c = UserConfiguration::fromJson(Json::parse(R"({"subtitleMode":2,"AudioLanguagePreference":"  ",
        "orderedViews":["a"],"Extra":1})"));
    EXPECT_EQ(c.subtitleMode, QStringLiteral("onlyforced"));
    EXPECT_FALSE(c.audioLanguagePreference);
    EXPECT_TRUE(c.hidePlayedInLatest);
    const Json j = c.toJson();
    EXPECT_EQ(j["SubtitleMode"], "onlyforced");
    EXPECT_FALSE(j.contains("subtitleMode"));
    EXPECT_FALSE(j.contains("orderedViews"));
    EXPECT_EQ(j["OrderedViews"], Json::array({"a"}));
    EXPECT_EQ(j["Extra"], 1);
    EXPECT_EQ(c.copyWith(QStringList{"b"}, std::nullopt, std::nullopt).orderedViews, QStringList{"b"});
}

TEST(ServerImageType, NamesRoundTripAndUnknownWordsGivePrimary)
{
    EXPECT_EQ(serverImageTypeFromString(QStringLiteral("Thumb")), ServerImageType::thumb);
    EXPECT_EQ(serverImageTypeFromString(QStringLiteral("thumb")), ServerImageType::primary);
    EXPECT_EQ(serverImageTypeFromString(QStringLiteral("BoxRear")), ServerImageType::boxRear);
    EXPECT_EQ(serverImageTypeName(ServerImageType::boxRear), QStringLiteral("BoxRear"));
}

TEST(PlaybackReports, KeysInOrderAndOptionalKeysLeftOut)
{
    PlaybackStopReport stop;
    stop.itemId = QStringLiteral("i");
    stop.positionTicks = 7;
    stop.runTimeTicks = 9;
    EXPECT_EQ(stop.toJson().dump(), R"({"ItemId":"i","PositionTicks":7,"RunTimeTicks":9})");
    PlaybackProgressReport p;
    p.itemId = QStringLiteral("i");
    p.audioStreamIndex = 0;
    p.volumeLevel = 80;
    EXPECT_EQ(p.toJson().dump(),
              R"({"ItemId":"i","AudioStreamIndex":0,"PlayMethod":"DirectPlay","CanSeek":true,"PositionTicks":0,"IsPaused":false,"IsMuted":false,"VolumeLevel":80})");
}

// --- factory ---

namespace {

class StubClient : public MediaServerClient {
public:
    StubClient(QString base, ServerType type) : base_(std::move(base)), type_(type) {}
    QString baseUrl() const override { return base_; }
    void setBaseUrl(const QString& url) override { base_ = url; }
    std::optional<QString> accessToken() const override { return {}; }
    void setAccessToken(std::optional<QString>) override {}
    std::optional<QString> userId() const override { return {}; }
    void setUserId(std::optional<QString>) override {}
    const DeviceInfo& deviceInfo() const override { return device_; }
    ServerType serverType() const override { return type_; }
    void dispose() override { ++disposed; }
    ItemsApi& itemsApi() override { throw UnsupportedOperationError("stub"); }
    PlaybackApi& playbackApi() override { throw UnsupportedOperationError("stub"); }
    ImageApi& imageApi() override { throw UnsupportedOperationError("stub"); }
    AuthApi& authApi() override { throw UnsupportedOperationError("stub"); }
    SessionApi& sessionApi() override { throw UnsupportedOperationError("stub"); }
    SystemApi& systemApi() override { throw UnsupportedOperationError("stub"); }
    UserLibraryApi& userLibraryApi() override { throw UnsupportedOperationError("stub"); }
    UserViewsApi& userViewsApi() override { throw UnsupportedOperationError("stub"); }
    DisplayPreferencesApi& displayPreferencesApi() override { throw UnsupportedOperationError("stub"); }
    InstantMixApi& instantMixApi() override { throw UnsupportedOperationError("stub"); }
    UsersApi& usersApi() override { throw UnsupportedOperationError("stub"); }
    TrickplayApi* trickplayApi() override { return nullptr; }
    ClientLogApi* clientLogApi() override { return nullptr; }
    int disposed = 0;

private:
    QString base_;
    ServerType type_;
    DeviceInfo device_;
};

MediaServerClientFactory makeFactory()
{
    return MediaServerClientFactory({}, [](const QString& base, ServerType type, const DeviceInfo&, const std::function<void()>&) {
        return std::make_shared<StubClient>(base, type);
    });
}

} // namespace

TEST(MediaServerClientFactory, OneClientPerServerAndLookups)
{
    auto factory = makeFactory();
    auto a = factory.getClient(QStringLiteral("http://a.example:8096/"), QStringLiteral("A"), ServerType::jellyfin);
    EXPECT_EQ(factory.getClient(QStringLiteral("http://other"), QStringLiteral("A"), ServerType::jellyfin), a);
    EXPECT_EQ(factory.getClientIfExists(QStringLiteral("http://a.example:8096/")), a);
    EXPECT_FALSE(factory.getClientIfExists(QStringLiteral("B")));
    auto b = factory.getClient(QStringLiteral("http://b.example"), QStringLiteral("B"), ServerType::emby);
    EXPECT_EQ(factory.getActiveClient(), b);
    EXPECT_EQ(factory.serverIdOf(*b), QStringLiteral("B"));
    StubClient stranger(QStringLiteral("http://c"), ServerType::jellyfin);
    EXPECT_EQ(factory.serverIdOf(stranger), QStringLiteral("http://c"));
    factory.removeClient(QStringLiteral("B"));
    EXPECT_EQ(static_cast<StubClient&>(*b).disposed, 1);
    EXPECT_EQ(factory.getActiveClient(), a);
    factory.removeClient(QStringLiteral("nope"));
    factory.removeClient(QStringLiteral("A"));
    EXPECT_THROW(factory.getActiveClient(), StateError);
    auto active = std::make_shared<StubClient>(QStringLiteral("http://s"), ServerType::jellyfin);
    factory.setActiveClientSource([&] { return active; });
    factory.getClient(QStringLiteral("http://d"), QStringLiteral("D"), ServerType::jellyfin);
    EXPECT_EQ(factory.clientForServerOrActive(QString()), active);
    EXPECT_NE(factory.clientForServerOrActive(QStringLiteral("D")), active);
}

TEST(LogSafeAddresses, SecretsNeverReachLogsOrCacheKeys)
{
    EXPECT_EQ(logSafeUrl(QUrl(QStringLiteral("https://u:p@h.example/Items?api_key=abc&Limit=5&X-Plex-Token=t"))),
              QStringLiteral("https://h.example/Items?api_key=REDACTED&Limit=5&X-Plex-Token=REDACTED"));
    EXPECT_EQ(imageCacheKey(QStringLiteral("http://h/Items/i/Images/Primary?quality=90&api_key=tok")),
              QStringLiteral("http://h/Items/i/Images/Primary?quality=90"));
    EXPECT_EQ(imageCacheKey(QStringLiteral("http://h/Users/u/Images/Primary?api_key=tok")),
              QStringLiteral("http://h/Users/u/Images/Primary"));
}

// A client that supplies none of the administration areas (the Plex client) fails each with
// the same unsupported-operation text and has neither SyncPlay nor the Emby-only functions.
TEST(MediaServerClientAreas, DefaultsOfAClientWithoutAdministration)
{
    StubClient stub(QStringLiteral("http://a"), ServerType::plex);
    MediaServerClient& c = stub;
    EXPECT_EQ(c.syncPlayApi(), nullptr);
    EXPECT_EQ(c.embyAdminApi(), nullptr);
    const std::vector<std::pair<const char*, std::function<void()>>> getters = {
        {"adminSystemApi", [&] { c.adminSystemApi(); }},
        {"adminUsersApi", [&] { c.adminUsersApi(); }},
        {"adminApiKeysApi", [&] { c.adminApiKeysApi(); }},
        {"adminTasksApi", [&] { c.adminTasksApi(); }},
        {"adminBackupApi", [&] { c.adminBackupApi(); }},
        {"adminLibraryApi", [&] { c.adminLibraryApi(); }},
        {"adminPluginsApi", [&] { c.adminPluginsApi(); }},
        {"adminLiveTvApi", [&] { c.adminLiveTvApi(); }},
        {"adminEnvironmentApi", [&] { c.adminEnvironmentApi(); }},
        {"adminDevicesApi", [&] { c.adminDevicesApi(); }},
    };
    for (const auto& [name, get] : getters) {
        SCOPED_TRACE(name);
        try {
            get();
            ADD_FAILURE() << "answered";
        } catch (const UnsupportedOperationError& e) {
            EXPECT_STREQ(e.what(), "Admin isn't supported on Plex");
        }
    }
}
