// The certificate upload server driven by the curl command over loopback: the page, the
// refusals, a wrong password, the accepted certificate, then no listener.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <curl/curl.h>

#include <clock/virtual_clock.h>
#include <orvane/testing/run_task.h>

#include "server_core/upload/certificate_upload_server.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

struct CurlResult {
    int exitCode = -1;
    int status = 0;
    QByteArray body;
};

// Runs curl without blocking the event loop the server lives on.
CurlResult curl(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral("curl"),
                  QStringList{QStringLiteral("-sS"), QStringLiteral("--max-time"), QStringLiteral("10"),
                              QStringLiteral("-w"), QStringLiteral("\n%{http_code}")}
                      + args);
    EXPECT_TRUE(waitUntil([&] { return process.state() == QProcess::NotRunning; }, std::chrono::seconds(15)));
    CurlResult r;
    r.exitCode = process.exitCode();
    QByteArray out = process.readAllStandardOutput();
    const qsizetype nl = out.lastIndexOf('\n');
    r.status = out.mid(nl + 1).toInt();
    r.body = out.left(nl);
    return r;
}

bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class UploadServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        const QString d = dir->path();
        ASSERT_TRUE(run(QStringLiteral("openssl"),
                        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "/key.pem", "-out",
                         d + "/cert.pem", "-days", "30", "-subj", "/CN=upload-test"}));
        ASSERT_TRUE(run(QStringLiteral("openssl"),
                        {"pkcs12", "-export", "-inkey", d + "/key.pem", "-in", d + "/cert.pem", "-out",
                         d + "/bundle.p12", "-passout", "pass:right horse"}));
        QFile f(d + "/bundle.p12");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        bundle = new QByteArray(f.readAll());
    }
    static void TearDownTestSuite()
    {
        delete bundle;
        delete dir;
    }

    QString writeBody(const QByteArray& bytes)
    {
        const QString path = dir->path() + QStringLiteral("/body-%1.json").arg(++bodies);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    QByteArray uploadJson(const QString& password) const
    {
        return QByteArray(R"({"p12Base64":")") + bundle->toBase64() + R"(","password":")" + password.toUtf8() + "\"}";
    }
    CurlResult post(const QString& url, const QByteArray& body)
    {
        return curl({QStringLiteral("-H"), QStringLiteral("Content-Type: application/json"),
                     QStringLiteral("--data-binary"), QLatin1Char('@') + writeBody(body), url});
    }

    void start()
    {
        server.start({QHostAddress(QHostAddress::LocalHost)});
        url = server.uploadAddresses().value(0);
    }

    static QTemporaryDir* dir;
    static QByteArray* bundle;
    int bodies = 0;
    VirtualClock clock;
    CertificateUploadServer server{[](const Pkcs12Exception& e) {
                                       return QStringLiteral("Could not open the certificate: ") + pkcs12ErrorName(e.error());
                                   },
                                   clock};
    QString url;
};

QTemporaryDir* UploadServerTest::dir = nullptr;
QByteArray* UploadServerTest::bundle = nullptr;

} // namespace

