#include "app/ui/components/describe_error.h"

#include "app/l10n/current_app_locale.h"

#include "server_core/network/http_types.h"

#include <nlohmann/json.hpp>

namespace orvane {

ErrorMessages ErrorMessages::fromCatalogue()
{
    const AppLocalizations catalogue = currentAppLocalizations();
    ErrorMessages messages;
    messages.unableToConnectToServer = catalogue.tr(u"unableToConnectToServer");
    messages.adminServerReturnedHttp = [catalogue](int status) {
        return catalogue.message(u"adminServerReturnedHttp", {status});
    };
    messages.adminUnknownError = catalogue.tr(u"adminUnknownError");
    return messages;
}

namespace {

using Json = nlohmann::ordered_json;

std::optional<QString> shortened(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (trimmed.size() > 200)
        return trimmed.left(200) + QStringLiteral("...");
    return trimmed;
}

// Texts that mark a failure to reach the server, in the wording of the platform's sockets and
// TLS layer as well as the usual exception names.
bool mentionsUnreachableServer(const QString& text)
{
    static const char* const phrases[] = {
        "socketexception", "handshakeexception", "failed host lookup", "connection refused",
        "connection reset", "network is unreachable", "no route to host", "host not found",
        "remote host closed", "connection closed", "ssl handshake failed", "network unreachable",
    };
    const QString lower = text.toLower();
    for (const char* phrase : phrases)
        if (lower.contains(QLatin1String(phrase)))
            return true;
    return false;
}

bool causeIsUnreachable(HttpFailureCause cause)
{
    switch (cause) {
    case HttpFailureCause::connectionRefused:
    case HttpFailureCause::hostUnreachable:
    case HttpFailureCause::hostLookup:
    case HttpFailureCause::timeout:
    case HttpFailureCause::certificateUntrusted:
    case HttpFailureCause::clientCertificateRejected:
    case HttpFailureCause::tlsAlert:
    case HttpFailureCause::connectionClosed:
        return true;
    default:
        return false;
    }
}

std::optional<QString> detailOfBody(const QByteArray& raw, const Json& decoded)
{
    if (!decoded.is_null() && !decoded.is_string())
        return serverErrorDetail(decoded);
    if (decoded.is_string())
        return serverErrorDetail(QString::fromStdString(decoded.get<std::string>()));
    if (!raw.isEmpty()) {
        const Json parsed = Json::parse(raw.constBegin(), raw.constEnd(), nullptr, false);
        if (!parsed.is_discarded() && parsed.is_object())
            return serverErrorDetail(parsed);
        return serverErrorDetail(QString::fromUtf8(raw));
    }
    return std::nullopt;
}

QString describeHttpFailure(const HttpError& failure, const ErrorMessages& messages)
{
    switch (failure.kind()) {
    case HttpErrorKind::badResponse:
    case HttpErrorKind::cancel:
    case HttpErrorKind::unknown:
        break;
    default:
        return messages.unableToConnectToServer;
    }
    const auto* client = dynamic_cast<const HttpClientException*>(&failure);
    std::optional<int> status = failure.status();
    if (client && client->response()) {
        if (auto detail = detailOfBody(client->response()->rawBody, client->response()->data))
            return *detail;
        status = client->response()->status;
    } else if (failure.status()) {
        if (auto detail = detailOfBody(failure.body(), Json()))
            return *detail;
    }
    if (status && (*status < 200 || *status > 299))
        return messages.adminServerReturnedHttp(*status);
    if ((client && causeIsUnreachable(client->cause()))
        || mentionsUnreachableServer(failure.message()))
        return messages.unableToConnectToServer;
    return messages.adminUnknownError;
}

} // namespace

std::optional<QString> serverErrorDetail(const Json& body)
{
    if (!body.is_object())
        return std::nullopt;
    for (const char* key : {"message", "Message", "error", "detail", "title"}) {
        auto it = body.find(key);
        if (it != body.end() && it->is_string() && !QString::fromStdString(it->get<std::string>()).trimmed().isEmpty())
            return shortened(QString::fromStdString(it->get<std::string>()));
    }
    auto errors = body.find("errors");
    if (errors != body.end() && errors->is_array() && !errors->empty() && (*errors)[0].is_object()) {
        auto message = (*errors)[0].find("message");
        if (message != (*errors)[0].end() && message->is_string())
            return shortened(QString::fromStdString(message->get<std::string>()));
    }
    return std::nullopt;
}

std::optional<QString> serverErrorDetail(const QString& body)
{
    if (body.contains(QLatin1Char('<')))
        return std::nullopt;
    return shortened(body);
}

QString describeError(const std::exception_ptr& error, const ErrorMessages& messages)
{
    try {
        if (error)
            std::rethrow_exception(error);
        return messages.adminUnknownError;
    } catch (const HttpError& failure) {
        return describeHttpFailure(failure, messages);
    } catch (const TimeoutException&) {
        return messages.unableToConnectToServer;
    } catch (const std::exception& other) {
        QString text = QString::fromUtf8(other.what());
        if (text.startsWith(QLatin1String("Exception: ")))
            text = text.mid(11);
        return text;
    } catch (...) {
        return messages.adminUnknownError;
    }
}

} // namespace orvane
