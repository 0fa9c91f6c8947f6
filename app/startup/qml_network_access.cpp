#include "app/startup/qml_network_access.h"

#include "app/util/artwork_credentials.h"
#include "orvane_net/http_overrides_io.h"

#include <QQmlEngine>

namespace orvane {

QNetworkAccessManager* OrvaneQmlNetworkAccessManagerFactory::create(QObject* parent)
{
    std::unique_ptr<QNetworkAccessManager> manager = createHttpClient(std::nullopt, parent);
    // QML loads artwork too: the session's credentials go with requests to its server.
    if (auto* own = qobject_cast<OrvaneNetworkAccessManager*>(manager.get())) {
        own->setRequestDecorator([](QNetworkAccessManager::Operation op, QNetworkRequest& request) {
            if (op != QNetworkAccessManager::GetOperation && op != QNetworkAccessManager::HeadOperation)
                return;
            QHash<QString, QString> headers;
            addArtworkCredentials(request.url().toString(QUrl::FullyEncoded), headers);
            for (auto it = headers.cbegin(); it != headers.cend(); ++it)
                if (!request.hasRawHeader(it.key().toUtf8()))
                    request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
        });
    }
    return manager.release();
}

void installQmlNetworkAccess(QQmlEngine& engine)
{
    static OrvaneQmlNetworkAccessManagerFactory factory;
    engine.setNetworkAccessManagerFactory(&factory);
}

} // namespace orvane
