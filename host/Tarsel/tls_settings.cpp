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
    std::optional<std::vector<nimbra::EngineTLS::CertificatePin>> pins;
    const orvane::ChannelValue& list = arguments["hosts"];
    if (list.isList()) {
        std::vector<nimbra::EngineTLS::CertificatePin> entries;
        bool allPins = true;
        for (const orvane::ChannelValue& entry : list.toList()) {
            const std::optional<std::string> host = entry.isMap() ? stringOf(entry["host"]) : std::nullopt;
            const std::optional<std::string> sha256 = entry.isMap() ? stringOf(entry["sha256"]) : std::nullopt;
            const orvane::ChannelValue& port = entry.isMap() ? entry["port"] : entry;
            if (!host || !sha256 || !port.isInt() || port.toInt() <= 0 || port.toInt() > 65535) {
                allPins = false;
                break;
            }
            entries.push_back({*host, static_cast<int>(port.toInt()), *sha256});
        }
        if (allPins)
            pins = std::move(entries);
    }
    return buildUntrustedHostRule(enabled.isBool() ? std::optional<bool>(enabled.toBool()) : std::nullopt, pins);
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
