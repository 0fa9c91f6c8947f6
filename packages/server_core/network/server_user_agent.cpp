#include "server_core/network/server_user_agent.h"

namespace orvane {
namespace {
QString& token()
{
    static QString t = kDefaultUserAgentToken;
    return t;
}
bool isTokenChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' || u == '-'
        || u == '+' || u == '_';
}
} // namespace

QString serverUserAgent()
{
    return QStringLiteral("Mozilla/5.0 (compatible; Orvane/") + token() + QLatin1Char(')');
}

void setServerUserAgentVersion(const QString& version)
{
    const QString trimmed = version.trimmed();
    QString run;
    for (const QChar c : trimmed) {
        if (!isTokenChar(c) || run.size() >= 32)
            break;
        run += c;
    }
    token() = run.isEmpty() ? kDefaultUserAgentToken : run;
}

QMap<QString, QString> serverImageHeaders()
{
    return {{QStringLiteral("User-Agent"), serverUserAgent()}};
}

} // namespace orvane
