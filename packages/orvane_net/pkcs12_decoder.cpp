#include "orvane_net/pkcs12_decoder.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTimeZone>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

namespace orvane {

QString pkcs12ErrorName(Pkcs12Error error)
{
    switch (error) {
    case Pkcs12Error::invalid: return QStringLiteral("invalid");
    case Pkcs12Error::unsupported: return QStringLiteral("unsupported");
    case Pkcs12Error::wrongPassword: return QStringLiteral("wrongPassword");
    case Pkcs12Error::tooExpensive: return QStringLiteral("tooExpensive");
    }
    return QStringLiteral("invalid");
}

Pkcs12Exception::Pkcs12Exception(Pkcs12Error error)
    : error_(error)
    , text_("Pkcs12Exception(" + pkcs12ErrorName(error).toStdString() + ")")
{
}

namespace {

[[noreturn]] void fail(Pkcs12Error error)
{
    throw Pkcs12Exception(error);
}

// ---------------------------------------------------------------------------------------
// Object identifiers
namespace oid {
constexpr const char* data = "1.2.840.113549.1.7.1";
constexpr const char* encryptedData = "1.2.840.113549.1.7.6";
constexpr const char* keyBag = "1.2.840.113549.1.12.10.1.1";
constexpr const char* pkcs8ShroudedKeyBag = "1.2.840.113549.1.12.10.1.2";
constexpr const char* certBag = "1.2.840.113549.1.12.10.1.3";
constexpr const char* safeContentsBag = "1.2.840.113549.1.12.10.1.6";
constexpr const char* x509Certificate = "1.2.840.113549.1.9.22.1";
constexpr const char* localKeyId = "1.2.840.113549.1.9.21";
constexpr const char* commonName = "2.5.4.3";
constexpr const char* pbes2 = "1.2.840.113549.1.5.13";
constexpr const char* pbkdf2 = "1.2.840.113549.1.5.12";
constexpr const char* hmacWithSha1 = "1.2.840.113549.2.7";
constexpr const char* pbeSha3Des3 = "1.2.840.113549.1.12.1.3";
constexpr const char* sha1 = "1.3.14.3.2.26";
} // namespace oid

// Iteration counts above this are refused as malformed: they would only stall the caller.
constexpr std::uint64_t kMaxIterations = 10'000'000;
constexpr int kMaxDepth = 64;

// The key-derivation iterations the current decode may still spend (none set: no limit).
thread_local std::uint64_t* remainingIterations = nullptr;

// Charged before each derivation runs, so a bundle of many expensive bags stops at the budget.
void chargeIterations(std::uint64_t iterations)
{
    if (!remainingIterations)
        return;
    if (iterations > *remainingIterations)
        fail(Pkcs12Error::tooExpensive);
    *remainingIterations -= iterations;
}

// ---------------------------------------------------------------------------------------
// BER/DER reader

struct Asn1 {
    std::uint8_t tag = 0;
    const std::uint8_t* content = nullptr;
    std::size_t contentLength = 0;
    const std::uint8_t* raw = nullptr;
    std::size_t rawLength = 0;
    std::vector<Asn1> children;

    bool constructed() const { return tag & 0x20; }

    const Asn1& child(std::size_t i) const
    {
        if (i >= children.size())
            fail(Pkcs12Error::invalid);
        return children[i];
    }

    QByteArray contentBytes() const { return QByteArray(reinterpret_cast<const char*>(content), qsizetype(contentLength)); }
    QByteArray rawBytes() const { return QByteArray(reinterpret_cast<const char*>(raw), qsizetype(rawLength)); }

    std::optional<QString> oid() const
    {
        if (tag != 0x06 || contentLength == 0)
            return std::nullopt;
        QString out = QString::number(content[0] / 40) + QLatin1Char('.') + QString::number(content[0] % 40);
        std::uint64_t arc = 0;
        int bits = 0;
        for (std::size_t i = 1; i < contentLength; ++i) {
            arc = (arc << 7) | (content[i] & 0x7F);
            bits += 7;
            if (bits > 63)
                fail(Pkcs12Error::invalid);
            if (!(content[i] & 0x80)) {
                out += QLatin1Char('.') + QString::number(arc);
                arc = 0;
                bits = 0;
            }
        }
        return out;
    }

