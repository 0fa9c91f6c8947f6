#include "hls_server/hls_origin_relay.h"
#include "hls_server/server_text.h"

#include "diagnostics/engine_log.h"
#include "source/credential_scope.h"
#include "platform/url_session.h"
#include "platform/url_types.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <stdexcept>

namespace nimbra {

namespace {

constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;

void logRelay(const std::string& line)
{
    EngineLog::log(line, EngineLog::Category::hlsServer, EngineLog::Level::info);
}

std::string base64UrlEncode(const std::vector<unsigned char>& bytes)
{
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                       static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    for (char& c : text) {
        if (c == '+') c = '-';
        else if (c == '/') c = '_';
    }
    while (!text.empty() && text.back() == '=')
        text.pop_back();
    return text;
}

std::optional<std::vector<unsigned char>> base64UrlDecode(std::string text)
{
    for (char& c : text) {
        if (c == '-') c = '+';
        else if (c == '_') c = '/';
    }
    while (text.size() % 4 != 0)
        text.push_back('=');
    if (text.empty())
        return std::nullopt;
    std::vector<unsigned char> bytes(text.size() / 4 * 3);
    const int length = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    if (length < 0)
        return std::nullopt;
    std::size_t padding = 0;
    for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it)
        ++padding;
    bytes.resize(static_cast<std::size_t>(length) - std::min<std::size_t>(padding, static_cast<std::size_t>(length)));
    return bytes;
}

std::string cleanHeaderValue(const std::string& value)
{
    std::string out;
    for (unsigned char c : value)
        if (c >= 32 && c != 127)
            out.push_back(static_cast<char>(c));
    return out.size() > 512 ? out.substr(0, 512) : out;
}

std::string reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 502: return "Bad Gateway";
    default: return "Status " + std::to_string(status);
    }
}

// Replaces invalid UTF-8 sequences with U+FFFD.
std::string repairUtf8(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8SequenceLength(text, i);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

} // namespace

std::shared_ptr<HLSOriginRelay> HLSOriginRelay::create(std::int64_t heldBodyLimit, std::int64_t pendingLimit)
{
    return std::shared_ptr<HLSOriginRelay>(new HLSOriginRelay(heldBodyLimit, pendingLimit));
}

HLSOriginRelay::HLSOriginRelay(std::int64_t heldBodyLimit, std::int64_t pendingLimit)
    : _heldBodyLimit(heldBodyLimit), _pendingLimit(pendingLimit)
{
    if (RAND_priv_bytes(_sealingKey.data(), static_cast<int>(_sealingKey.size())) != 1 ||
        RAND_priv_bytes(_nonceKey.data(), static_cast<int>(_nonceKey.size())) != 1)
        throw std::runtime_error("HLSOriginRelay: no secure random bytes");
    UrlSessionConfiguration configuration;
    configuration.name = "nimbra.relay";
    configuration.requestTimeout = std::chrono::seconds(30);
    configuration.resourceTimeout = std::chrono::seconds(120);
    _session = UrlSession::create(std::move(configuration));
}

HLSOriginRelay::~HLSOriginRelay()
{
    if (_session)
        _session->invalidateAndCancel();
}

std::optional<std::string> HLSOriginRelay::originKey(const std::string& url)
{
    auto parts = UrlParts::parse(url);
    if (!parts || (parts->scheme != "http" && parts->scheme != "https") || parts->host.empty())
        return std::nullopt;
    const std::string host = parts->host.find(':') != std::string::npos ? "[" + parts->host + "]" : parts->host;
    std::string key = parts->scheme + "://" + toLower(host);
    if (parts->port >= 0)
        key += ":" + std::to_string(parts->port);
    return key;
}

std::optional<std::string> HLSOriginRelay::advertise(const std::string& url,
                                                     const std::map<std::string, std::string>& headers)
{
    auto key = originKey(url);
    if (!key)
        return std::nullopt;
    std::lock_guard lock(_stateLock);
    _allowedOrigins.insert(*key);
    if (std::find(_credentialAnchors.begin(), _credentialAnchors.end(), url) == _credentialAnchors.end())
        _credentialAnchors.push_back(url);
    if (!headers.empty())
        _credentialHeaders = headers;
    return key;
}

std::optional<std::string> HLSOriginRelay::admit(const std::string& url)
{
    auto key = originKey(url);
    if (!key)
        return std::nullopt;
    std::lock_guard lock(_stateLock);
    _allowedOrigins.insert(*key);
    return key;
}

