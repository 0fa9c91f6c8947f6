#pragma once
// The user's own view of a library (user data, views, display preferences, instant mix) and
// the sign-in, session, system, users and client-log areas.
#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "orvane_net/json_fields.h"
#include "server_core/models/server_user.h"
#include <nlohmann/json.hpp>

namespace orvane {

class UserLibraryApi {
public:
    virtual ~UserLibraryApi() = default;
    virtual QCoro::Task<Json> getItem(QString itemId) = 0;
    virtual QCoro::Task<void> markFavorite(QString itemId) = 0;
    virtual QCoro::Task<void> unmarkFavorite(QString itemId) = 0;
    virtual QCoro::Task<void> markPlayed(QString itemId) = 0;
    virtual QCoro::Task<void> unmarkPlayed(QString itemId) = 0;
    virtual QCoro::Task<void> updatePlayedPosition(QString itemId, std::int64_t positionTicks) = 0;
    virtual QCoro::Task<void> updateUserRating(QString itemId, bool likes) = 0;
    virtual QCoro::Task<void> updateNumericUserRating(QString itemId, double rating) = 0;
    virtual QCoro::Task<void> deleteUserRating(QString itemId) = 0;
    // Whether the server keeps numeric (star or number) ratings of the user.
    virtual bool supportsNumericUserRatings() const = 0;
};

class UserViewsApi {
public:
    virtual ~UserViewsApi() = default;
    virtual QCoro::Task<Json> getUserViews(bool includeHidden = false) = 0;
};

struct DisplayPreferences {
    QString id;
    std::optional<QString> sortBy;
    std::optional<QString> sortOrder;
    std::optional<QString> viewType;
    std::vector<std::pair<QString, QString>> customPrefs;

    // Throws ResponseTypeError when a custom preference is not a text.
    static DisplayPreferences fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const DisplayPreferences&) const = default;
};

class DisplayPreferencesApi {
public:
    virtual ~DisplayPreferencesApi() = default;
    virtual QCoro::Task<DisplayPreferences> getDisplayPreferences(QString id) = 0;
    virtual QCoro::Task<void> saveDisplayPreferences(QString id, DisplayPreferences preferences) = 0;
};

class InstantMixApi {
public:
    virtual ~InstantMixApi() = default;
    virtual QCoro::Task<Json> getInstantMix(QString itemId) = 0;
};

class AuthApi {
public:
    virtual ~AuthApi() = default;
    virtual QCoro::Task<Json> authenticateByName(QString userName, QString password) = 0;
    virtual QCoro::Task<Json> initiateQuickConnect() = 0;
    virtual QCoro::Task<Json> checkQuickConnect(QString secret) = 0;
    virtual QCoro::Task<bool> authorizeQuickConnect(QString code, std::optional<QString> userId = {}) = 0;
    virtual QCoro::Task<Json> authenticateWithQuickConnect(QString secret) = 0;
    virtual QCoro::Task<void> logout() = 0;
};

class SessionApi {
public:
    virtual ~SessionApi() = default;
    virtual QCoro::Task<Json> getSessions(std::optional<int> activeWithinSeconds = {},
                                          std::optional<QString> controllableByUserId = {}) = 0;
    virtual QCoro::Task<void> reportCapabilities(Json capabilities) = 0;
    virtual QCoro::Task<void> sendMessage(QString sessionId, QString text) = 0;
    virtual QCoro::Task<void> sendPlayCommand(QString sessionId, QStringList itemIds,
                                              std::optional<std::int64_t> startPositionTicks = {},
                                              std::optional<QString> mediaSourceId = {},
                                              std::optional<int> audioStreamIndex = {},
                                              std::optional<int> subtitleStreamIndex = {}) = 0;
    virtual QCoro::Task<void> sendGeneralCommand(QString sessionId, QString name, std::optional<Json> arguments = {}) = 0;
    virtual QCoro::Task<void> sendPlayStateCommand(QString sessionId, QString command,
                                                   std::optional<std::int64_t> seekPositionTicks = {}) = 0;
};

class SystemApi {
public:
    virtual ~SystemApi() = default;
    virtual QCoro::Task<Json> getPublicSystemInfo() = 0;
    virtual QCoro::Task<Json> getSystemInfo() = 0;
};

class UsersApi {
public:
    virtual ~UsersApi() = default;
    virtual QCoro::Task<ServerUser> getCurrentUser() = 0;
    virtual QCoro::Task<UserConfiguration> getUserConfiguration() = 0;
    virtual QCoro::Task<void> updateUserConfiguration(UserConfiguration configuration) = 0;
    virtual QCoro::Task<std::optional<std::vector<AccessSchedule>>> getAccessSchedules(QString userId) = 0;
};

class ClientLogApi {
public:
    virtual ~ClientLogApi() = default;
    virtual QCoro::Task<std::optional<QString>> uploadDocument(QString document) = 0;
};

} // namespace orvane