    QString oidText() const { return oid().value_or(QString()); }

    QByteArray octets() const
    {
        if (!constructed())
            return contentBytes();
        QByteArray out;
        for (const auto& c : children)
            out += c.octets();
        return out;
    }

    std::uint64_t intValue() const
    {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < contentLength; ++i) {
            if (value >> 56)
                fail(Pkcs12Error::invalid);
            value = (value << 8) | content[i];
        }
        return value;
    }
};

// Reads one element at `offset` of data[0..limit); returns it and the offset after it.
std::pair<Asn1, std::size_t> readElement(const std::uint8_t* data, std::size_t limit, std::size_t offset, int depth = 0)
{
    if (depth > kMaxDepth || offset >= limit)
        fail(Pkcs12Error::invalid);
    Asn1 el;
    el.tag = data[offset];
    if ((el.tag & 0x1F) == 0x1F)
        fail(Pkcs12Error::invalid);
    if (offset + 1 >= limit)
        fail(Pkcs12Error::invalid);
    const std::uint8_t first = data[offset + 1];
    std::size_t pos = offset + 2;
    el.raw = data + offset;
    el.content = data + pos;
    if (first == 0x80) {
        if (!el.constructed())
            fail(Pkcs12Error::invalid);
        while (true) {
            if (pos + 1 < limit && data[pos] == 0 && data[pos + 1] == 0)
                break;
            auto [child, next] = readElement(data, limit, pos, depth + 1);
            el.children.push_back(std::move(child));
            pos = next;
        }
        el.contentLength = pos - (offset + 2);
        el.rawLength = pos + 2 - offset;
        return {std::move(el), pos + 2};
    }
    std::size_t length = 0;
    if (first < 0x80) {
        length = first;
    } else {
        const std::size_t count = first & 0x7F;
        if (count > 8 || pos + count > limit)
            fail(Pkcs12Error::invalid);
        for (std::size_t i = 0; i < count; ++i) {
            if (length >> 56)
                fail(Pkcs12Error::invalid);
            length = (length << 8) | data[pos + i];
        }
        pos += count;
        el.content = data + pos;
    }
    if (length > limit - pos)
        fail(Pkcs12Error::invalid);
    const std::size_t end = pos + length;
    el.contentLength = length;
    el.rawLength = end - offset;
    if (el.constructed()) {
        std::size_t at = pos;
        while (at < end) {
            auto [child, next] = readElement(data, end, at, depth + 1);
            el.children.push_back(std::move(child));
            at = next;
        }
    }
    return {std::move(el), end};
}

// Keeps decoded buffers alive while elements point into them.
struct Arena {
    std::deque<QByteArray> buffers;
    Asn1 read(const QByteArray& bytes)
    {
        buffers.push_back(bytes);
        const auto& kept = buffers.back();
        return readElement(reinterpret_cast<const std::uint8_t*>(kept.constData()), std::size_t(kept.size()), 0).first;
    }
};

// ---------------------------------------------------------------------------------------
// Cryptography (OpenSSL 3, in a private library context with the default and legacy providers,
// so RC2 and the other legacy ciphers are available without touching the process default).

struct CryptoContext {
    OSSL_LIB_CTX* ctx = nullptr;
    CryptoContext()
    {
        ctx = OSSL_LIB_CTX_new();
        if (ctx) {
            OSSL_PROVIDER_load(ctx, "default");
            OSSL_PROVIDER_load(ctx, "legacy");
        }
    }
};

OSSL_LIB_CTX* libctx()
{
    static CryptoContext context;
    return context.ctx;
}

struct MdDeleter {
    void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};
struct CipherDeleter {
    void operator()(EVP_CIPHER* c) const { EVP_CIPHER_free(c); }
};
struct CipherCtxDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using MdPtr = std::unique_ptr<EVP_MD, MdDeleter>;
using CipherPtr = std::unique_ptr<EVP_CIPHER, CipherDeleter>;

MdPtr fetchMd(const char* name)
{
    MdPtr md(EVP_MD_fetch(libctx(), name, nullptr));
    if (!md)
        throw std::runtime_error("digest unavailable");
    return md;
}

// Digest by hash or HMAC identifier.
MdPtr digestFor(const QString& id)
{
    if (id == QLatin1String("1.3.14.3.2.26") || id == QLatin1String("1.2.840.113549.2.7"))
        return fetchMd("SHA1");
    if (id == QLatin1String("2.16.840.1.101.3.4.2.4") || id == QLatin1String("1.2.840.113549.2.8"))
        return fetchMd("SHA224");
    if (id == QLatin1String("2.16.840.1.101.3.4.2.1") || id == QLatin1String("1.2.840.113549.2.9"))
        return fetchMd("SHA256");
    if (id == QLatin1String("2.16.840.1.101.3.4.2.2") || id == QLatin1String("1.2.840.113549.2.10"))
        return fetchMd("SHA384");
    if (id == QLatin1String("2.16.840.1.101.3.4.2.3") || id == QLatin1String("1.2.840.113549.2.11"))
        return fetchMd("SHA512");
    fail(Pkcs12Error::unsupported);
}

QByteArray bmpPassword(const QString& password)
{
    QByteArray out;
    for (QChar c : password) {
        out.append(char(c.unicode() >> 8));
        out.append(char(c.unicode() & 0xFF));
    }
    out.append('\0');
    out.append('\0');
    return out;
}

// RFC 7292 Appendix B.2 key derivation.
QByteArray pkcs12Kdf(const QByteArray& bmp, const QByteArray& salt, int purpose, std::uint64_t iterations,
                     int length, const EVP_MD* md)
{
    if (iterations == 0 || iterations > kMaxIterations)
        fail(Pkcs12Error::invalid);
    chargeIterations(iterations);
    QByteArray out(length, '\0');
    QByteArray pass = bmp;
    QByteArray saltCopy = salt;
    if (!PKCS12_key_gen_uni_ex(reinterpret_cast<unsigned char*>(pass.data()), int(pass.size()),
                               reinterpret_cast<unsigned char*>(saltCopy.data()), int(saltCopy.size()), purpose,
                               int(iterations), length, reinterpret_cast<unsigned char*>(out.data()), md,
                               libctx(), nullptr))
        throw std::runtime_error("PKCS#12 key derivation failed");
    return out;
}

QByteArray hmac(const EVP_MD* md, const QByteArray& key, const QByteArray& data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int outLength = 0;
    if (!HMAC(md, key.constData(), int(key.size()), reinterpret_cast<const unsigned char*>(data.constData()),
              std::size_t(data.size()), out, &outLength))
        throw std::runtime_error("HMAC failed");
    return QByteArray(reinterpret_cast<const char*>(out), int(outLength));
}

QByteArray runCipher(const char* name, const QByteArray& key, const QByteArray& iv, const QByteArray& input,
                     bool encrypt)
{
    CipherPtr cipher(EVP_CIPHER_fetch(libctx(), name, nullptr));
    if (!cipher)
        throw std::runtime_error("cipher unavailable");
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || !EVP_CipherInit_ex2(ctx.get(), cipher.get(), nullptr, nullptr, encrypt ? 1 : 0, nullptr))
        throw std::runtime_error("cipher init failed");
    if (EVP_CIPHER_CTX_get_key_length(ctx.get()) != key.size()
        && !EVP_CIPHER_CTX_set_key_length(ctx.get(), int(key.size())))
        throw std::runtime_error("cipher key length refused");
    if (EVP_CIPHER_CTX_get_iv_length(ctx.get()) != iv.size())
        fail(Pkcs12Error::invalid);
    if (!EVP_CipherInit_ex2(ctx.get(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                            reinterpret_cast<const unsigned char*>(iv.constData()), encrypt ? 1 : 0, nullptr))
        throw std::runtime_error("cipher init failed");
    const int block = EVP_CIPHER_CTX_get_block_size(ctx.get());
    if (!encrypt && (input.isEmpty() || (block > 1 && input.size() % block != 0)))
        fail(Pkcs12Error::invalid);
    QByteArray out(input.size() + block, '\0');
    int written = 0;
    if (!EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                          reinterpret_cast<const unsigned char*>(input.constData()), int(input.size())))
        throw std::runtime_error("cipher update failed");
    int tail = 0;
    if (!EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + written, &tail)) {
        if (!encrypt)
            fail(Pkcs12Error::wrongPassword); // the padding does not check out
        throw std::runtime_error("cipher final failed");
    }
    out.resize(written + tail);
    return out;
}