std::optional<std::string> HLSOriginRelay::sealReference(const std::string& url) const
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (!HMAC(EVP_sha256(), _nonceKey.data(), static_cast<int>(_nonceKey.size()),
              reinterpret_cast<const unsigned char*>(url.data()), url.size(), digest, &digestLength))
        return std::nullopt;
    std::vector<unsigned char> sealed(kNonceBytes + url.size() + kTagBytes);
    std::copy(digest, digest + kNonceBytes, sealed.begin());
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int length = 0;
    const bool ok = context && EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                    EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1 &&
                    EVP_EncryptInit_ex(context, nullptr, nullptr, _sealingKey.data(), sealed.data()) == 1 &&
                    EVP_EncryptUpdate(context, sealed.data() + kNonceBytes, &length,
                                      reinterpret_cast<const unsigned char*>(url.data()), static_cast<int>(url.size())) == 1 &&
                    EVP_EncryptFinal_ex(context, sealed.data() + kNonceBytes + length, &length) == 1 &&
                    EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, kTagBytes,
                                        sealed.data() + kNonceBytes + url.size()) == 1;
    EVP_CIPHER_CTX_free(context);
    if (!ok)
        return std::nullopt;
    return base64UrlEncode(sealed);
}

std::optional<std::string> HLSOriginRelay::openReference(const std::string& reference) const
{
    auto sealed = base64UrlDecode(reference);
    if (!sealed || sealed->size() < kNonceBytes + kTagBytes)
        return std::nullopt;
    const std::size_t textLength = sealed->size() - kNonceBytes - kTagBytes;
    std::string text(textLength, '\0');
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int length = 0;
    const bool ok =
        context && EVP_DecryptInit_ex(context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1 &&
        EVP_DecryptInit_ex(context, nullptr, nullptr, _sealingKey.data(), sealed->data()) == 1 &&
        EVP_DecryptUpdate(context, reinterpret_cast<unsigned char*>(text.data()), &length,
                          sealed->data() + kNonceBytes, static_cast<int>(textLength)) == 1 &&
        EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, kTagBytes,
                            sealed->data() + kNonceBytes + textLength) == 1 &&
        EVP_DecryptFinal_ex(context, reinterpret_cast<unsigned char*>(text.data()) + length, &length) == 1;
    EVP_CIPHER_CTX_free(context);
    if (!ok || text.empty() || !UrlParts::parse(text))
        return std::nullopt;
    return text;
}

std::optional<std::string> HLSOriginRelay::relayTarget(const std::string& query) const
{
    std::optional<std::string> target;
    std::vector<std::string> kept;
    std::size_t start = 0;
    while (start <= query.size()) {
        auto end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string piece = query.substr(start, end - start);
        start = end + 1;
        if (piece.empty())
            continue;
        const auto equals = piece.find('=');
        if (equals != std::string::npos && piece.compare(0, equals, "ref") == 0) {
            auto opened = openReference(piece.substr(equals + 1));
            if (!opened)
                return std::nullopt;
            target = std::move(opened);
            continue;
        }
        kept.push_back(piece);
    }
    if (!target)
        return std::nullopt;
    if (kept.empty())
        return target;
    std::string joined;
    for (const auto& piece : kept)
        joined += (joined.empty() ? "" : "&") + piece;
    const auto hash = target->find('#');
    std::string url = target->substr(0, hash);
    url += (url.find('?') == std::string::npos ? "?" : (url.back() == '?' ? "" : "&")) + joined;
    if (hash != std::string::npos)
        url += target->substr(hash);
    return url;
}

std::string HLSOriginRelay::relayURL(const std::string& reference, const std::string& host, std::uint16_t port,
                                     const std::string& pathToken) const
{
    return "http://" + host + ":" + std::to_string(port) + "/" + pathToken + "/nimbra-origin-relay?ref=" + reference;
}

