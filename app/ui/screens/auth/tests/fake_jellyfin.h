#pragma once
// A loopback Jellyfin server for the sign-in tests and the end-to-end run of the program.
#include <fake_http/fake_http_server.h>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QString>

#include <string>
#include <vector>

namespace orvane::testing {

// A Jellyfin server: public info, two public users (Ann with a password, Kid without), sign-in
// by name for Ann/"secret" and Kid/"", the session routes and Quick Connect.
class FakeJellyfin {
public:
    explicit FakeJellyfin(std::string name = "Den") : name_(std::move(name)) { installRoutes(); }
    // Installs the routes above again, over any added since (a library served from the same
    // server answers everything else).
    void installRoutes()
    {
        http.on("GET", "/System/Info/Public")
            .respond(Response::json(R"({"ServerName":")" + name_ + R"(","Version":"10.9.2","ProductName":"Jellyfin Server","Id":"jf1"})"));
        http.on("GET", "/Users/Public")
            .respond(Response::json(R"([{"Id":"u1","Name":"Ann","HasPassword":true,"PrimaryImageTag":"t1"},)"
                                    R"({"Id":"u2","Name":"Kid","HasPassword":false}])"));
        http.on("POST", "/Users/AuthenticateByName").handle([](const RecordedRequest& r) {
            if (r.body.find(R"("Username":"Ann")") != std::string::npos && r.body.find(R"("Pw":"secret")") != std::string::npos)
                return Response::json(R"({"AccessToken":"tok-ann","User":{"Id":"u1","Name":"Ann","Policy":{"IsAdministrator":false}}})");
            if (r.body.find(R"("Username":"Kid")") != std::string::npos && r.body.find(R"("Pw":"")") != std::string::npos)
                return Response::json(R"({"AccessToken":"tok-kid","User":{"Id":"u2","Name":"Kid","Policy":{}}})");
            return Response::text("Invalid user or password").setStatus(401);
        });
        http.on("GET", "/Users/Me").respond(Response::json(R"({"Id":"u1","Name":"Ann","Policy":{"IsAdministrator":false}})"));
        http.on("POST", "/Sessions/Capabilities/Full").respond(Response::status(204));
        http.on("POST", "/Sessions/Logout").respond(Response::status(204));
        http.on("POST", "/QuickConnect/Initiate").respond(Response::json(R"({"Code":"123456","Secret":"qc-secret"})"));
        http.on("GET", "/QuickConnect/Connect").respond(Response::json(R"({"Authenticated":false})"));
        http.on("POST", "/Users/AuthenticateWithQuickConnect")
            .respond(Response::json(R"({"AccessToken":"tok-qc","User":{"Id":"u1","Name":"Ann","Policy":{}}})"));
    }
    QString origin() const { return QString::fromStdString(http.origin()); }
    // A plain picture of one colour as the user's primary image.
    void serveAvatar(const std::string& userId, QColor colour)
    {
        QImage avatar(96, 96, QImage::Format_RGB32);
        avatar.fill(colour);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        avatar.save(&buffer, "PNG");
        http.on("GET", "/Users/" + userId + "/Images/Primary").respond(Response::bytes(png.toStdString(), "image/png"));
    }
    std::size_t hits(const std::string& method, const std::string& path) const
    {
        std::size_t n = 0;
        for (const auto& r : http.requests())
            n += r.method == method && r.path == path;
        return n;
    }
    std::vector<RecordedRequest> requestsTo(const std::string& path) const
    {
        std::vector<RecordedRequest> out;
        for (const auto& r : http.requests())
            if (r.path == path)
                out.push_back(r);
        return out;
    }

    FakeHttpServer http;

private:
    std::string name_;
};

} // namespace orvane::testing
