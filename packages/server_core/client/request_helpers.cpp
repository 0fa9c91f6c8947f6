#include "server_core/client/request_helpers.h"
#include <nlohmann/json.hpp>

namespace orvane::request {

QString Query::isoUtc(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

Json objectOrEmpty(const Json& body)
{
    return body.is_object() ? body : Json::object();
}

std::vector<Json> objectsOrEmpty(const Json& body)
{
    std::vector<Json> out;
    if (!body.is_array())
        return out;
    for (const auto& e : body)
        if (e.is_object())
            out.push_back(e);
    return out;
}

Json requireObject(const Json& body, const char* what, bool nullIsEmpty)
{
    if (body.is_object())
        return body;
    if (nullIsEmpty && body.is_null())
        return Json::object();
    throw ResponseTypeError(std::string("The server's answer to ") + what + " is not a JSON object");
}

std::vector<Json> requireObjectArray(const Json& body, const char* what)
{
    if (!body.is_array())
        throw ResponseTypeError(std::string("The server's answer to ") + what + " is not a JSON array");
    std::vector<Json> out;
    for (const auto& e : body) {
        if (!e.is_object())
            throw ResponseTypeError(std::string("An entry of the server's answer to ") + what + " is not a JSON object");
        out.push_back(e);
    }
    return out;
}

std::vector<Json> requireObjectArrayAt(const Json& body, const char* key, const char* what)
{
    const Json object = requireObject(body, what);
    if (!object.contains(key) || object[key].is_null())
        return {};
    return requireObjectArray(object[key], what);
}

QString bodyText(const HttpResponse& response)
{
    if (response.data.is_string())
        return QString::fromStdString(response.data.get<std::string>());
    return QString::fromUtf8(response.rawBody);
}

std::optional<int> failureStatus(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpClientException& e) {
        if (e.response())
            return e.response()->status;
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace orvane::request
