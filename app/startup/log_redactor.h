#pragma once
// The redaction every diagnostic line goes through before it is stored or written to the
// console: URL authorities, the values of host, address, server, URL and origin keys, host
// names in look-up failures, credential values (api_key, access_token, auth_token,
// authorization, token, and the password keys pw, rawpw and password, with the Bearer, Basic
// and MediaBrowser schemes) and IPv4 and IPv6 literals become "[REDACTED]".
#include <QString>

namespace orvane {

class LogRedactor {
public:
    static QString redact(const QString& text);
};

} // namespace orvane
