#pragma once
// Small helpers the server API objects share: ordered query building and the readers that
// normalise or check the shape of an answer.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>
#include <vector>

#include "server_core/network/http_client.h"

namespace orvane::request {

inline QString boolText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

// Query pairs in the order they are added; absent values add no key.
class Query {
public:
    QueryPairs pairs;
    Query& text(const QString& key, const std::optional<QString>& v)
    {
        if (v)
            pairs.append({key, *v});
        return *this;
    }
    Query& nonEmpty(const QString& key, const std::optional<QString>& v)
    {
        if (v && !v->isEmpty())
            pairs.append({key, *v});
        return *this;
    }
    Query& num(const QString& key, const std::optional<qint64>& v)
    {
        if (v)
            pairs.append({key, QString::number(*v)});
        return *this;
    }
    Query& flag(const QString& key, const std::optional<bool>& v)
    {
        if (v)
            pairs.append({key, boolText(*v)});
        return *this;
    }
    Query& time(const QString& key, const std::optional<QDateTime>& v)
    {
        if (v)
            pairs.append({key, isoUtc(*v)});
        return *this;
    }
    operator QueryPairs() const { return pairs; } // NOLINT: hand over as the request's query

    // UTC ISO 8601 with milliseconds and a final "Z".
    static QString isoUtc(const QDateTime& time);
};

// The answer when it is an object, else an empty object.
Json objectOrEmpty(const Json& body);
// The object entries of an array; an answer that is not an array gives an empty list.
std::vector<Json> objectsOrEmpty(const Json& body);
// The answer must be an object (JSON null counts as empty when `nullIsEmpty`).
Json requireObject(const Json& body, const char* what, bool nullIsEmpty = false);
// The answer must be an array of objects.
std::vector<Json> requireObjectArray(const Json& body, const char* what);
// An object's list under `key`: absent or null gives an empty list; else it must be an
// array whose entries are objects.
std::vector<Json> requireObjectArrayAt(const Json& body, const char* key, const char* what);
// Reads a body answered as text (a JSON string or the raw bytes).
QString bodyText(const HttpResponse& response);

// The HTTP status of a server-client failure that carries a response, else none.
std::optional<int> failureStatus(const std::exception_ptr& failure);

} // namespace orvane::request