QByteArray decrypt(const Asn1& algorithm, const QByteArray& encrypted, const QString& password)
{
    const QString id = algorithm.child(0).oidText();
    const Asn1& params = algorithm.child(1);
    if (id == QLatin1String(oid::pbes2)) {
        const Asn1& kdf = params.child(0);
        if (kdf.child(0).oidText() != QLatin1String(oid::pbkdf2))
            fail(Pkcs12Error::unsupported);
        const Asn1& kdfParams = kdf.child(1);
        const QByteArray salt = kdfParams.child(0).octets();
        const std::uint64_t iterations = kdfParams.child(1).intValue();
        QString prf = QLatin1String(oid::hmacWithSha1);
        for (std::size_t i = 2; i < kdfParams.children.size(); ++i) {
            const Asn1& el = kdfParams.children[i];
            if (el.tag == 0x30 && !el.children.empty() && el.children[0].tag == 0x06)
                prf = el.children[0].oidText();
        }
        const Asn1& scheme = params.child(1);
        const QString schemeId = scheme.child(0).oidText();
        const char* cipher = nullptr;
        int keyLength = 0;
        if (schemeId == QLatin1String("2.16.840.1.101.3.4.1.2")) {
            cipher = "AES-128-CBC";
            keyLength = 16;
        } else if (schemeId == QLatin1String("2.16.840.1.101.3.4.1.22")) {
            cipher = "AES-192-CBC";
            keyLength = 24;
        } else if (schemeId == QLatin1String("2.16.840.1.101.3.4.1.42")) {
            cipher = "AES-256-CBC";
            keyLength = 32;
        } else if (schemeId == QLatin1String("1.2.840.113549.3.7")) {
            cipher = "DES-EDE3-CBC";
            keyLength = 24;
        } else {
            fail(Pkcs12Error::unsupported);
        }
        const QByteArray iv = scheme.child(1).octets();
        const MdPtr md = digestFor(prf);
        if (iterations == 0 || iterations > kMaxIterations)
            fail(Pkcs12Error::invalid);
        chargeIterations(iterations);
        const QByteArray pass = password.toUtf8();
        QByteArray key(keyLength, '\0');
        if (!PKCS5_PBKDF2_HMAC(pass.constData(), int(pass.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                               int(salt.size()), int(iterations), md.get(), keyLength,
                               reinterpret_cast<unsigned char*>(key.data())))
            throw std::runtime_error("PBKDF2 failed");
        return runCipher(cipher, key, iv, encrypted, false);
    }

    const char* cipher = nullptr;
    int keyLength = 0;
    if (id == QLatin1String("1.2.840.113549.1.12.1.3")) {
        cipher = "DES-EDE3-CBC";
        keyLength = 24;
    } else if (id == QLatin1String("1.2.840.113549.1.12.1.4")) {
        cipher = "DES-EDE-CBC";
        keyLength = 16;
    } else if (id == QLatin1String("1.2.840.113549.1.12.1.5")) {
        cipher = "RC2-CBC";
        keyLength = 16;
    } else if (id == QLatin1String("1.2.840.113549.1.12.1.6")) {
        cipher = "RC2-40-CBC";
        keyLength = 5;
    } else {
        fail(Pkcs12Error::unsupported);
    }
    const QByteArray salt = params.child(0).octets();
    const std::uint64_t iterations = params.child(1).intValue();
    const MdPtr sha1 = fetchMd("SHA1");
    const QByteArray bmp = bmpPassword(password);
    const QByteArray key = pkcs12Kdf(bmp, salt, 1, iterations, keyLength, sha1.get());
    const QByteArray iv = pkcs12Kdf(bmp, salt, 2, iterations, 8, sha1.get());
    return runCipher(cipher, key, iv, encrypted, false);
}

void verifyMac(const Asn1& macData, const QByteArray& authSafe, const QString& password)
{
    const Asn1& digestInfo = macData.child(0);
    const MdPtr md = digestFor(digestInfo.child(0).child(0).oidText());
    const QByteArray expected = digestInfo.child(1).octets();
    const QByteArray salt = macData.child(1).octets();
    const std::uint64_t iterations = macData.children.size() > 2 ? macData.children[2].intValue() : 1;
    const int size = EVP_MD_get_size(md.get());
    const QByteArray key = pkcs12Kdf(bmpPassword(password), salt, 3, iterations, size, md.get());
    const QByteArray actual = hmac(md.get(), key, authSafe);
    bool same = actual.size() == expected.size();
    const QByteArray& compareWith = same ? expected : actual;
    if (CRYPTO_memcmp(actual.constData(), compareWith.constData(), std::size_t(actual.size())) != 0)
        same = false;
    if (!same)
        fail(Pkcs12Error::wrongPassword);
}

// ---------------------------------------------------------------------------------------
// Certificates

struct Certificate {
    QByteArray issuer;
    QByteArray subject;
    QString commonName;
    QDateTime notAfter;
};

QDateTime readTime(const Asn1& el)
{
    const QByteArray text = el.contentBytes();
    auto digits = [&](int at, int count) {
        if (at + count > text.size())
            fail(Pkcs12Error::invalid);
        int value = 0;
        for (int i = at; i < at + count; ++i) {
            const char c = text[i];
            if (c < '0' || c > '9')
                fail(Pkcs12Error::invalid);
            value = value * 10 + (c - '0');
        }
        return value;
    };
    int year = 0;
    int at = 0;
    if (el.tag == 0x17) {
        const int yy = digits(0, 2);
        year = yy >= 50 ? 1900 + yy : 2000 + yy;
        at = 2;
    } else {
        year = digits(0, 4);
        at = 4;
    }
    const QDate date(year, digits(at, 2), digits(at + 2, 2));
    const QTime time(digits(at + 4, 2), digits(at + 6, 2), digits(at + 8, 2));
    QDateTime dt(date, time, Qt::UTC);
    if (!dt.isValid())
        fail(Pkcs12Error::invalid);
    return dt;
}

Certificate readCertificate(const QByteArray& der)
{
    Arena arena;
    const Asn1 cert = arena.read(der);
    const Asn1& tbs = cert.child(0);
    const std::size_t shift = tbs.child(0).tag == 0xA0 ? 1 : 0;
    Certificate out;
    const Asn1& issuer = tbs.child(2 + shift);
    const Asn1& validity = tbs.child(3 + shift);
    const Asn1& subject = tbs.child(4 + shift);
    out.issuer = issuer.rawBytes();
    out.subject = subject.rawBytes();
    out.notAfter = readTime(validity.child(1));
    bool found = false;
    for (const auto& rdn : subject.children) {
        for (const auto& attribute : rdn.children) {
            if (found || attribute.children.size() < 2 || attribute.children[0].oidText() != QLatin1String(oid::commonName))
                continue;
            const Asn1& value = attribute.children[1];
            const QByteArray bytes = value.contentBytes();
            if (value.tag == 0x1E) {
                QString name;
                for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
                    name += QChar(char16_t((std::uint8_t(bytes[i]) << 8) | std::uint8_t(bytes[i + 1])));
                out.commonName = name;
            } else {
                out.commonName = QString::fromUtf8(bytes);
            }
            found = true;
        }
    }
    return out;
}

struct Entry {
    QByteArray der;
    std::optional<QByteArray> localKeyId;
    mutable std::optional<Certificate> parsed;
    const Certificate& cert() const
    {
        if (!parsed)
            parsed = readCertificate(der);
        return *parsed;
    }
};

// True when `der` is exactly one PKCS#8 PrivateKeyInfo.
bool isPrivateKeyInfo(const QByteArray& der)
{
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    const unsigned char* const end = p + der.size();
    PKCS8_PRIV_KEY_INFO* info = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, long(der.size()));
    if (!info)
        return false;
    PKCS8_PRIV_KEY_INFO_free(info);
    return p == end;
}

