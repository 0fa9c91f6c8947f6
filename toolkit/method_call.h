#pragma once
// The two halves of a method call over a channel: the call (method name and arguments) and
// its result (success with a value, an error with code, message and details, or
// "not implemented", which is also the answer when no handler is set on the channel).
#include "channel_value.h"

#include <QString>
#include <exception>
#include <string>

namespace orvane {

struct MethodCall {
    QString method;
    ChannelValue arguments;

    // Convenience lookup into map arguments: null when absent or when the arguments are no map.
    const ChannelValue& argument(QStringView key) const { return arguments[key]; }
    const ChannelValue& argument(const char* key) const { return arguments[key]; }
    bool hasArgument(QStringView key) const { return arguments.contains(key); }
};

class MethodResult {
public:
    enum class Kind { Success, Error, NotImplemented };

    // A default-constructed result is "not implemented".
    MethodResult() = default;

    static MethodResult success(ChannelValue value = {});
    static MethodResult error(QString code, QString message = {}, ChannelValue details = {});
    static MethodResult notImplemented();

    Kind kind() const { return m_kind; }
    bool isSuccess() const { return m_kind == Kind::Success; }
    bool isError() const { return m_kind == Kind::Error; }
    bool isNotImplemented() const { return m_kind == Kind::NotImplemented; }

    // The success value (null for the other kinds).
    const ChannelValue& value() const { return m_value; }
    // Error parts (empty unless isError()).
    const QString& errorCode() const { return m_code; }
    const QString& errorMessage() const { return m_message; }
    const ChannelValue& errorDetails() const { return m_details; }

    bool operator==(const MethodResult& other) const;
    bool operator!=(const MethodResult& other) const { return !(*this == other); }
    QString toDebugString() const;

private:
    Kind m_kind = Kind::NotImplemented;
    ChannelValue m_value;
    QString m_code;
    QString m_message;
    ChannelValue m_details;
};

// A handler may throw this to answer an error; any other exception thrown by a handler is
// answered as the error "handler_failed" with the exception's text as message.
class ChannelError : public std::exception {
public:
    ChannelError(QString code, QString message = {}, ChannelValue details = {});
    const char* what() const noexcept override { return m_what.c_str(); }
    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }
    const ChannelValue& details() const { return m_details; }
    MethodResult toResult() const { return MethodResult::error(m_code, m_message, m_details); }

private:
    QString m_code;
    QString m_message;
    ChannelValue m_details;
    std::string m_what;
};

void PrintTo(const MethodResult& result, std::ostream* os);

} // namespace orvane

Q_DECLARE_METATYPE(orvane::MethodResult)
