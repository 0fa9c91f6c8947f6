#include "route_table.h"

#include "destinations.h"

#include <QStringList>

namespace orvane {
namespace {

QStringList segmentsOf(const QString& path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString joinPattern(const QString& parent, const QString& child)
{
    if (parent.isEmpty())
        return child;
    if (parent.endsWith(QLatin1Char('/')))
        return parent + child;
    return parent + QLatin1Char('/') + child;
}

// Matches the pattern's segments against the start of `segments`; the count consumed, or -1.
int matchSegments(const QStringList& pattern, const QStringList& segments, int from, QHash<QString, QString>& values)
{
    if (from + pattern.size() > segments.size())
        return -1;
    QHash<QString, QString> found;
    for (int i = 0; i < pattern.size(); ++i) {
        const QString& part = pattern[i];
        const QString& segment = segments[from + i];
        if (part.startsWith(QLatin1Char(':'))) {
            found.insert(part.mid(1), QString::fromUtf8(QByteArray::fromPercentEncoding(segment.toUtf8())));
        } else if (part != segment) {
            return -1;
        }
    }
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        values.insert(it.key(), it.value());
    return static_cast<int>(pattern.size());
}

bool matchInto(const std::vector<RouteDef>& routes, const QStringList& segments, int from, const QString& parentPattern,
               const QHash<QString, QString>& parentValues, std::vector<RouteMatch>& out)
{
    for (const RouteDef& route : routes) {
        if (route.isShell) {
            std::vector<RouteMatch> inner;
            if (matchInto(route.children, segments, from, parentPattern, parentValues, inner)) {
                out.push_back({&route, parentPattern, QString(), parentValues});
                out.insert(out.end(), inner.begin(), inner.end());
                return true;
            }
            continue;
        }
        QHash<QString, QString> values = parentValues;
        const QStringList pattern = segmentsOf(route.pattern);
        const int used = matchSegments(pattern, segments, from, values);
        if (used < 0)
            continue;
        const QString full = route.pattern.startsWith(QLatin1Char('/')) ? route.pattern
                                                                         : joinPattern(parentPattern, route.pattern);
        const int end = from + used;
        RouteMatch match{&route, full, QLatin1Char('/') + segments.mid(0, end).join(QLatin1Char('/')), values};
        if (end == segments.size()) {
            out.push_back(match);
            return true;
        }
        std::vector<RouteMatch> inner;
        if (!route.children.empty() && matchInto(route.children, segments, end, full, values, inner)) {
            out.push_back(match);
            out.insert(out.end(), inner.begin(), inner.end());
            return true;
        }
    }
    return false;
}

} // namespace

Location Location::parse(const QString& text)
{
    Location result;
    result.location = text;
    const qsizetype q = text.indexOf(QLatin1Char('?'));
    QString path = q < 0 ? text : text.left(q);
    const qsizetype hash = path.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        path = path.left(hash);
    result.path = path.isEmpty() ? QStringLiteral("/") : path;
    if (q >= 0) {
        QString query = text.mid(q + 1);
        const qsizetype fragment = query.indexOf(QLatin1Char('#'));
        if (fragment >= 0)
            query = query.left(fragment);
        for (const QString& pair : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            const QString key = decodeQueryComponent(eq < 0 ? pair : pair.left(eq));
            const QString value = eq < 0 ? QString() : decodeQueryComponent(pair.mid(eq + 1));
            result.query.emplace_back(key, value);
        }
    }
    return result;
}

std::optional<QString> Location::queryValue(const QString& key) const
{
    for (const auto& [k, v] : query) {
        if (k == key)
            return v;
    }
    return std::nullopt;
}

std::vector<RouteMatch> matchRoutes(const std::vector<RouteDef>& routes, const QString& path)
{
    std::vector<RouteMatch> out;
    const QStringList segments = segmentsOf(path);
    if (segments.isEmpty()) {
        // Only a route whose pattern is "/" matches the root.
        for (const RouteDef& route : routes) {
            if (!route.isShell && route.pattern == QLatin1String("/")) {
                out.push_back({&route, route.pattern, QStringLiteral("/"), {}});
                break;
            }
        }
        return out;
    }
    matchInto(routes, segments, 0, QString(), {}, out);
    return out;
}

} // namespace orvane