TEST_F(UploadServerTest, CurlWalkThroughEndsClosed)
{
    start();
    ASSERT_EQ(server.uploadAddresses(),
              QStringList{QStringLiteral("http://127.0.0.1:%1%2").arg(server.port()).arg(server.uploadPath())});

    const CurlResult page = curl({url});
    EXPECT_EQ(page.status, 200);
    for (const char* text : {"<title>Orvane</title>", "Send a client certificate",
                             "Pick the .p12 or .pfx file and enter its password. It goes straight to your TV over this network.",
                             "accept=\".p12,.pfx\"", "placeholder=\"Password\"", "Choose a file first.", "Sending...",
                             "Sent. Finish on your TV.", "That didn't work. Try again.",
                             "The TV stopped listening. Start again from the TV."})
        EXPECT_TRUE(page.body.contains(text)) << text;

    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    EXPECT_EQ(curl({origin + QStringLiteral("/")}).status, 404);
    EXPECT_EQ(curl({url + QStringLiteral("x")}).status, 404);
    EXPECT_EQ(curl({QStringLiteral("-I"), url}).status, 405);
    EXPECT_EQ(curl({QStringLiteral("-X"), QStringLiteral("PUT"), url}).status, 405);

    EXPECT_EQ(post(url, QByteArray(65537, ' ')).status, 413);
    // Exactly the limit is read in full (and then refused as no JSON object).
    EXPECT_EQ(post(url, QByteArray(65536, ' ')).status, 400);
    EXPECT_EQ(post(url, R"({"p12Base64":"***","password":"x"})").status, 400);
    EXPECT_EQ(post(url, R"({"p12Base64":"AAAA"})").status, 400);
    EXPECT_EQ(post(url, "[1,2]").status, 400);
    // Chunked uploads are measured as they arrive.
    const QStringList chunked{QStringLiteral("-H"), QStringLiteral("Transfer-Encoding: chunked"), QStringLiteral("-H"),
                              QStringLiteral("Content-Type: application/json"), QStringLiteral("--data-binary")};
    EXPECT_EQ(curl(chunked + QStringList{QLatin1Char('@') + writeBody(QByteArray(70000, ' ')), url}).status, 413);
    EXPECT_EQ(curl(chunked + QStringList{QLatin1Char('@') + writeBody("[1,2]"), url}).status, 400);

    const CurlResult wrong = post(url, uploadJson(QStringLiteral("wrong")));
    EXPECT_EQ(wrong.status, 422);
    EXPECT_EQ(wrong.body, "Could not open the certificate: wrongPassword");
    EXPECT_TRUE(server.isListening());
    EXPECT_FALSE(server.result());

    const CurlResult ok = post(url, uploadJson(QStringLiteral("right horse")));
    EXPECT_EQ(ok.status, 200);
    EXPECT_TRUE(ok.body.isEmpty());
    ASSERT_TRUE(server.result());
    EXPECT_EQ(server.result()->commonName, QStringLiteral("upload-test"));
    EXPECT_TRUE(server.result()->keyPem.contains(QStringLiteral("PRIVATE KEY")));
    EXPECT_EQ(runTask(server.waitForResult()).commonName, QStringLiteral("upload-test"));

    // Closed after the success: nothing listens any more.
    EXPECT_FALSE(server.isListening());
    const CurlResult after = curl({url});
    EXPECT_EQ(after.status, 0);
    EXPECT_EQ(after.exitCode, CURLE_COULDNT_CONNECT); // the curl command exits with its error code
}

TEST_F(UploadServerTest, StopsAfterTooManyWrongPasswords)
{
    start();
    for (int i = 1; i <= CertificateUploadServer::kMaxFailedAttempts; ++i) {
        EXPECT_EQ(post(url, uploadJson(QStringLiteral("guess %1").arg(i))).status, 422);
        EXPECT_EQ(server.isListening(), i < CertificateUploadServer::kMaxFailedAttempts);
    }
    EXPECT_EQ(curl({url}).exitCode, CURLE_COULDNT_CONNECT);
    EXPECT_FALSE(server.result());
}

TEST_F(UploadServerTest, ListensOnlyOnTheGivenAddressAndExpires)
{
    start();
    // Another loopback address of this machine, not given to the server.
    QTcpSocket other;
    other.connectToHost(QHostAddress(QStringLiteral("127.0.0.2")), server.port());
    EXPECT_FALSE(other.waitForConnected(3000));
    EXPECT_EQ(curl({url}).status, 200);

    clock.advance(std::chrono::seconds(599));
    EXPECT_TRUE(server.isListening());
    clock.advance(std::chrono::seconds(1));
    EXPECT_FALSE(server.isListening());
    EXPECT_EQ(curl({url}).exitCode, CURLE_COULDNT_CONNECT);
    server.close(); // again: harmless
    EXPECT_THROW(server.start({QHostAddress(QHostAddress::LocalHost)}), std::runtime_error);
}