std::string HLSOriginRelay::rewritePlaylist(const std::string& text, const std::string& base, const std::string& host,
                                            std::uint16_t port, const std::string& pathToken, bool absoluteOnly)
{
    std::set<std::string> collected;
    auto relay = [&](const std::string& uri) -> std::optional<std::string> {
        if (absoluteOnly) {
            auto parts = UrlParts::parse(uri);
            if (!parts || parts->host.empty())
                return std::nullopt;
        }
        auto absolute = resolveUrl(base, uri);
        if (!absolute)
            return std::nullopt;
        auto reference = sealReference(*absolute);
        if (!reference)
            return std::nullopt;
        if (auto key = originKey(*absolute))
            collected.insert(*key);
        return relayURL(*reference, host, port, pathToken);
    };

    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string trimmedLine = trimmedWhitespace(line);
        if (trimmedLine.empty()) {
            lines.push_back(line);
        } else if (trimmedLine[0] != '#') {
            lines.push_back(relay(trimmedLine).value_or(trimmedLine));
        } else {
            const auto attribute = line.find("URI=\"");
            if (attribute != std::string::npos) {
                const auto open = attribute + 5;
                const auto close = line.find('"', open);
                if (close != std::string::npos && close > open) {
                    if (auto relayed = relay(line.substr(open, close - open)))
                        line = line.substr(0, open) + *relayed + line.substr(close);
                }
            }
            lines.push_back(line);
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    {
        std::lock_guard lock(_stateLock);
        _allowedOrigins.insert(collected.begin(), collected.end());
    }
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        out += (i ? "\n" : "") + lines[i];
    return out;
}

std::optional<HLSOriginRelay::Outcome>
HLSOriginRelay::handleRelayRequest(const std::string& query, const std::optional<std::string>& hostHeader,
                                   const std::optional<std::string>& range, std::uint16_t port,
                                   const std::string& pathToken, const HeadWriter& writeHead,
                                   const BodyWriter& writeBody)
{
    auto target = relayTarget(query);
    if (!target)
        return std::nullopt;
    auto key = originKey(*target);
    if (!key)
        return std::nullopt;
    bool allowed = false;
    std::map<std::string, std::string> headers;
    {
        std::lock_guard lock(_stateLock);
        allowed = _allowedOrigins.count(*key) > 0;
        HttpHeaders given;
        for (const auto& [name, value] : _credentialHeaders)
            given.add(name, value);
        const HttpHeaders scoped = CredentialScope::headers(*target, given, _credentialAnchors);
        for (const auto& [name, value] : scoped.fields())
            headers[name] = value;
    }
    if (!allowed) {
        logRelay("[HLSOriginRelay] -> 403 origin was never advertised: " + *key);
        return Outcome(Response{403, {}, "text/plain", std::nullopt});
    }
    Upstream upstream = fetchUpstream(*target, headers, range, writeHead, writeBody);
    if (auto* streamed = std::get_if<Streamed>(&upstream))
        return Outcome(*streamed);
    if (std::holds_alternative<Failed>(upstream))
        return Outcome(Response{502, {}, "text/plain", std::nullopt});
    auto& held = std::get<Fetched>(upstream);
    if (held.status >= 200 && held.status <= 299 && isPlaylist(*target, held.contentType)) {
        std::string rewriteHost = "127.0.0.1";
        if (hostHeader && !hostHeader->empty()) {
            std::string candidate;
            if ((*hostHeader)[0] == '[') {
                const auto bracket = hostHeader->find(']');
                candidate = bracket == std::string::npos ? *hostHeader : hostHeader->substr(0, bracket + 1);
            } else {
                candidate = hostHeader->substr(0, hostHeader->find(':'));
            }
            if (!candidate.empty())
                rewriteHost = candidate;
        }
        std::string body = rewritePlaylist(repairUtf8(held.body), *target, rewriteHost, port, pathToken, false);
        return Outcome(Response{200, std::move(body), "application/vnd.apple.mpegurl", std::nullopt});
    }
    return Outcome(Response{held.status, std::move(held.body), held.contentType.value_or("application/octet-stream"),
                            held.contentRange});
}

std::optional<int> HLSOriginRelay::upstreamTrustRefusalCode() const
{
    std::lock_guard lock(_stateLock);
    return _upstreamTrustRefusalCode;
}

int HLSOriginRelay::cappedFetchCount() const
{
    std::lock_guard lock(_stateLock);
    return _cappedFetchCount;
}

std::string HLSOriginRelay::responseHead(int status, const std::string& contentType,
                                         const std::optional<std::string>& contentRange, std::int64_t length)
{
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) +
                       "\r\nContent-Length: " + std::to_string(length) + "\r\nContent-Type: " + cleanHeaderValue(contentType) +
                       "\r\n";
    if (contentRange)
        head += "Content-Range: " + cleanHeaderValue(*contentRange) + "\r\n";
    head += "Accept-Ranges: bytes\r\nCache-Control: no-cache\r\nConnection: keep-alive\r\n\r\n";
    return head;
}

} // namespace nimbra
