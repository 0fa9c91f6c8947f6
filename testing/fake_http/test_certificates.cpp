// Makes the throw-away PKI with the `openssl` command (run directly, never through a shell).
#include "test_certificates.h"

#include "fake_http_internal.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace orvane::testing {

namespace fs = std::filesystem;

namespace {

const char* kConfig = R"(# Extensions for the test PKI.
[ req ]
distinguished_name = dn
prompt = no
[ dn ]
CN = placeholder
[ ca ]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[ server_localhost ]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = DNS:localhost,IP:127.0.0.1,IP:::1
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[ server_wrong ]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = DNS:wrong.example
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[ self_signed ]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = DNS:localhost,IP:127.0.0.1,IP:::1
subjectKeyIdentifier = hash
[ client ]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = clientAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
)";

void run(const fs::path& dir, const std::vector<std::string>& args)
{
    const fs::path log = dir / "openssl.log";
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("openssl"));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("TestCertificates: cannot run openssl (is it installed?)");
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string command = "openssl";
        for (const auto& a : args)
            command += " " + a;
        throw std::runtime_error("TestCertificates: `" + command + "` failed: " + TestCertificates::readFile(log));
    }
}

std::string subjectOf(const fs::path& pem)
{
    FILE* f = std::fopen(pem.c_str(), "rb");
    if (!f)
        return {};
    X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    if (!cert)
        return {};
    std::string subject = detail::subjectText(cert);
    X509_free(cert);
    return subject;
}

void newKey(const fs::path& dir, const std::string& name)
{
    run(dir, {"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", name});
    fs::permissions(dir / name, fs::perms::owner_read | fs::perms::owner_write);
}

void selfSigned(const fs::path& dir, const std::string& key, const std::string& cert, const std::string& subject,
                const std::string& section)
{
    newKey(dir, key);
    run(dir, {"req", "-config", "pki.cnf", "-new", "-x509", "-key", key, "-out", cert, "-days", "3650", "-subj",
              subject, "-extensions", section, "-sha256"});
}

void signedBy(const fs::path& dir, const std::string& key, const std::string& cert, const std::string& subject,
              const std::string& section, const std::string& caCert, const std::string& caKey, int serial)
{
    newKey(dir, key);
    const std::string csr = cert + ".csr";
    run(dir, {"req", "-config", "pki.cnf", "-new", "-key", key, "-out", csr, "-subj", subject});
    run(dir, {"x509", "-req", "-in", csr, "-CA", caCert, "-CAkey", caKey, "-set_serial", std::to_string(serial),
              "-days", "3650", "-sha256", "-extfile", "pki.cnf", "-extensions", section, "-out", cert});
    fs::remove(dir / csr);
}

} // namespace

