#include "orvane_net/server_url.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace orvane {
namespace {

const QRegularExpression& schemeRegex()
{
    static const QRegularExpression re(QStringLiteral("^[a-zA-Z][a-zA-Z0-9+.-]*://"));
    return re;
}

bool hasScheme(const QString& text)
{
    return schemeRegex().match(text).hasMatch();
}

bool isNonAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > 0x7F)
            return true;
    return false;
}

QString normalizePath(const QUrl& url)
{
    const QString encoded = url.adjusted(QUrl::NormalizePathSegments).path(QUrl::FullyEncoded);
    QStringList segments;
    for (const auto& raw : encoded.split(QLatin1Char('/'))) {
        if (raw.isEmpty())
            continue;
        segments << QUrl::fromPercentEncoding(raw.toUtf8());
    }
    auto lower = [&](qsizetype i) { return segments[i].toLower(); };
    if (segments.size() >= 2 && lower(segments.size() - 2) == QLatin1String("web")
        && lower(segments.size() - 1) == QLatin1String("index.html")) {
        segments.removeLast();
        segments.removeLast();
    } else if (!segments.isEmpty() && lower(segments.size() - 1) == QLatin1String("web")) {
        segments.removeLast();
    }
    if (segments.isEmpty())
        return {};
    return QLatin1Char('/') + segments.join(QLatin1Char('/'));
}

// The host as an ASCII name (Punycode labels for internationalised names), lower case;
// IPv6 literals in square brackets.
QString normalizeHost(const QUrl& url)
{
    const QString host = url.host(QUrl::FullyDecoded);
    if (host.isEmpty())
        return {};
    QHostAddress address;
    if (address.setAddress(host) && address.protocol() == QAbstractSocket::IPv6Protocol)
        return QLatin1Char('[') + host + QLatin1Char(']');
    if (!isNonAscii(host))
        return host.toLower();
    const QByteArray ace = QUrl::toAce(host, QUrl::IgnoreIDNWhitelist);
    if (ace.isEmpty())
        return host.toLower();
    return QString::fromLatin1(ace).toLower();
}

QString withoutTrailingSlash(QString text)
{
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

QUrl parse(const QString& text)
{
    return QUrl(text, QUrl::TolerantMode);
}

} // namespace

int defaultPortForScheme(const QString& scheme)
{
    const auto s = scheme.toLower();
    if (s == QLatin1String("http") || s == QLatin1String("ws"))
        return 80;
    if (s == QLatin1String("https") || s == QLatin1String("wss"))
        return 443;
    if (s == QLatin1String("ftp"))
        return 21;
    return -1;
}

QString normalizeServerBaseUrl(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QString(QLatin1String(""));
    const bool schemed = hasScheme(trimmed);
    const QUrl url = parse(schemed ? trimmed : QStringLiteral("https://") + trimmed);
    if (!url.isValid())
        return withoutTrailingSlash(trimmed);

    const QString path = normalizePath(url);
    const QString host = normalizeHost(url);
    const QString scheme = url.scheme().toLower();

    // A port is dropped only when it is the default of the scheme actually named; without a
    // scheme any port the user typed is kept, because the candidate schemes differ in theirs.
    QString portSuffix;
    const int port = url.port();
    if (port >= 0 && !(schemed && port == defaultPortForScheme(scheme)))
        portSuffix = QLatin1Char(':') + QString::number(port);

    QString assembled;
    if (schemed)
        assembled = scheme + QStringLiteral("://") + host + portSuffix + path;
    else if (!host.isEmpty())
        assembled = host + portSuffix + path;
    else
        assembled = trimmed;
    return withoutTrailingSlash(assembled);
}

bool isStoredServer(const QString& storedReference, const QString& baseUrl, const QString& serverId)
{
    if (storedReference == serverId)
        return true;
    if (!storedReference.contains(QLatin1String("://")))
        return false;
    const auto normalized = normalizeServerBaseUrl(storedReference);
    return !normalized.isEmpty() && normalized == normalizeServerBaseUrl(baseUrl);
}

