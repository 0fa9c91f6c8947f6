#pragma once
// The one line shown to the user for a failed server call: the server's own explanation when
// it sent one, else the HTTP status, else "Unable to connect to server" for failures that never
// reached it, else the error's text.
#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace orvane {

// The texts of the current locale.
struct ErrorMessages {
    QString unableToConnectToServer = QStringLiteral("Unable to connect to server");
    std::function<QString(int)> adminServerReturnedHttp = [](int status) {
        return QStringLiteral("Server returned HTTP %1").arg(status);
    };
    QString adminUnknownError = QStringLiteral("Unknown error");

    // The same texts from the message catalogue of the current locale.
    static ErrorMessages fromCatalogue();
};

// A wait with a time limit that ran out (outside the HTTP client).
class TimeoutException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QString describeError(const std::exception_ptr& error, const ErrorMessages& messages = ErrorMessages::fromCatalogue());

// The server's explanation in a decoded JSON body, or none; at most 200 characters and "...".
std::optional<QString> serverErrorDetail(const nlohmann::ordered_json& body);
std::optional<QString> serverErrorDetail(const QString& body);

} // namespace orvane