struct Bags {
    std::vector<Entry> keys;
    std::vector<Entry> certs;
};

void collectBags(const Asn1& safeContents, const QString& password, Bags& bags, Arena& arena, int depth = 0)
{
    if (depth > 8)
        fail(Pkcs12Error::invalid);
    for (const auto& bag : safeContents.children) {
        const QString id = bag.child(0).oidText();
        const Asn1& value = bag.child(1).child(0);
        std::optional<QByteArray> keyId;
        if (bag.children.size() > 2) {
            for (const auto& attribute : bag.children[2].children) {
                if (attribute.child(0).oidText() == QLatin1String(oid::localKeyId)) {
                    keyId = attribute.child(1).child(0).octets();
                    break;
                }
            }
        }
        if (id == QLatin1String(oid::keyBag)) {
            bags.keys.push_back({value.rawBytes(), keyId, {}});
        } else if (id == QLatin1String(oid::pkcs8ShroudedKeyBag)) {
            QByteArray der = decrypt(value.child(0), value.child(1).octets(), password);
            // Without a MAC, a wrong password still passes the padding check now and then;
            // what it yields is no key.
            if (!isPrivateKeyInfo(der))
                fail(Pkcs12Error::wrongPassword);
            bags.keys.push_back({std::move(der), keyId, {}});
        } else if (id == QLatin1String(oid::certBag)) {
            if (value.child(0).oidText() == QLatin1String(oid::x509Certificate))
                bags.certs.push_back({value.child(1).child(0).octets(), keyId, {}});
        } else if (id == QLatin1String(oid::safeContentsBag)) {
            collectBags(value, password, bags, arena, depth + 1);
        }
    }
}