std::optional<QString> serverDisplayAddress(const QString& typed, const QString& answered)
{
    QString typedText = typed.trimmed();
    if (!hasScheme(typedText))
        typedText.prepend(QStringLiteral("https://"));
    const QUrl typedUrl = parse(typedText);
    const QUrl answeredUrl = parse(answered);
    if (!typedUrl.isValid() || !answeredUrl.isValid())
        return std::nullopt;
    const QByteArray ace = typedUrl.host(QUrl::FullyEncoded).toLatin1();
    const QString decoded = QUrl::fromAce(ace, QUrl::IgnoreIDNWhitelist);
    if (decoded.isEmpty() || !isNonAscii(decoded))
        return std::nullopt;
    const QString answeredHost = answeredUrl.host(QUrl::FullyEncoded);
    if (answeredHost.isEmpty() || normalizeHost(typedUrl) != answeredHost)
        return std::nullopt;
    QString out = answered;
    const auto at = out.indexOf(answeredHost);
    if (at < 0)
        return std::nullopt;
    out.replace(at, answeredHost.size(), decoded);
    return out;
}

QString queryEncode(const QString& text)
{
    static const char* hex = "0123456789ABCDEF";
    QString out;
    for (const unsigned char byte : text.toUtf8()) {
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
            || byte == '-' || byte == '.' || byte == '_' || byte == '~') {
            out += QLatin1Char(char(byte));
        } else if (byte == ' ') {
            out += QLatin1Char('+');
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[byte >> 4]);
            out += QLatin1Char(hex[byte & 0xF]);
        }
    }
    return out;
}

std::optional<QString> quickConnectApprovalUrl(const QString& baseUrl, const QString& code)
{
    const auto base = normalizeServerBaseUrl(baseUrl);
    QString compact;
    for (QChar c : code)
        if (!c.isSpace())
            compact += c;
    if (base.isEmpty() || compact.isEmpty())
        return std::nullopt;
    return base + QStringLiteral("/web/#/quickconnect?code=") + queryEncode(compact);
}

namespace {

struct Origin {
    QString scheme;
    QString host;
    int port = -1;
    bool operator==(const Origin&) const = default;
};

std::optional<Origin> originOf(const QString& text)
{
    const QUrl url = parse(text);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    Origin o;
    o.scheme = url.scheme().toLower();
    o.host = normalizeHost(url);
    o.port = url.port(defaultPortForScheme(o.scheme));
    return o;
}

} // namespace

std::optional<QString> tokenAuthedUrl(const TokenAuthSource& client, const std::optional<QString>& url)
{
    if (!url)
        return std::nullopt;
    if (!client.accessToken || client.accessToken->isEmpty())
        return url;
    const QString lower = url->toLower();
    if (lower.contains(QLatin1String("api_key=")) || lower.contains(QLatin1String("apikey="))
        || lower.contains(QLatin1String("x-emby-token=")))
        return url;
    // The token goes only to the server's own origin.
    QString base = normalizeServerBaseUrl(client.baseUrl);
    if (!base.isEmpty() && !hasScheme(base))
        base.prepend(QStringLiteral("https://"));
    const auto serverOrigin = originOf(base);
    const auto urlOrigin = originOf(*url);
    if (!serverOrigin || !urlOrigin || !(*serverOrigin == *urlOrigin))
        return url;
    QString name;
    switch (client.serverType) {
    case ServerType::jellyfin: name = QStringLiteral("ApiKey"); break;
    case ServerType::emby: name = QStringLiteral("api_key"); break;
    case ServerType::plex: name = QStringLiteral("X-Plex-Token"); break;
    }
    const QChar joiner = url->contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    return *url + joiner + name + QLatin1Char('=') + queryEncode(*client.accessToken);
}

} // namespace orvane
