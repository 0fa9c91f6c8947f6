#pragma once
// One rule for recognising transient network failures.
#include <exception>

namespace orvane {

class HttpError;

// True for HTTP client errors of kind connection timeout, send timeout, receive timeout or
// connection error; false for every other error (HTTP statuses included).
bool isNetworkException(const std::exception_ptr& error);
bool isNetworkException(const HttpError& error);

// isNetworkException, or a bad response whose status is 408, 429 or 500 and above.
bool isTransientHttpFailure(const std::exception_ptr& error);

} // namespace orvane
