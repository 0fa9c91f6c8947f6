#include "tls_trust.h"

#include "strict_base64.h"

#include <map>
#include <mutex>

namespace zerivu {
namespace {

using CredentialMap = std::map<std::string, std::shared_ptr<const nimbra::UrlCredential>>;

// The host's table, replaced as a whole under its lock; readers take a reference and look up
// outside the lock.
struct CredentialTable {
    std::mutex lock;
    std::shared_ptr<const CredentialMap> byHost = std::make_shared<CredentialMap>();
};

CredentialTable& credentialTable()
{
    static CredentialTable table;
    return table;
}

std::shared_ptr<const nimbra::UrlCredential> lookUp(const CredentialMap& table, const nimbra::ProtectionSpace& space)
{
    const auto found = table.find(toLowerAscii(space.host));
    return found == table.end() ? nullptr : found->second;
}

} // namespace

std::string toLowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

nimbra::EngineTLS::ServerTrustEvaluator buildUntrustedHostRule(
    std::optional<bool> enabled, const std::optional<std::vector<nimbra::EngineTLS::CertificatePin>>& pins)
{
    if (!enabled.value_or(false) || !pins)
        return {};
    return nimbra::EngineTLS::pinnedCertificateEvaluator(*pins);
}

void installUntrustedHostRule(nimbra::EngineTLS::ServerTrustEvaluator rule)
{
    nimbra::EngineTLS::setServerTrustEvaluator(std::move(rule));
}

void setClientCertificates(const std::vector<ClientCertificateEntry>& entries)
{
    auto table = std::make_shared<CredentialMap>();
    for (const ClientCertificateEntry& entry : entries) {
        if (!entry.host || !entry.p12Base64 || !entry.password)
            continue;
        const std::optional<std::string> bytes = decodeStrictBase64(*entry.p12Base64);
        if (!bytes)
            continue;
        auto credential = nimbra::UrlCredential::fromPkcs12(std::vector<std::uint8_t>(bytes->begin(), bytes->end()),
                                                            *entry.password);
        if (!credential)
            continue;
        (*table)[toLowerAscii(*entry.host)] = std::move(credential);
    }
    std::shared_ptr<const CredentialMap> snapshot = std::move(table);
    {
        std::lock_guard guard(credentialTable().lock);
        credentialTable().byHost = snapshot;
    }
    if (snapshot->empty()) {
        nimbra::EngineTLS::setClientCredentialProvider({});
        return;
    }
    nimbra::EngineTLS::setClientCredentialProvider(
        [snapshot](const nimbra::ProtectionSpace& space) { return lookUp(*snapshot, space); });
}

std::shared_ptr<const nimbra::UrlCredential> credentialFor(const nimbra::ProtectionSpace& space)
{
    std::shared_ptr<const CredentialMap> current;
    {
        std::lock_guard guard(credentialTable().lock);
        current = credentialTable().byHost;
    }
    return lookUp(*current, space);
}

} // namespace zerivu