TEST(UploadServer, TokensAndPrivateAddresses)
{
    CertificateUploadServer a({}), b({});
    static const QRegularExpression shape(QStringLiteral("^/[0-9a-f]{32}$"));
    EXPECT_TRUE(shape.match(a.uploadPath()).hasMatch()) << a.uploadPath().toStdString();
    EXPECT_TRUE(shape.match(b.uploadPath()).hasMatch());
    EXPECT_NE(a.uploadPath(), b.uploadPath());
    a.close(); // before start: harmless
    EXPECT_THROW(a.start({}), std::runtime_error);

    struct Case {
        const char* address;
        bool isPrivate;
    };
    for (const Case c : {Case{"10.1.2.3", true}, Case{"172.16.0.1", true}, Case{"172.31.255.255", true},
                         Case{"172.32.0.1", false}, Case{"192.168.1.20", true}, Case{"192.169.0.1", false},
                         Case{"127.0.0.1", false}, Case{"8.8.8.8", false}, Case{"fd00::1", false}})
        EXPECT_EQ(CertificateUploadServer::isPrivateIpv4(QHostAddress(QString::fromLatin1(c.address))), c.isPrivate)
            << c.address;
    for (const QHostAddress& a : CertificateUploadServer::privateIpv4Addresses())
        EXPECT_TRUE(CertificateUploadServer::isPrivateIpv4(a));
}

// ---- hostile senders ----

namespace {

// Sends raw bytes and reads the answer's status line (empty when none comes).
QByteArray rawExchange(quint16 port, const QByteArray& bytes)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    if (!waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }))
        return {};
    socket.write(bytes);
    waitUntil([&] { return socket.canReadLine() || socket.state() != QAbstractSocket::ConnectedState; });
    return socket.readLine().trimmed();
}

} // namespace

TEST_F(UploadServerTest, WildcardAddressesAreRefused)
{
    for (auto any : {QHostAddress::AnyIPv4, QHostAddress::AnyIPv6, QHostAddress::Any, QHostAddress::Broadcast})
        EXPECT_THROW(server.start({QHostAddress(QHostAddress::LocalHost), QHostAddress(any)}), std::runtime_error);
    EXPECT_FALSE(server.isListening());
    // Refused before anything started: the server still starts on its own addresses.
    start();
    EXPECT_EQ(curl({url}).status, 200);
}

TEST_F(UploadServerTest, ChunkSizeNearTheIntegerLimitIsRefusedWithoutOverflow)
{
    start();
    const QByteArray head = "POST " + url.section(QLatin1Char('/'), 3).prepend(QLatin1Char('/')).toLatin1()
        + " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    EXPECT_EQ(rawExchange(server.port(), head + "1\r\nx\r\n7fffffffffffffff\r\n"), "HTTP/1.1 413 Payload Too Large");
    EXPECT_EQ(rawExchange(server.port(), head + "ffffffffffffffff\r\n"), "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(curl({url}).status, 200);
}

TEST_F(UploadServerTest, ConnectionFloodIsCappedAndIdleConnectionsAreClosed)
{
    start();
    constexpr int flood = 40;
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < flood; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress(QHostAddress::LocalHost), server.port());
    }
    ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == CertificateUploadServer::kMaxConnections; }));
    processPendingEvents();
    EXPECT_EQ(server.connectionCount(), CertificateUploadServer::kMaxConnections);

    // Silent connections go at the head deadline, and the queued ones are served in turn.
    auto closed = [&] {
        return std::count_if(idle.begin(), idle.end(),
                             [](const auto& s) { return s->state() == QAbstractSocket::UnconnectedState; });
    };
    int rounds = 0;
    while (closed() < flood && rounds++ < flood) {
        clock.advance(CertificateUploadServer::kHeadDeadline);
        const auto before = closed();
        waitUntil([&] { return closed() > before; });
        waitUntil([&] { return server.connectionCount() > 0 || closed() == flood; });
        EXPECT_LE(server.connectionCount(), CertificateUploadServer::kMaxConnections);
    }
    EXPECT_EQ(closed(), flood);
    EXPECT_LE(rounds, 4);
    EXPECT_TRUE(waitUntil([&] { return server.connectionCount() == 0; }));
    EXPECT_EQ(curl({url}).status, 200);
}

