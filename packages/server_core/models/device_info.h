#pragma once
#include <QString>

namespace orvane {

// The client identity every request carries.
struct DeviceInfo {
    QString deviceId;
    QString deviceName;
    QString clientName;
    QString clientVersion;
};

} // namespace orvane