TestCertificates::TestCertificates()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvane-pki-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("TestCertificates: mkdtemp failed");
    dir = pattern;
    fs::permissions(dir, fs::perms::owner_all);
    {
        std::ofstream cnf(dir / "pki.cnf");
        cnf << kConfig;
    }

    selfSigned(dir, "ca.key", "ca.pem", "/CN=Orvane Test CA/O=Orvane Tests", "ca");
    signedBy(dir, "server.key", "server.pem", "/CN=localhost/O=Orvane Tests", "server_localhost", "ca.pem", "ca.key", 1001);
    signedBy(dir, "wrong.key", "wrong.pem", "/CN=wrong.example/O=Orvane Tests", "server_wrong", "ca.pem", "ca.key", 1002);
    selfSigned(dir, "selfsigned.key", "selfsigned.pem", "/CN=localhost/O=Orvane Self Signed", "self_signed");

    selfSigned(dir, "client-ca.key", "client-ca.pem", "/CN=Orvane Test Client CA/O=Orvane Tests", "ca");
    signedBy(dir, "client.key", "client.pem", "/CN=Orvane Test Client/O=Orvane Tests", "client", "client-ca.pem",
             "client-ca.key", 2001);
    selfSigned(dir, "untrusted-client.key", "untrusted-client.pem", "/CN=Untrusted Client/O=Elsewhere", "client");

    const std::string pass = "pass:" + p12Password;
    const std::vector<std::string> identity = {"pkcs12", "-export", "-in", "client.pem", "-inkey", "client.key",
                                               "-name", "Orvane Test Client", "-passout", pass};
    auto withOut = [&](std::vector<std::string> extra, const std::string& out) {
        std::vector<std::string> args = identity;
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back("-out");
        args.push_back(out);
        run(dir, args);
        fs::permissions(dir / out, fs::perms::owner_read | fs::perms::owner_write);
    };
    withOut({}, "client-modern.p12");
    withOut({"-legacy"}, "client-legacy-rc2.p12");
    withOut({"-certpbe", "PBE-SHA1-3DES", "-keypbe", "PBE-SHA1-3DES", "-macalg", "sha1"}, "client-legacy-3des.p12");
    withOut({"-certfile", "client-ca.pem"}, "client-chain.p12");
    run(dir, {"pkcs12", "-export", "-in", "untrusted-client.pem", "-inkey", "untrusted-client.key", "-name",
              "Untrusted Client", "-passout", pass, "-out", "untrusted-client.p12"});
    fs::permissions(dir / "untrusted-client.p12", fs::perms::owner_read | fs::perms::owner_write);

    {
        std::ofstream chain(dir / "server-chain.pem", std::ios::binary);
        chain << readFile(dir / "server.pem") << readFile(dir / "ca.pem");
    }

    caCert = dir / "ca.pem";
    caKey = dir / "ca.key";
    serverCert = dir / "server.pem";
    serverKey = dir / "server.key";
    serverChain = dir / "server-chain.pem";
    wrongNameCert = dir / "wrong.pem";
    wrongNameKey = dir / "wrong.key";
    selfSignedCert = dir / "selfsigned.pem";
    selfSignedKey = dir / "selfsigned.key";
    clientCaCert = dir / "client-ca.pem";
    clientCaKey = dir / "client-ca.key";
    clientCert = dir / "client.pem";
    clientKey = dir / "client.key";
    untrustedClientCert = dir / "untrusted-client.pem";
    untrustedClientKey = dir / "untrusted-client.key";
    clientP12Modern = dir / "client-modern.p12";
    clientP12LegacyRc2 = dir / "client-legacy-rc2.p12";
    clientP12Legacy3des = dir / "client-legacy-3des.p12";
    clientP12WithChain = dir / "client-chain.p12";
    untrustedClientP12 = dir / "untrusted-client.p12";
    serverSubject = subjectOf(serverCert);
    clientSubject = subjectOf(clientCert);
}

TestCertificates::~TestCertificates()
{
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

const TestCertificates& TestCertificates::get()
{
    // Made on first use and removed when the process exits.
    static TestCertificates certificates;
    return certificates;
}

TlsOptions TestCertificates::serverTls() const
{
    return TlsOptions{serverChain, serverKey, {}, true};
}

TlsOptions TestCertificates::mutualTls() const
{
    return TlsOptions{serverChain, serverKey, clientCaCert, true};
}

TlsOptions TestCertificates::wrongNameTls() const
{
    return TlsOptions{wrongNameCert, wrongNameKey, {}, true};
}

TlsOptions TestCertificates::selfSignedTls() const
{
    return TlsOptions{selfSignedCert, selfSignedKey, {}, true};
}

std::string TestCertificates::sha256Fingerprint(const fs::path& pemCert)
{
    FILE* f = std::fopen(pemCert.c_str(), "rb");
    if (!f)
        throw std::runtime_error("TestCertificates: cannot open " + pemCert.string());
    X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    if (!cert)
        throw std::runtime_error("TestCertificates: no certificate in " + pemCert.string());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    X509_digest(cert, EVP_sha256(), digest, &length);
    X509_free(cert);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 0xf]);
    }
    return out;
}

std::string TestCertificates::readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

} // namespace orvane::testing
