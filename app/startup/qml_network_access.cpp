#include "app/startup/qml_network_access.h"

#include "orvane_net/http_overrides_io.h"

#include <QQmlEngine>

namespace orvane {

QNetworkAccessManager* OrvaneQmlNetworkAccessManagerFactory::create(QObject* parent)
{
    return createHttpClient(std::nullopt, parent).release();
}

void installQmlNetworkAccess(QQmlEngine& engine)
{
    static OrvaneQmlNetworkAccessManagerFactory factory;
    engine.setNetworkAccessManagerFactory(&factory);
}

} // namespace orvane
