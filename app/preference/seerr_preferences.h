#pragma once
// The Seerr settings of the signed-in user, stored directly in the preference store under
// "seerr_" + name + "_" + user id (the id of the session's current user, empty when nobody is
// signed in, read at every call).
#include "app/preference_constants/preference_constants.h"
#include "seerr_row_config.h"

#include <jellyfin_preference/store/preference_store.h>

#include <functional>

namespace orvane {

class SeerrPreferences {
public:
    // `currentUserId` gives the session's signed-in user id, or nothing.
    SeerrPreferences(PreferenceStore& store, std::function<std::optional<QString>()> currentUserId);

    QString keyFor(const QString& name) const;

    bool enabled() const;
    QCoro::Task<void> setEnabled(bool value);
    bool blockNsfw() const;
    QCoro::Task<void> setBlockNsfw(bool value);
    bool showRequestStatus() const;
    SeerrFetchLimit fetchLimit() const;
    QString requestsFilter() const;
    QCoro::Task<void> setRequestsFilter(const QString& value);
    bool notifyOnNewMedia() const;
    QCoro::Task<void> setNotifyOnNewMedia(bool value);
    bool notifyOnIssues() const;
    QCoro::Task<void> setNotifyOnIssues(bool value);
    bool notifyOnLibraryAdded() const;
    QCoro::Task<void> setNotifyOnLibraryAdded(bool value);
    bool notifyOnNewRequests() const;
    QCoro::Task<void> setNotifyOnNewRequests(bool value);
    QString orvaneDisplayName() const;
    QCoro::Task<void> setOrvaneDisplayName(const QString& value);
    QCoro::Task<void> setOrvaneVariant(const QString& value);
    static QString normalizeVariant(const QString& value) { Q_UNUSED(value); return QStringLiteral("seerr"); }
    QString labelOrDefault(const QString& defaultLabel) const;

    std::vector<SeerrRowConfig> rowsConfig() const;
    QCoro::Task<void> setRowsConfig(const std::vector<SeerrRowConfig>& rows);
    std::vector<SeerrRowConfig> homeRowsConfig() const;
    QCoro::Task<void> setHomeRowsConfig(const std::vector<SeerrRowConfig>& rows);
    std::vector<SeerrRowType> activeRows() const;
    bool isSeerrHomeRowEnabled(HomeSectionType type) const;

    // Default request targets (read only here).
    QString hdMovieRootFolderId() const { return text(QStringLiteral("hd_movie_root_folder_id")); }
    QString fourKMovieRootFolderId() const { return text(QStringLiteral("4k_movie_root_folder_id")); }
    QString hdMovieProfileId() const { return text(QStringLiteral("hd_movie_profile_id")); }
    QString fourKMovieProfileId() const { return text(QStringLiteral("4k_movie_profile_id")); }
    QString hdMovieServerId() const { return text(QStringLiteral("hd_movie_server_id")); }
    QString fourKMovieServerId() const { return text(QStringLiteral("4k_movie_server_id")); }
    QString hdTvRootFolderId() const { return text(QStringLiteral("hd_tv_root_folder_id")); }
    QString fourKTvRootFolderId() const { return text(QStringLiteral("4k_tv_root_folder_id")); }
    QString hdTvProfileId() const { return text(QStringLiteral("hd_tv_profile_id")); }
    QString fourKTvProfileId() const { return text(QStringLiteral("4k_tv_profile_id")); }
    QString hdTvServerId() const { return text(QStringLiteral("hd_tv_server_id")); }
    QString fourKTvServerId() const { return text(QStringLiteral("4k_tv_server_id")); }

private:
    bool flag(const QString& name, bool dflt) const;
    QString text(const QString& name) const;
    QCoro::Task<void> setFlag(const QString& name, bool value);
    QCoro::Task<void> setText(const QString& name, const QString& value);

    PreferenceStore& store_;
    std::function<std::optional<QString>()> currentUserId_;
};

} // namespace orvane