Pkcs12Decoded decodeInner(const QByteArray& bytes, const QString& password)
{
    Arena arena;
    const Asn1 pfx = arena.read(bytes);
    const Asn1& authSafeInfo = pfx.child(1);
    if (authSafeInfo.child(0).oidText() != QLatin1String(oid::data))
        fail(Pkcs12Error::unsupported);
    const QByteArray authSafeBytes = authSafeInfo.child(1).child(0).octets();
    if (pfx.children.size() > 2)
        verifyMac(pfx.child(2), authSafeBytes, password);

    Bags bags;
    const Asn1 authSafe = arena.read(authSafeBytes);
    for (const auto& info : authSafe.children) {
        const QString type = info.child(0).oidText();
        if (type == QLatin1String(oid::data)) {
            const Asn1 contents = arena.read(info.child(1).child(0).octets());
            collectBags(contents, password, bags, arena);
        } else if (type == QLatin1String(oid::encryptedData)) {
            const Asn1& encrypted = info.child(1).child(0);
            const Asn1& contentInfo = encrypted.child(1);
            const QByteArray plain = decrypt(contentInfo.child(1), contentInfo.child(2).octets(), password);
            const Asn1 contents = arena.read(plain);
            collectBags(contents, password, bags, arena);
        }
    }
    if (bags.keys.empty() || bags.certs.empty())
        fail(Pkcs12Error::invalid);
    const Entry& key = bags.keys.front();

    const Entry* leaf = nullptr;
    if (key.localKeyId) {
        for (const auto& c : bags.certs)
            if (c.localKeyId && *c.localKeyId == *key.localKeyId) {
                leaf = &c;
                break;
            }
    }
    if (!leaf) {
        for (const auto& candidate : bags.certs) {
            bool issuedAnother = false;
            for (const auto& other : bags.certs)
                if (&other != &candidate && other.cert().issuer == candidate.cert().subject)
                    issuedAnother = true;
            if (!issuedAnother) {
                leaf = &candidate;
                break;
            }
        }
    }
    if (!leaf)
        leaf = &bags.certs.front();

    std::vector<const Entry*> chain{leaf};
    while (true) {
        const Entry* last = chain.back();
        if (last->cert().issuer == last->cert().subject)
            break;
        const Entry* next = nullptr;
        for (const auto& c : bags.certs) {
            if (std::find(chain.begin(), chain.end(), &c) != chain.end())
                continue;
            if (c.cert().subject == last->cert().issuer) {
                next = &c;
                break;
            }
        }
        if (!next)
            break;
        chain.push_back(next);
    }

    Pkcs12Decoded out;
    out.keyPem = pemEncode(QStringLiteral("PRIVATE KEY"), key.der);
    for (const Entry* c : chain)
        out.chainPem += pemEncode(QStringLiteral("CERTIFICATE"), c->der);
    out.commonName = leaf->cert().commonName;
    out.notAfter = leaf->cert().notAfter;
    return out;
}

