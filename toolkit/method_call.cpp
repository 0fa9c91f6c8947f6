#include "method_call.h"

#include <ostream>

namespace orvane {

MethodResult MethodResult::success(ChannelValue value)
{
    MethodResult r;
    r.m_kind = Kind::Success;
    r.m_value = std::move(value);
    return r;
}

MethodResult MethodResult::error(QString code, QString message, ChannelValue details)
{
    MethodResult r;
    r.m_kind = Kind::Error;
    r.m_code = std::move(code);
    r.m_message = std::move(message);
    r.m_details = std::move(details);
    return r;
}

MethodResult MethodResult::notImplemented()
{
    return MethodResult();
}

bool MethodResult::operator==(const MethodResult& other) const
{
    return m_kind == other.m_kind && m_value == other.m_value && m_code == other.m_code
        && m_message == other.m_message && m_details == other.m_details;
}

QString MethodResult::toDebugString() const
{
    switch (m_kind) {
    case Kind::Success: return QStringLiteral("success(%1)").arg(m_value.toDebugString());
    case Kind::Error:
        return QStringLiteral("error(%1, \"%2\", %3)").arg(m_code, m_message, m_details.toDebugString());
    case Kind::NotImplemented: return QStringLiteral("notImplemented");
    }
    return {};
}

void PrintTo(const MethodResult& result, std::ostream* os)
{
    *os << result.toDebugString().toStdString();
}

ChannelError::ChannelError(QString code, QString message, ChannelValue details)
    : m_code(std::move(code))
    , m_message(std::move(message))
    , m_details(std::move(details))
    , m_what((m_code + QStringLiteral(": ") + m_message).toStdString())
{
}

} // namespace orvane
