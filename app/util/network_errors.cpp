#include "app/util/network_errors.h"

#include "orvane_net/http_error.h"

namespace orvane {

bool isNetworkException(const HttpError& error)
{
    switch (error.kind()) {
    case HttpErrorKind::connectionTimeout:
    case HttpErrorKind::sendTimeout:
    case HttpErrorKind::receiveTimeout:
    case HttpErrorKind::connectionError:
        return true;
    default:
        return false;
    }
}

bool isNetworkException(const std::exception_ptr& error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& e) {
        return isNetworkException(e);
    } catch (...) {
        return false;
    }
}

bool isTransientHttpFailure(const std::exception_ptr& error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& e) {
        if (isNetworkException(e))
            return true;
        if (e.kind() != HttpErrorKind::badResponse)
            return false;
        const int status = e.status().value_or(0);
        return status == 408 || status == 429 || status >= 500;
    } catch (...) {
        return false;
    }
}

} // namespace orvane