// ---------------------------------------------------------------------------------------
// DER writer

QByteArray derLength(std::size_t length)
{
    QByteArray out;
    if (length < 128) {
        out.append(char(length));
        return out;
    }
    QByteArray bytes;
    while (length > 0) {
        bytes.prepend(char(length & 0xFF));
        length >>= 8;
    }
    out.append(char(0x80 | bytes.size()));
    out.append(bytes);
    return out;
}

QByteArray derTag(std::uint8_t tag, const QByteArray& content)
{
    QByteArray out;
    out.append(char(tag));
    out.append(derLength(std::size_t(content.size())));
    out.append(content);
    return out;
}

QByteArray derSeq(std::initializer_list<QByteArray> items)
{
    QByteArray content;
    for (const auto& i : items)
        content += i;
    return derTag(0x30, content);
}

QByteArray derSet(std::initializer_list<QByteArray> items)
{
    QByteArray content;
    for (const auto& i : items)
        content += i;
    return derTag(0x31, content);
}

QByteArray derOctets(const QByteArray& bytes)
{
    return derTag(0x04, bytes);
}

QByteArray derInt(std::uint64_t value)
{
    QByteArray bytes;
    do {
        bytes.prepend(char(value & 0xFF));
        value >>= 8;
    } while (value > 0);
    if (std::uint8_t(bytes[0]) & 0x80)
        bytes.prepend('\0');
    return derTag(0x02, bytes);
}

