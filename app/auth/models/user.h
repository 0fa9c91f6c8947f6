#pragma once
// The two kinds of user: PrivateUser, signed in on a server and stored with its tokens, and
// PublicUser, a server's public profile of a user before sign-in.
#include <QDateTime>
#include <QString>

#include <optional>

#include "orvane_net/json_fields.h"

namespace orvane {

class UserPolicy;

// The five rights a user's policy grants, as the client keeps them.
struct UserRights {
    bool isAdministrator = false;
    bool canDownload = false;
    bool canManageSubtitles = false;
    bool canManageCollections = false;
    bool canManageLiveTv = false;

    // From a policy object's flags; every flag false when the policy or the flag is missing.
    static UserRights fromPolicyJson(const Json* policy);
    static UserRights fromPolicy(const UserPolicy* policy);
    bool operator==(const UserRights&) const = default;
};

struct User {
    QString id;
    QString name;
    QString serverId;
    std::optional<QString> imageTag;
    bool isAdministrator = false;
};

struct PrivateUser : User {
    QString accessToken;
    std::optional<QString> plexToken;
    QDateTime lastUsed;
    bool canDownload = false;
    bool canManageSubtitles = false;
    bool canManageCollections = false;
    bool canManageLiveTv = false;

    UserRights rights() const;
    // The stored form; the tokens are written only with `withTokens` (the document never holds them).
    Json toJson(bool withTokens = true) const;
    static PrivateUser fromJson(const QString& id, const QString& serverId, const Json& map);
    PrivateUser copyWith(const UserRights& rights) const;
    bool operator==(const PrivateUser& other) const;
};

struct PublicUser : User {
    bool hasPassword = true;
};

} // namespace orvane
