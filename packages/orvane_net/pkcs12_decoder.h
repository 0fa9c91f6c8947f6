#pragma once
// PKCS#12 (RFC 7292) client identities: decoding to PEM texts and writing a fresh bundle.
//
// The reader is a small BER/DER walker of its own; digests, HMAC, PBKDF2, the PKCS#12 key
// derivation and the block ciphers (AES, Triple DES, RC2 in CBC mode) come from OpenSSL.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>
#include <exception>
#include <string>

namespace orvane {

// tooExpensive: the bundle asks for more key-derivation work in total than the decoder spends.
enum class Pkcs12Error { invalid, unsupported, wrongPassword, tooExpensive };

QString pkcs12ErrorName(Pkcs12Error error);

class Pkcs12Exception : public std::exception {
public:
    explicit Pkcs12Exception(Pkcs12Error error);
    Pkcs12Error error() const { return error_; }
    // "Pkcs12Exception(<name>)".
    const char* what() const noexcept override { return text_.c_str(); }

private:
    Pkcs12Error error_;
    std::string text_;
};

struct Pkcs12Decoded {
    QString keyPem;      // one "PRIVATE KEY" block (PKCS#8 PrivateKeyInfo)
    QString chainPem;    // "CERTIFICATE" blocks, leaf first
    QString commonName;  // of the leaf, possibly empty
    QDateTime notAfter;  // of the leaf, UTC
};

// The key-derivation iterations one decode may spend across the MAC and every encrypted bag:
// a MAC and two bags at 10 million each fit; a bundle of hundreds of expensive bags does not.
inline constexpr std::uint64_t kPkcs12IterationBudget = 30'000'000;

// Throws only Pkcs12Exception (tooExpensive once the derivations would pass the budget; the
// count is checked before each derivation runs).
Pkcs12Decoded decodePkcs12(const QByteArray& bytes, const QString& password,
                           std::uint64_t iterationBudget = kPkcs12IterationBudget);

struct Pkcs12Bundle {
    QByteArray der;
    QString password; // 24 characters of URL-safe Base64
};

// Writes a bundle (3DES-encrypted bags, SHA-1 MAC, 2048 iterations) from PEM texts with a
// random password. Throws std::runtime_error when the chain holds no certificate block or the
// key text does not hold exactly one "PRIVATE KEY" block.
Pkcs12Bundle buildCompatPkcs12(const QString& chainPem, const QString& keyPem);

// PEM helpers shared with the certificate code.
QString pemEncode(const QString& label, const QByteArray& der);
QList<QByteArray> pemBlocks(const QString& text, const QString& label);

// DER primitives of the bundle writer (exposed for tests).
QByteArray pkcs12DerInt(std::uint64_t value);
QByteArray pkcs12DerOctets(const QByteArray& bytes);

} // namespace orvane
