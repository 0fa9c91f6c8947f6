#pragma once
// What the diagnostics page ("/_diag") reads: the failure reason named by the query ("cors",
// "mixed-content"), a reported URL normalised like a server address, and this system's fixed
// runtime configuration (no URLs configured, the WebRTC scan on, plugin mode off).
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace orvane {

enum class WebDiagnosticsFailureReason { none, cors, mixedContent };

WebDiagnosticsFailureReason webDiagnosticsFailureReasonFromQuery(const QString& reason);
// Trimmed; empty stays empty; otherwise normalised as a server base address.
QString normalizeDiagnosticsUrl(const QString& url);

class WebDiagnostics : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(WebDiagnostics)
    QML_SINGLETON
    Q_PROPERTY(bool webRtcScanEnabled READ webRtcScanEnabled CONSTANT)
    Q_PROPERTY(bool pluginMode READ pluginMode CONSTANT)
public:
    using QObject::QObject;
    bool webRtcScanEnabled() const { return true; }
    bool pluginMode() const { return false; }
    // "cors", "mixedContent" or "".
    Q_INVOKABLE QString failureReason(const QString& reason) const;
    Q_INVOKABLE QString normalizeUrl(const QString& url) const { return normalizeDiagnosticsUrl(url); }
};

} // namespace orvane
