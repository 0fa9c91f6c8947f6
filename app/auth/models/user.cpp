#include "app/auth/models/user.h"

#include "app/auth/models/server.h"

#include <nlohmann/json.hpp>
#include <server_core/models/server_user.h>

namespace orvane {

UserRights UserRights::fromPolicyJson(const Json* policy)
{
    UserRights r;
    if (!policy || !policy->is_object())
        return r;
    r.isAdministrator = jsonFlag(*policy, "IsAdministrator");
    r.canDownload = jsonFlag(*policy, "EnableContentDownloading");
    r.canManageSubtitles = r.isAdministrator || jsonFlag(*policy, "EnableSubtitleManagement")
        || jsonFlag(*policy, "EnableSubtitleDownloading");
    r.canManageCollections = jsonFlag(*policy, "EnableCollectionManagement");
    r.canManageLiveTv = jsonFlag(*policy, "EnableLiveTvManagement");
    return r;
}

UserRights UserRights::fromPolicy(const UserPolicy* policy)
{
    if (!policy)
        return {};
    // The policy keeps the object it was read from, so absent keys stay absent (false).
    return fromPolicyJson(&policy->raw);
}

UserRights PrivateUser::rights() const
{
    return {isAdministrator, canDownload, canManageSubtitles, canManageCollections, canManageLiveTv};
}

Json PrivateUser::toJson(bool withTokens) const
{
    Json out = Json::object();
    out["name"] = name.toStdString();
    if (withTokens)
        out["accessToken"] = accessToken.toStdString();
    if (withTokens && plexToken)
        out["plexToken"] = plexToken->toStdString();
    out["lastUsed"] = isoDateTimeText(lastUsed).toStdString();
    out["imageTag"] = imageTag ? Json(imageTag->toStdString()) : Json(nullptr);
    out["isAdministrator"] = isAdministrator;
    out["canDownload"] = canDownload;
    out["canManageSubtitles"] = canManageSubtitles;
    out["canManageCollections"] = canManageCollections;
    out["canManageLiveTv"] = canManageLiveTv;
    return out;
}

PrivateUser PrivateUser::fromJson(const QString& id, const QString& serverId, const Json& map)
{
    PrivateUser u;
    u.id = id;
    u.serverId = serverId;
    u.name = jsonText(map, "name").value_or(QString());
    u.accessToken = jsonText(map, "accessToken").value_or(QString());
    u.plexToken = jsonText(map, "plexToken");
    const Json* lastUsed = jsonField(map, "lastUsed");
    u.lastUsed = (lastUsed ? parseIsoDateTime(*lastUsed) : std::nullopt).value_or(QDateTime::currentDateTime());
    u.imageTag = jsonText(map, "imageTag");
    u.isAdministrator = jsonFlag(map, "isAdministrator");
    u.canDownload = jsonFlag(map, "canDownload");
    u.canManageSubtitles = jsonFlag(map, "canManageSubtitles");
    u.canManageCollections = jsonFlag(map, "canManageCollections");
    u.canManageLiveTv = jsonFlag(map, "canManageLiveTv");
    return u;
}

PrivateUser PrivateUser::copyWith(const UserRights& rights) const
{
    PrivateUser u = *this;
    u.isAdministrator = rights.isAdministrator;
    u.canDownload = rights.canDownload;
    u.canManageSubtitles = rights.canManageSubtitles;
    u.canManageCollections = rights.canManageCollections;
    u.canManageLiveTv = rights.canManageLiveTv;
    return u;
}

bool PrivateUser::operator==(const PrivateUser& o) const
{
    return id == o.id && serverId == o.serverId && name == o.name && accessToken == o.accessToken
        && plexToken == o.plexToken && lastUsed == o.lastUsed && imageTag == o.imageTag && rights() == o.rights();
}

} // namespace orvane
