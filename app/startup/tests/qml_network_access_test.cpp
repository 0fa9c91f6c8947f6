// QML images over a server whose self-signed certificate the user accepted: the engine's
// network managers come from the application's HTTP client factory, so the pin applies there
// as it does to every other client; an engine left with Qt's own managers refuses the server.
#include "app/startup/qml_network_access.h"
#include "app/util/artwork_credentials.h"

#include <fake_http/fake_http_server.h>
#include <fake_http/test_certificates.h>
#include <orvane_net/http_overrides_io.h>
#include <orvane/testing/qt_message_capture.h>

#include <QBuffer>
#include <QEventLoop>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSslCertificate>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace orvane {
namespace {

using testing::FakeHttpServer;
using testing::Response;
using testing::TestCertificates;

std::string pngOf(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// The final status of a QML Image loading `url` in `engine` (1 ready, 3 error).
int imageStatus(QQmlEngine& engine, const QString& url)
{
    QQmlComponent component(&engine);
    component.setData(("import QtQuick\nImage { asynchronous: true; cache: false; source: \"" + url + "\" }").toUtf8(),
                      QUrl());
    std::unique_ptr<QObject> image(component.create());
    if (!image)
        return -1;
    QEventLoop loop;
    QObject::connect(image.get(), SIGNAL(statusChanged(QQuickImageBase::Status)), &loop, SLOT(quit()));
    QTimer guard; // only against a hang; no assertion depends on it
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(30000);
    while (image->property("status").toInt() == 2 && guard.isActive())
        loop.exec();
    return image->property("status").toInt();
}

class QmlNetworkAccessTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        setAllowSelfSignedCertificates(false);
        SelfSignedCertificatePins::clear();
    }
};

TEST_F(QmlNetworkAccessTest, QmlImagesFollowTheApplicationsCertificateRules)
{
    configureHttpOverrides();
    orvane::testing::QtMessageCapture messages;
    messages.expect(QStringLiteral("SSL handshake failed"));
    FakeHttpServer server(TestCertificates::get().selfSignedTls());
    server.on("GET", "/art.png").respond(Response::bytes(pngOf(4, 3), "image/png"));
    const QString url = QString::fromStdString(server.url("/art.png", "localhost"));
    setAllowSelfSignedCertificates(true);
    const auto cert = QSslCertificate::fromPath(QString::fromStdString(TestCertificates::get().selfSignedCert.string()));
    ASSERT_FALSE(cert.isEmpty());
    SelfSignedCertificatePins::pin(QStringLiteral("localhost"), server.port(), cert.first());

    QQmlEngine plain;
    EXPECT_EQ(imageStatus(plain, url), 3) << "Qt's own manager knows nothing of the pin";

    QQmlEngine engine;
    installQmlNetworkAccess(engine);
    EXPECT_NE(qobject_cast<OrvaneNetworkAccessManager*>(engine.networkAccessManager()), nullptr);
    EXPECT_EQ(imageStatus(engine, url), 1);
    EXPECT_GE(server.requestCount(), 1u);

    // Without the user's consent an engine with the factory refuses the server as well.
    SelfSignedCertificatePins::clear();
    QQmlEngine unpinned;
    installQmlNetworkAccess(unpinned);
    EXPECT_EQ(imageStatus(unpinned, url), 3);
    EXPECT_EQ(messages.warnings().size(), 2u);
}

TEST_F(QmlNetworkAccessTest, QmlArtworkOfTheSessionsServerCarriesItsAuthorization)
{
    orvane::testing::QtMessageCapture messages;
    messages.expect(QStringLiteral("QML Image"));
    FakeHttpServer server;
    FakeHttpServer elsewhere;
    // Like a current Jellyfin server: artwork only with the session's authorization.
    const std::string png = pngOf(4, 3);
    server.on("GET", "/Items/i/Images/Backdrop/0").handle([png](const testing::RecordedRequest& r) {
        return r.header("Authorization") == "MediaBrowser Token=\"tok\"" ? Response::bytes(png, "image/png")
                                                                          : Response::status(401);
    });
    server.on("GET", "/moved.png").respond(Response::redirect(302, elsewhere.url("/art.png")));
    elsewhere.on("GET", "/art.png").respond(Response::bytes(png, "image/png"));
    const QString origin = QString::fromStdString(server.origin());
    setArtworkCredentialSource([origin](const QString& url) {
        return url.startsWith(origin + "/") ? std::vector<std::pair<QString, QString>>{{"Authorization", "MediaBrowser Token=\"tok\""}}
                                            : std::vector<std::pair<QString, QString>>{};
    });

    QQmlEngine engine;
    installQmlNetworkAccess(engine);
    const QString backdrop = origin + QStringLiteral("/Items/i/Images/Backdrop/0");
    EXPECT_EQ(imageStatus(engine, backdrop), 1);
    // Another origin gets nothing, and a redirect there from the server is not followed with it.
    EXPECT_EQ(imageStatus(engine, QString::fromStdString(elsewhere.url("/art.png"))), 1);
    EXPECT_FALSE(elsewhere.lastRequest()->header("Authorization"));
    EXPECT_EQ(imageStatus(engine, origin + QStringLiteral("/moved.png")), 3);
    EXPECT_EQ(elsewhere.requestCount(), 1u);

    // Signed out: the server refuses.
    setArtworkCredentialSource({});
    QQmlEngine signedOut;
    installQmlNetworkAccess(signedOut);
    EXPECT_EQ(imageStatus(signedOut, backdrop + QStringLiteral("?after=1")), 3);
}

} // namespace
} // namespace orvane
