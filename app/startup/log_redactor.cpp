#include "app/startup/log_redactor.h"

#include <QRegularExpression>

namespace orvane {
namespace {

const QString kMask = QStringLiteral("[REDACTED]");

const QRegularExpression& genericKeyValue()
{
    static const QRegularExpression re(
        QStringLiteral(R"(\b(host(?:name)?|address|ip|server|url|uri|domain|origin)(\s*"?\s*[:=]\s*"?\s*)(?![a-z][a-z0-9+.-]*://)([^\s,;()<>"{}\[\]']*[.0-9][^\s,;()<>"{}\[\]']*)("?))"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& hostLookup()
{
    static const QRegularExpression re(QStringLiteral(R"(((?:Failed host lookup|Unable to resolve host):? ['"])[^'"]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& urlAuthority()
{
    static const QRegularExpression re(QStringLiteral(R"(((?:https?|wss?)://)[^\s/<>"',;()\]}]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The credential keys, with the password keys of sign-in bodies and query strings.
const QRegularExpression& credential()
{
    static const QRegularExpression re(
        QStringLiteral(R"(\b(api[_-]?key|access[_-]?token|auth[_-]?token|authorization|token|rawpw|pw|password)(\s*"?\s*[:=]\s*"?)((?:(?:Bearer|Basic|MediaBrowser)\s+)?[^\s&"',;<>{}\[\]]+))"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& ipv4()
{
    static const QRegularExpression re(QStringLiteral(R"(\b(?:\d{1,3}\.){3}\d{1,3}\b)"));
    return re;
}

const QRegularExpression& ipv6()
{
    static const QRegularExpression re(QStringLiteral(
        R"((?<![:.\w])(?:(?:[A-Fa-f0-9]{1,4}:){7}[A-Fa-f0-9]{1,4}|[A-Fa-f0-9:]*::[A-Fa-f0-9:]*)(?![:.\w]))"));
    return re;
}

// Replaces every match by the kept groups with the mask at `maskGroup`.
QString replaceKeeping(const QString& text, const QRegularExpression& re, std::initializer_list<int> before,
                       std::initializer_list<int> after = {})
{
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out.append(QStringView(text).mid(last, m.capturedStart() - last));
        for (int group : before)
            out.append(m.captured(group));
        out.append(kMask);
        for (int group : after)
            out.append(m.captured(group));
        last = m.capturedEnd();
    }
    out.append(QStringView(text).mid(last));
    return out;
}

bool containsAny(const QString& lower, std::initializer_list<const char*> words)
{
    for (const char* word : words)
        if (lower.contains(QLatin1String(word)))
            return true;
    return false;
}

} // namespace

QString LogRedactor::redact(const QString& text)
{
    const QString lower = text.toLower();
    QString out = text;
    if (containsAny(lower, {"host", "address", "ip", "server", "url", "uri", "domain", "origin"})) {
        out = replaceKeeping(out, genericKeyValue(), {1, 2}, {4});
        if (lower.contains(QLatin1String("host")))
            out = replaceKeeping(out, hostLookup(), {1});
    }
    if (lower.contains(QLatin1String("://")))
        out = replaceKeeping(out, urlAuthority(), {1});
    if (containsAny(lower, {"key", "token", "auth", "pw", "password"}))
        out = replaceKeeping(out, credential(), {1, 2});
    if (out.contains(QLatin1Char('.')))
        out = replaceKeeping(out, ipv4(), {});
    if (out.contains(QLatin1Char(':')))
        out = replaceKeeping(out, ipv6(), {});
    return out;
}

} // namespace orvane