TEST_F(UploadServerTest, ExpensiveBundleIsDecodedAsideWhileThePageIsServed)
{
    // About 1.5 s of key derivation per bag: long enough to see the server answer meanwhile.
    const QString d = dir->path();
    ASSERT_TRUE(run(QStringLiteral("openssl"),
                    {"pkcs12", "-export", "-inkey", d + "/key.pem", "-in", d + "/cert.pem", "-out",
                     d + "/slow.p12", "-passout", "pass:slow", "-iter", "2000000"}));
    QFile f(d + "/slow.p12");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray slowJson = QByteArray(R"({"p12Base64":")") + f.readAll().toBase64() + R"(","password":"slow"})";

    start();
    QProcess upload;
    upload.start(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--max-time"), QStringLiteral("60"),
                                          QStringLiteral("-w"), QStringLiteral("%{http_code}"), QStringLiteral("-o"),
                                          QStringLiteral("/dev/null"), QStringLiteral("-H"),
                                          QStringLiteral("Content-Type: application/json"),
                                          QStringLiteral("--data-binary"), QLatin1Char('@') + writeBody(slowJson), url});
    ASSERT_TRUE(waitUntil([&] { return server.isDecoding(); }));
    // The page is served and a second upload is told to wait, while the first is decoded.
    EXPECT_EQ(curl({url}).status, 200);
    EXPECT_EQ(post(url, uploadJson(QStringLiteral("right horse"))).status, 503);
    EXPECT_TRUE(server.isDecoding());
    ASSERT_TRUE(waitUntil([&] { return upload.state() == QProcess::NotRunning; }, std::chrono::seconds(60)));
    EXPECT_EQ(upload.readAllStandardOutput(), "200");
    ASSERT_TRUE(server.result());
    EXPECT_EQ(server.result()->commonName, QStringLiteral("upload-test"));
}

TEST_F(UploadServerTest, WorkPerUploadIsBounded)
{
    // 2048 iterations for the MAC and each of two bags: over a budget of 4096.
    server.setIterationBudget(4096);
    start();
    const CurlResult refused = post(url, uploadJson(QStringLiteral("right horse")));
    EXPECT_EQ(refused.status, 422);
    EXPECT_EQ(refused.body, "Could not open the certificate: tooExpensive");
    EXPECT_FALSE(server.result());
}

TEST_F(UploadServerTest, AcceptErrorsBackOffOnTheClockInsteadOfSpinning)
{
    start();
    const auto listeners = server.findChildren<QTcpServer*>();
    ASSERT_EQ(listeners.size(), 1);
    // As when the process runs out of descriptors.
    emit listeners[0]->acceptError(QAbstractSocket::SocketResourceError);
    QTcpSocket waiting;
    waiting.connectToHost(QHostAddress(QHostAddress::LocalHost), server.port());
    ASSERT_TRUE(waitUntil([&] { return waiting.state() == QAbstractSocket::ConnectedState; })); // in the system's queue
    processPendingEvents();
    EXPECT_EQ(server.connectionCount(), 0);
    clock.advance(CertificateUploadServer::kAcceptBackoff);
    EXPECT_TRUE(waitUntil([&] { return server.connectionCount() == 1; }));
    EXPECT_EQ(curl({url}).status, 200);
}
