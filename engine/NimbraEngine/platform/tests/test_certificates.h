#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nimbra::testing {

// Certificates made with the `openssl` command in a private temporary folder (removed when
// the object goes): a self-signed server certificate for 127.0.0.1/localhost, a client CA, a
// client certificate it signed (as PEM and as PKCS#12, modern and legacy encryption), and a
// self-signed client certificate no server trusts.
class TestCertificates {
public:
    TestCertificates();
    ~TestCertificates();

    std::string path(const std::string& name) const { return _folder + "/" + name; }
    std::string serverCertificate() const { return path("server.crt"); }
    std::string serverKey() const { return path("server.key"); }
    std::string clientCa() const { return path("ca.crt"); }
    std::vector<std::uint8_t> clientPkcs12() const { return read("client.p12"); }
    std::vector<std::uint8_t> clientLegacyPkcs12() const { return read("client-legacy.p12"); }
    std::vector<std::uint8_t> strangerPkcs12() const { return read("stranger.p12"); }
    static constexpr const char* kPassphrase = "fixture-pass";

private:
    std::vector<std::uint8_t> read(const std::string& name) const;
    void run(const std::string& command) const;
    std::string _folder;
};

} // namespace nimbra::testing
