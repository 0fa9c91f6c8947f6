#include "tls_settings.h"

namespace zerivu {
namespace {

std::optional<std::string> stringOf(const orvane::ChannelValue& value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toStdString();
}

} // namespace

nimbra::EngineTLS::ServerTrustEvaluator untrustedHostRuleFrom(const orvane::ChannelValue& arguments)
{
    const orvane::ChannelValue& enabled = arguments["enabled"];
    std::optional<std::vector<std::string>> hosts;
    const orvane::ChannelValue& list = arguments["hosts"];
    if (list.isList()) {
        std::vector<std::string> names;
        bool allStrings = true;
        for (const orvane::ChannelValue& entry : list.toList()) {
            if (!entry.isString()) {
                allStrings = false;
                break;
            }
            names.push_back(entry.toStdString());
        }
        if (allStrings)
            hosts = std::move(names);
    }
    return buildUntrustedHostRule(enabled.isBool() ? std::optional<bool>(enabled.toBool()) : std::nullopt, hosts);
}

std::vector<ClientCertificateEntry> clientCertificateEntriesFrom(const orvane::ChannelValue& certificates)
{
    std::vector<ClientCertificateEntry> entries;
    for (const orvane::ChannelValue& entry : certificates.toList()) {
        if (!entry.isMap())
            continue;
        entries.push_back({stringOf(entry["host"]), stringOf(entry["p12Base64"]), stringOf(entry["password"])});
    }
    return entries;
}

void applyAllowUntrustedTls(const orvane::ChannelValue& arguments)
{
    installUntrustedHostRule(untrustedHostRuleFrom(arguments));
}

void applyClientCertificates(const orvane::ChannelValue& certificates)
{
    setClientCertificates(clientCertificateEntriesFrom(certificates));
}

} // namespace zerivu