QByteArray derOid(const char* dotted)
{
    const auto parts = QString::fromLatin1(dotted).split(QLatin1Char('.'));
    QByteArray content;
    content.append(char(parts[0].toUInt() * 40 + parts[1].toUInt()));
    for (qsizetype i = 2; i < parts.size(); ++i) {
        std::uint64_t arc = parts[i].toULongLong();
        QByteArray group;
        group.prepend(char(arc & 0x7F));
        arc >>= 7;
        while (arc > 0) {
            group.prepend(char(0x80 | (arc & 0x7F)));
            arc >>= 7;
        }
        content += group;
    }
    return derTag(0x06, content);
}

QByteArray randomBytes(int count)
{
    QByteArray out(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), count) != 1)
        throw std::runtime_error("random generator failed");
    return out;
}

QByteArray pbeEncrypt(const QByteArray& plain, const QString& password, const QByteArray& salt)
{
    const MdPtr sha1 = fetchMd("SHA1");
    const QByteArray bmp = bmpPassword(password);
    const QByteArray key = pkcs12Kdf(bmp, salt, 1, 2048, 24, sha1.get());
    const QByteArray iv = pkcs12Kdf(bmp, salt, 2, 2048, 8, sha1.get());
    return runCipher("DES-EDE3-CBC", key, iv, plain, true);
}

} // namespace

// Exposed for tests of the writer's primitives.
QByteArray pkcs12DerInt(std::uint64_t value)
{
    return derInt(value);
}
QByteArray pkcs12DerOctets(const QByteArray& bytes)
{
    return derOctets(bytes);
}

QString pemEncode(const QString& label, const QByteArray& der)
{
    const QByteArray base64 = der.toBase64();
    QString out = QStringLiteral("-----BEGIN ") + label + QStringLiteral("-----\n");
    for (qsizetype i = 0; i < base64.size(); i += 64)
        out += QString::fromLatin1(base64.mid(i, 64)) + QLatin1Char('\n');
    out += QStringLiteral("-----END ") + label + QStringLiteral("-----\n");
    return out;
}

QList<QByteArray> pemBlocks(const QString& text, const QString& label)
{
    const QRegularExpression re(QStringLiteral("-----BEGIN ") + QRegularExpression::escape(label)
                                + QStringLiteral("-----([^-]+)-----END ") + QRegularExpression::escape(label)
                                + QStringLiteral("-----"));
    static const QRegularExpression space(QStringLiteral("\\s"));
    QList<QByteArray> out;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        QString body = it.next().captured(1);
        body.remove(space);
        out << QByteArray::fromBase64(body.toLatin1());
    }
    return out;
}

