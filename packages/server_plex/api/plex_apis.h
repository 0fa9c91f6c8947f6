#pragma once
// The small Plex API objects: images, user state, sign-in, sessions, system, users, display
// preferences, user views and instant mix. Where Plex has no counterpart an operation answers a
// neutral value or fails with UnsupportedOperationError.
#include <QCoroTask>
#include <QString>
#include <functional>
#include <map>
#include <optional>

#include "server_core/api/image_api.h"
#include "server_core/api/user_apis.h"
#include "server_core/network/http_client.h"
#include "server_core/models/device_info.h"

namespace orvane {

class PlexItemsApi;

inline const QString kPlexLibraryProvider = QStringLiteral("com.plexapp.plugins.library");

class PlexImageApi : public ImageApi {
public:
    PlexImageApi(std::function<QString()> baseUrl, std::function<std::optional<QString>()> token, QString accountService);

    QString getPrimaryImageUrl(const QString& itemId, std::optional<int> maxWidth = {}, std::optional<int> maxHeight = {},
                               const std::optional<QString>& tag = {}) override;
    QString getBackdropImageUrl(const QString& itemId, int maxWidth, int index = 0,
                                const std::optional<QString>& tag = {}) override;
    QString getThumbImageUrl(const QString& itemId, int maxWidth, const std::optional<QString>& tag = {}) override;
    QString getBannerImageUrl(const QString& itemId, int maxWidth, const std::optional<QString>& tag = {}) override;
    QString getLogoImageUrl(const QString& itemId, int maxWidth, const std::optional<QString>& tag = {}) override;
    QString getChapterImageUrl(const QString& itemId, int chapterIndex, int maxWidth,
                               const std::optional<QString>& tag = {}) override;
    QString getUserImageUrl(const QString& userId) override;
    // Plex keeps no tiled thumbnails: the empty address.
    QString getTrickplayTileImageUrl(const QString& itemId, int tileIndex, const std::optional<QString>& mediaSourceId,
                                     int tileWidth) override;

    // An absolute "http..." tag is answered unchanged (never with the token); a tag that is a
    // server path replaces the default path.
    QString image(const std::optional<QString>& tag, const QString& defaultPath, std::optional<int> width,
                  std::optional<int> height = std::nullopt) const;

private:
    std::function<QString()> baseUrl_;
    std::function<std::optional<QString>()> token_;
    QString accountService_;
};

class PlexUserLibraryApi : public UserLibraryApi {
public:
    PlexUserLibraryApi(HttpClient& http, PlexItemsApi& items);
    QCoro::Task<Json> getItem(QString itemId) override;
    QCoro::Task<void> markFavorite(QString itemId) override;
    QCoro::Task<void> unmarkFavorite(QString itemId) override;
    QCoro::Task<void> markPlayed(QString itemId) override;
    QCoro::Task<void> unmarkPlayed(QString itemId) override;
    QCoro::Task<void> updatePlayedPosition(QString itemId, std::int64_t positionTicks) override;
    // Plex has no likes: these fail with UnsupportedOperationError.
    QCoro::Task<void> updateUserRating(QString itemId, bool likes) override;
    QCoro::Task<void> updateNumericUserRating(QString itemId, double rating) override;
    QCoro::Task<void> deleteUserRating(QString itemId) override;
    bool supportsNumericUserRatings() const override { return false; }
    // Always hides the item from the continue-watching list.
    QCoro::Task<void> setHiddenFromResume(QString itemId);

private:
    QCoro::Task<void> send(QByteArray method, QString path, QueryPairs query);
    HttpClient& http_;
    PlexItemsApi& items_;
};

// Plex servers are signed in to through the Plex account service only.
class PlexAuthApi : public AuthApi {
public:
    explicit PlexAuthApi(QString accountServiceHost) : host_(std::move(accountServiceHost)) {}
    QCoro::Task<Json> authenticateByName(QString userName, QString password) override;
    QCoro::Task<Json> initiateQuickConnect() override;
    QCoro::Task<Json> checkQuickConnect(QString secret) override;
    QCoro::Task<bool> authorizeQuickConnect(QString code, std::optional<QString> userId = {}) override;
    QCoro::Task<Json> authenticateWithQuickConnect(QString secret) override;
    // The account token stays valid on the server; nothing to send.
    QCoro::Task<void> logout() override;

private:
    [[noreturn]] void plexTvOnly() const;
    QString host_;
};

class PlexSessionApi : public SessionApi {
public:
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
};

class PlexSystemApi : public SystemApi {
public:
    explicit PlexSystemApi(HttpClient& http) : http_(http) {}
    QCoro::Task<Json> getSystemInfo() override;
    QCoro::Task<Json> getPublicSystemInfo() override;

private:
    HttpClient& http_;
};

class PlexUsersApi : public UsersApi {
public:
    PlexUsersApi(HttpClient& http, std::function<QString()> requireUserId, std::function<void(bool)> onDeletionRight);
    QCoro::Task<ServerUser> getCurrentUser() override;
    QCoro::Task<UserConfiguration> getUserConfiguration() override;
    // Plex keeps no such configuration: completes without a request.
    QCoro::Task<void> updateUserConfiguration(UserConfiguration configuration) override;
    QCoro::Task<std::optional<std::vector<AccessSchedule>>> getAccessSchedules(QString userId) override;

private:
    HttpClient& http_;
    std::function<QString()> requireUserId_;
    std::function<void(bool)> onDeletionRight_;
};

// Kept in memory for the life of the client; nothing is stored on the server.
class PlexDisplayPreferencesApi : public DisplayPreferencesApi {
public:
    QCoro::Task<DisplayPreferences> getDisplayPreferences(QString id) override;
    QCoro::Task<void> saveDisplayPreferences(QString id, DisplayPreferences preferences) override;

private:
    std::map<QString, DisplayPreferences> stored_;
};

class PlexUserViewsApi : public UserViewsApi {
public:
    explicit PlexUserViewsApi(HttpClient& http) : http_(http) {}
    QCoro::Task<Json> getUserViews(bool includeHidden = false) override;

private:
    HttpClient& http_;
};

class PlexInstantMixApi : public InstantMixApi {
public:
    explicit PlexInstantMixApi(HttpClient& http) : http_(http) {}
    QCoro::Task<Json> getInstantMix(QString itemId) override;

private:
    HttpClient& http_;
};

} // namespace orvane
