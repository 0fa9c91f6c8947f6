#pragma once
#include <QString>

#include "orvane_net/server_type.h"

namespace orvane {

// Version-dependent feature questions for a known server.
class FeatureDetector {
public:
    FeatureDetector(ServerType type, QString version) : type_(type), version_(std::move(version)) {}
    // Jellyfin 10.9 and later (an unreadable version counts as new enough).
    bool supportsQuickConnectWebLink() const;

private:
    ServerType type_;
    QString version_;
};

} // namespace orvane
