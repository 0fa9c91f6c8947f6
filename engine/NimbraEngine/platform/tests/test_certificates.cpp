#include "test_certificates.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace nimbra::testing {

TestCertificates::TestCertificates()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/nimbra-certs-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a private temporary folder");
    _folder = pattern;
    const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    run("openssl req -x509 " + ec + " -keyout server.key -out server.crt -days 2 -subj /CN=localhost"
        " -addext subjectAltName=DNS:localhost,IP:127.0.0.1");
    run("openssl req -x509 " + ec + " -keyout ca.key -out ca.crt -days 2 -subj /CN=Fixture-Client-CA");
    run("openssl req " + ec + " -keyout client.key -out client.csr -subj /CN=fixture-client");
    run("openssl x509 -req -in client.csr -CA ca.crt -CAkey ca.key -CAcreateserial -out client.crt -days 2");
    run(std::string("openssl pkcs12 -export -inkey client.key -in client.crt -certfile ca.crt -out client.p12 -passout pass:") + kPassphrase);
    run(std::string("openssl pkcs12 -export -legacy -inkey client.key -in client.crt -out client-legacy.p12 -passout pass:") + kPassphrase);
    run("openssl req -x509 " + ec + " -keyout stranger.key -out stranger.crt -days 2 -subj /CN=stranger");
    run(std::string("openssl pkcs12 -export -inkey stranger.key -in stranger.crt -out stranger.p12 -passout pass:") + kPassphrase);
}

TestCertificates::~TestCertificates()
{
    std::error_code ignored;
    std::filesystem::remove_all(_folder, ignored);
}

void TestCertificates::run(const std::string& command) const
{
    const std::string full = "cd '" + _folder + "' && " + command + " >/dev/null 2>&1";
    if (std::system(full.c_str()) != 0)
        throw std::runtime_error("openssl failed: " + command);
}

std::vector<std::uint8_t> TestCertificates::read(const std::string& name) const
{
    std::ifstream in(path(name), std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace nimbra::testing