Pkcs12Decoded decodePkcs12(const QByteArray& bytes, const QString& password, std::uint64_t iterationBudget)
{
    std::uint64_t remaining = iterationBudget;
    struct BudgetScope {
        std::uint64_t* previous;
        explicit BudgetScope(std::uint64_t* budget) : previous(remainingIterations) { remainingIterations = budget; }
        ~BudgetScope() { remainingIterations = previous; }
    } scope(&remaining);
    try {
        return decodeInner(bytes, password);
    } catch (const Pkcs12Exception&) {
        throw;
    } catch (...) {
        throw Pkcs12Exception(Pkcs12Error::invalid);
    }
}

Pkcs12Bundle buildCompatPkcs12(const QString& chainPem, const QString& keyPem)
{
    const QList<QByteArray> certs = pemBlocks(chainPem, QStringLiteral("CERTIFICATE"));
    const QList<QByteArray> keys = pemBlocks(keyPem, QStringLiteral("PRIVATE KEY"));
    if (certs.isEmpty())
        throw std::runtime_error("the certificate chain holds no certificate");
    if (keys.size() != 1)
        throw std::runtime_error("the key text must hold exactly one private key");

    const QString password = QString::fromLatin1(randomBytes(18).toBase64(QByteArray::Base64UrlEncoding));
    const QByteArray keySalt = randomBytes(8);
    const QByteArray certSalt = randomBytes(8);
    const QByteArray macSalt = randomBytes(8);

    const QByteArray keyId = QCryptographicHash::hash(certs.first(), QCryptographicHash::Sha1);
    const QByteArray attributes = derSet({derSeq({derOid(oid::localKeyId), derSet({derOctets(keyId)})})});

    QByteArray certBags;
    for (qsizetype i = 0; i < certs.size(); ++i) {
        QByteArray bag = derOid(oid::certBag)
            + derTag(0xA0, derSeq({derOid(oid::x509Certificate), derTag(0xA0, derOctets(certs[i]))}));
        if (i == 0)
            bag += attributes;
        certBags += derTag(0x30, bag);
    }
    const QByteArray certContents = derTag(0x30, certBags);

    const QByteArray pbeParams = derSeq({derOid(oid::pbeSha3Des3), derSeq({derOctets(keySalt), derInt(2048)})});
    const QByteArray encryptedKey = pbeEncrypt(keys.first(), password, keySalt);
    const QByteArray keyContents = derSeq({derSeq({derOid(oid::pkcs8ShroudedKeyBag),
                                                   derTag(0xA0, derSeq({pbeParams, derOctets(encryptedKey)})),
                                                   attributes})});

    const QByteArray encryptedCerts = pbeEncrypt(certContents, password, certSalt);
    const QByteArray certAlgorithm = derSeq({derOid(oid::pbeSha3Des3), derSeq({derOctets(certSalt), derInt(2048)})});
    const QByteArray authSafe = derSeq({
        derSeq({derOid(oid::encryptedData),
                derTag(0xA0, derSeq({derInt(0), derSeq({derOid(oid::data), certAlgorithm, derTag(0x80, encryptedCerts)})}))}),
        derSeq({derOid(oid::data), derTag(0xA0, derOctets(keyContents))}),
    });

    const MdPtr sha1 = fetchMd("SHA1");
    const QByteArray macKey = pkcs12Kdf(bmpPassword(password), macSalt, 3, 2048, 20, sha1.get());
    const QByteArray mac = hmac(sha1.get(), macKey, authSafe);

    const QByteArray bundle = derSeq({
        derInt(3),
        derSeq({derOid(oid::data), derTag(0xA0, derOctets(authSafe))}),
        derSeq({derSeq({derSeq({derOid(oid::sha1), QByteArray("\x05\x00", 2)}), derOctets(mac)}), derOctets(macSalt),
                derInt(2048)}),
    });
    return {bundle, password};
}

} // namespace orvane
