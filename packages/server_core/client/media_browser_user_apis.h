#pragma once
// The user, session and system areas over the Jellyfin and Emby API. Jellyfin takes the user
// from the token; Emby paths carry "/Users/" and the signed-in user's id.
#include <chrono>
#include <functional>
#include <map>

#include "server_core/api/user_apis.h"
#include "server_core/network/http_client.h"
#include "server_core/client/media_browser_flavour.h"
#include <nlohmann/json.hpp>

namespace orvane {

class MediaBrowserUserLibraryApi : public UserLibraryApi {
public:
    MediaBrowserUserLibraryApi(MediaBrowserFlavour flavour, HttpClient& http, std::function<QString()> requireUserId);
    QCoro::Task<Json> getItem(QString itemId) override;
    QCoro::Task<void> markFavorite(QString itemId) override;
    QCoro::Task<void> unmarkFavorite(QString itemId) override;
    QCoro::Task<void> markPlayed(QString itemId) override;
    QCoro::Task<void> unmarkPlayed(QString itemId) override;
    QCoro::Task<void> updatePlayedPosition(QString itemId, std::int64_t positionTicks) override;
    QCoro::Task<void> updateUserRating(QString itemId, bool likes) override;
    QCoro::Task<void> updateNumericUserRating(QString itemId, double rating) override;
    QCoro::Task<void> deleteUserRating(QString itemId) override;
    bool supportsNumericUserRatings() const override { return true; }
    // Emby only: hides an item from the resume list.
    QCoro::Task<void> setHiddenFromResume(QString itemId);

private:
    QString userPath(const QString& rest) const;
    // "/Users/{user}/<kind>Items/{item}" on Emby, "/User<kind>Items/{item}" on Jellyfin.
    QString userItemPath(const QString& kind, const QString& itemId) const;
    QCoro::Task<void> rate(HttpRequestOptions request);
    MediaBrowserFlavour flavour_;
    HttpClient& http_;
    std::function<QString()> requireUserId_;
};

class MediaBrowserUsersApi;

class MediaBrowserUserViewsApi : public UserViewsApi {
public:
    MediaBrowserUserViewsApi(MediaBrowserFlavour flavour, HttpClient& http, std::function<QString()> requireUserId,
                             std::function<UsersApi&()> usersApi);
    QCoro::Task<Json> getUserViews(bool includeHidden = false) override;
    void clearCache() { cache_.clear(); }

private:
    QCoro::Task<Json> withExcludedViews(Json answer, QString userId);
    MediaBrowserFlavour flavour_;
    HttpClient& http_;
    std::function<QString()> requireUserId_;
    std::function<UsersApi&()> usersApi_;
    struct Entry {
        Clock::TimePoint at;
        Json views;
    };
    std::map<bool, Entry> cache_;
};

class MediaBrowserDisplayPreferencesApi : public DisplayPreferencesApi {
public:
    MediaBrowserDisplayPreferencesApi(MediaBrowserFlavour flavour, HttpClient& http);
    QCoro::Task<DisplayPreferences> getDisplayPreferences(QString id) override;
    QCoro::Task<void> saveDisplayPreferences(QString id, DisplayPreferences preferences) override;

private:
    MediaBrowserFlavour flavour_;
    HttpClient& http_;
    struct Entry {
        DisplayPreferences preferences;
        Clock::TimePoint at;
    };
    std::map<QString, Entry> cache_;
};

class MediaBrowserInstantMixApi : public InstantMixApi {
public:
    explicit MediaBrowserInstantMixApi(HttpClient& http) : http_(http) {}
    QCoro::Task<Json> getInstantMix(QString itemId) override;

private:
    HttpClient& http_;
};

class MediaBrowserAuthApi : public AuthApi {
public:
    MediaBrowserAuthApi(MediaBrowserFlavour flavour, HttpClient& http) : flavour_(flavour), http_(http) {}
    QCoro::Task<Json> authenticateByName(QString userName, QString password) override;
    QCoro::Task<Json> initiateQuickConnect() override;
    QCoro::Task<Json> checkQuickConnect(QString secret) override;
    QCoro::Task<bool> authorizeQuickConnect(QString code, std::optional<QString> userId = {}) override;
    QCoro::Task<Json> authenticateWithQuickConnect(QString secret) override;
    QCoro::Task<void> logout() override;

private:
    void requireQuickConnect() const;
    MediaBrowserFlavour flavour_;
    HttpClient& http_;
};

class MediaBrowserSessionApi : public SessionApi {
public:
    MediaBrowserSessionApi(MediaBrowserFlavour flavour, HttpClient& http) : flavour_(flavour), http_(http) {}
    QCoro::Task<Json> getSessions(std::optional<int> activeWithinSeconds = {},
                                  std::optional<QString> controllableByUserId = {}) override;
    QCoro::Task<void> reportCapabilities(Json capabilities) override;
    QCoro::Task<void> sendMessage(QString sessionId, QString text) override;
    QCoro::Task<void> sendPlayCommand(QString sessionId, QStringList itemIds, std::optional<std::int64_t> startPositionTicks = {},
                                      std::optional<QString> mediaSourceId = {}, std::optional<int> audioStreamIndex = {},
                                      std::optional<int> subtitleStreamIndex = {}) override;
    QCoro::Task<void> sendGeneralCommand(QString sessionId, QString name, std::optional<Json> arguments = {}) override;
    QCoro::Task<void> sendPlayStateCommand(QString sessionId, QString command,
                                           std::optional<std::int64_t> seekPositionTicks = {}) override;

private:
    MediaBrowserFlavour flavour_;
    HttpClient& http_;
};

class MediaBrowserSystemApi : public SystemApi {
public:
    explicit MediaBrowserSystemApi(HttpClient& http) : http_(http) {}
    QCoro::Task<Json> getPublicSystemInfo() override;
    QCoro::Task<Json> getSystemInfo() override;

private:
    HttpClient& http_;
};

class MediaBrowserUsersApi : public UsersApi {
public:
    MediaBrowserUsersApi(MediaBrowserFlavour flavour, HttpClient& http, std::function<QString()> requireUserId,
                         std::function<void()> onConfigurationSaved);
    QCoro::Task<ServerUser> getCurrentUser() override;
    QCoro::Task<UserConfiguration> getUserConfiguration() override;
    QCoro::Task<void> updateUserConfiguration(UserConfiguration configuration) override;
    QCoro::Task<std::optional<std::vector<AccessSchedule>>> getAccessSchedules(QString userId) override;

private:
    QString currentUserPath() const;
    MediaBrowserFlavour flavour_;
    HttpClient& http_;
    std::function<QString()> requireUserId_;
    std::function<void()> onConfigurationSaved_;
};

class MediaBrowserClientLogApi : public ClientLogApi {
public:
    MediaBrowserClientLogApi(MediaBrowserFlavour flavour, HttpClient& http) : flavour_(flavour), http_(http) {}
    QCoro::Task<std::optional<QString>> uploadDocument(QString document) override;

private:
    MediaBrowserFlavour flavour_;
    HttpClient& http_;
};

// A real number in its shortest decimal form with at least one digit after the point.
QString decimalText(double value);

} // namespace orvane
