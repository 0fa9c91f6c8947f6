#pragma once
#include <QMap>
#include <QString>

namespace orvane {

inline const QString kDefaultUserAgentToken = QStringLiteral("dev");

// "Mozilla/5.0 (compatible; Orvane/<version token>)"
QString serverUserAgent();
// Keeps the leading run (at most 32) of ASCII letters, digits and ".-+_" of the trimmed text;
// the default token when there is none.
void setServerUserAgentVersion(const QString& version);
// {"User-Agent": serverUserAgent()} for image loaders that fetch server artwork.
QMap<QString, QString> serverImageHeaders();

} // namespace orvane
