#pragma once
// Server: one media server the user has added, as the authentication document keeps it. Its id
// is the key of its entry, not part of the stored form.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

#include "orvane_net/json_fields.h"
#include "orvane_net/server_type.h"

namespace orvane {

// The stored name of a server kind; an unknown name reads as Jellyfin.
ServerType serverTypeFromName(const QString& name);

// The extended ISO-8601 form with milliseconds: no zone for a local time, "Z" for UTC.
QString isoDateTimeText(const QDateTime& time);
// A stored date-time, or none when the value is missing, not a text or does not parse.
std::optional<QDateTime> parseIsoDateTime(const Json& value);

struct Server {
    QString id;
    QString name;
    QString address;
    std::optional<QString> displayAddress;
    QStringList candidateAddresses;
    QString version;
    ServerType serverType = ServerType::jellyfin;
    std::optional<QString> loginDisclaimer;
    bool splashscreenEnabled = false;
    bool setupCompleted = true;
    QDateTime dateAdded;
    QDateTime dateLastAccessed;

    // The eleven keys in their fixed order; absent optional values as null.
    Json toJson() const;
    static Server fromJson(const QString& id, const Json& map);

    // The values copyWith may change; a value not given keeps the current one.
    struct Changes {
        std::optional<QString> name;
        std::optional<QString> address;
        std::optional<QString> displayAddress;
        bool clearDisplayAddress = false; // wins over displayAddress
        std::optional<ServerType> serverType;
        std::optional<QString> version;
        std::optional<QDateTime> dateLastAccessed;
    };
    Server copyWith(const Changes& changes) const;
};

} // namespace orvane
