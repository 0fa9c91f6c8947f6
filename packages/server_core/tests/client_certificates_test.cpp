// Installing client certificates and the files that consumers need.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>

#include <fake_http/test_certificates.h>
#include <orvane/testing/run_task.h>

#include "server_core/network/client_certificates_io.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

class MemoryStore : public ClientCertificateSource {
public:
    std::vector<StoredClientCertificate> items;
    QCoro::Task<std::vector<StoredClientCertificate>> getAll() override { co_return std::as_const(items); }
    QCoro::Task<void> remove(QString host) override
    {
        removeNow(host);
        co_return;
    }
    void removeNow(const QString& host)
    {
        std::erase_if(items, [&host](const StoredClientCertificate& c) { return c.host == host; });
    }
};

StoredClientCertificate storedFor(const QString& host)
{
    const auto& certs = TestCertificates::get();
    return {host, QString::fromStdString(TestCertificates::readFile(certs.clientCert)),
            QString::fromStdString(TestCertificates::readFile(certs.clientKey)), {}, {}};
}

} // namespace

TEST(ClientCertificates, InstallRemoveAndNativeBundles)
{
    QTemporaryDir dir;
    setClientCertificateBaseDir(dir.path());
    MemoryStore store;
    store.items = {storedFor(QStringLiteral(" Media.Example. ")), storedFor(QStringLiteral("other.example"))};
    std::vector<ClientCertificateMaterial> synced;
    runTask(installClientCertificates(store, true, [&](std::vector<ClientCertificateMaterial> m) -> QCoro::Task<void> {
        synced = std::move(m);
        co_return;
    }));
    EXPECT_EQ(synced.size(), 2u);
    ASSERT_TRUE(clientCertificateFor(QStringLiteral("MEDIA.example")));

    const QVariantList native = nativeClientCertificates();
    ASSERT_EQ(native.size(), 2);
    const QVariantMap first = native[0].toMap();
    EXPECT_EQ(first.value("host").toString(), QStringLiteral("media.example"));
    EXPECT_FALSE(first.value("p12Base64").toString().isEmpty());
    EXPECT_EQ(nativeClientCertificates()[0].toMap().value("password"), first.value("password"));

    // Key files: owner-only from the start, the same name for equivalent host spellings, gone once loaded.
    const auto path = writeClientCertificateFile(QStringLiteral("media.example"), QStringLiteral("key"), "secret");
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, clientCertificateFile(QStringLiteral(" MEDIA.example. "), QStringLiteral("key")));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(*path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(*path).absolutePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A folder an older version left at 0755 (and the data folder above it) is corrected.
    ::chmod(QFile::encodeName(QFileInfo(*path).absolutePath()).constData(), 0755);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    clientCertificateFile(QStringLiteral("media.example"), QStringLiteral("key"));
    for (const QString& folder : {QFileInfo(*path).absolutePath(), dir.path()}) {
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder.toStdString();
    }
    EXPECT_TRUE(discardClientCertificateFile(*path));
    EXPECT_FALSE(QFileInfo::exists(*path));

    const auto crt = writeClientCertificateFile(QStringLiteral("media.example"), QStringLiteral("crt"), "chain");
    ASSERT_TRUE(crt);
    runTask(removeClientCertificate(store, QStringLiteral(" Media.Example. ")));
    EXPECT_FALSE(QFileInfo::exists(*crt));
    EXPECT_FALSE(clientCertificateFor(QStringLiteral("media.example")));
    EXPECT_EQ(store.items.size(), 1u);
    EXPECT_TRUE(clientCertificateFor(QStringLiteral("other.example")));
    ASSERT_EQ(nativeClientCertificates().size(), 1);
    ClientCertificateRegistry::clear();
}
