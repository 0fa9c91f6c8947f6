#include "server_core/feature/feature_detector.h"

#include <QStringList>

namespace orvane {

bool FeatureDetector::supportsQuickConnectWebLink() const
{
    if (type_ != ServerType::jellyfin)
        return false;
    const QStringList parts = version_.split(QLatin1Char('.'));
    bool majorOk = false;
    bool minorOk = false;
    const int major = parts.value(0).toInt(&majorOk);
    const int minor = parts.size() >= 2 ? parts.value(1).toInt(&minorOk) : 0;
    if (!majorOk || !minorOk)
        return true;
    return major > 10 || (major == 10 && minor >= 9);
}

} // namespace orvane
