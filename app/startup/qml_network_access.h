#pragma once
// The QML engine's network managers come from the application's HTTP client factory, so QML
// requests (remote images such as the ambient background's artwork) present client
// certificates, accept only the user's pinned self-signed certificates and never carry
// credentials across an origin-changing redirect.
#include <QQmlNetworkAccessManagerFactory>

class QQmlEngine;

namespace orvane {

class OrvaneQmlNetworkAccessManagerFactory : public QQmlNetworkAccessManagerFactory {
public:
    // Called on the engine's loader threads as well; the factory keeps no state.
    QNetworkAccessManager* create(QObject* parent) override;
};

// Gives the engine the factory (one process-wide instance; the engine does not own it).
void installQmlNetworkAccess(QQmlEngine& engine);

} // namespace orvane
