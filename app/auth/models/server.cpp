#include "app/auth/models/server.h"

#include <nlohmann/json.hpp>

namespace orvane {

ServerType serverTypeFromName(const QString& name)
{
    if (name == QLatin1String("emby"))
        return ServerType::emby;
    if (name == QLatin1String("plex"))
        return ServerType::plex;
    return ServerType::jellyfin;
}

QString isoDateTimeText(const QDateTime& time)
{
    QString text = time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (time.timeSpec() == Qt::UTC)
        text += QLatin1Char('Z');
    return text;
}

std::optional<QDateTime> parseIsoDateTime(const Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(value.get<std::string>());
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

namespace {

Json optionalText(const std::optional<QString>& value)
{
    return value ? Json(value->toStdString()) : Json(nullptr);
}

bool flagOr(const Json& map, const char* key, bool fallback)
{
    const Json* v = jsonField(map, key);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

} // namespace

Json Server::toJson() const
{
    Json candidates = Json::array();
    for (const QString& c : candidateAddresses)
        candidates.push_back(c.toStdString());
    Json out = Json::object();
    out["name"] = name.toStdString();
    out["address"] = address.toStdString();
    out["displayAddress"] = optionalText(displayAddress);
    out["candidateAddresses"] = std::move(candidates);
    out["version"] = version.toStdString();
    out["serverType"] = serverTypeName(serverType).toStdString();
    out["loginDisclaimer"] = optionalText(loginDisclaimer);
    out["splashscreenEnabled"] = splashscreenEnabled;
    out["setupCompleted"] = setupCompleted;
    out["dateAdded"] = isoDateTimeText(dateAdded).toStdString();
    out["dateLastAccessed"] = isoDateTimeText(dateLastAccessed).toStdString();
    return out;
}

Server Server::fromJson(const QString& id, const Json& map)
{
    Server s;
    s.id = id;
    s.name = jsonText(map, "name").value_or(QString());
    s.address = jsonText(map, "address").value_or(QString());
    s.displayAddress = jsonText(map, "displayAddress");
    if (const Json* list = jsonField(map, "candidateAddresses"); list && list->is_array()) {
        for (const Json& c : *list) {
            if (c.is_string())
                s.candidateAddresses.push_back(QString::fromStdString(c.get<std::string>()));
        }
    }
    s.version = jsonText(map, "version").value_or(QString());
    s.serverType = serverTypeFromName(jsonText(map, "serverType").value_or(QString()));
    s.loginDisclaimer = jsonText(map, "loginDisclaimer");
    s.splashscreenEnabled = flagOr(map, "splashscreenEnabled", false);
    s.setupCompleted = flagOr(map, "setupCompleted", true);
    const Json* added = jsonField(map, "dateAdded");
    s.dateAdded = (added ? parseIsoDateTime(*added) : std::nullopt).value_or(QDateTime::currentDateTime());
    const Json* accessed = jsonField(map, "dateLastAccessed");
    s.dateLastAccessed = (accessed ? parseIsoDateTime(*accessed) : std::nullopt).value_or(s.dateAdded);
    return s;
}

Server Server::copyWith(const Changes& changes) const
{
    Server s = *this;
    if (changes.name)
        s.name = *changes.name;
    if (changes.address)
        s.address = *changes.address;
    if (changes.clearDisplayAddress)
        s.displayAddress.reset();
    else if (changes.displayAddress)
        s.displayAddress = changes.displayAddress;
    if (changes.serverType)
        s.serverType = *changes.serverType;
    if (changes.version)
        s.version = *changes.version;
    if (changes.dateLastAccessed)
        s.dateLastAccessed = *changes.dateLastAccessed;
    return s;
}

} // namespace orvane
