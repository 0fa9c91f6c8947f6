#pragma once
// Shared set-up for the server-client tests: the server log's lines, the test device, helpers
// that catch a failed task, and a fixture holding a loopback fake server and a client signed in
// against it.
#include <gtest/gtest.h>

#include <fake_http/fake_http_server.h>
#include <orvane/testing/log_lines.h>
#include <orvane/testing/run_task.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orvane_net/json_fields.h"
#include "server_core/models/device_info.h"
#include "server_core/diagnostics/server_log.h"
#include "server_core/network/http_client.h"
#include "server_core/network/http_types.h"

namespace orvane::testing {

using Keys = std::vector<std::string>;

// Records the server log's lines, with their level (ServerLogLevel), while it lives.
class ServerLogLines : public LogLines {
public:
    ServerLogLines()
    {
        ServerLog::setSink([this](const QString&, ServerLogLevel level, const QString& message, const std::optional<QString>&) {
            add(message.toStdString(), static_cast<int>(level));
        });
    }
    ~ServerLogLines() { ServerLog::clearSink(); }
    ServerLogLines(const ServerLogLines&) = delete;
    ServerLogLines& operator=(const ServerLogLines&) = delete;

    std::size_t count(ServerLogLevel level) const { return LogLines::count(static_cast<int>(level)); }
};

// The device the test clients present; `name` shows in the authorization header.
inline DeviceInfo testDevice(const QString& name = QStringLiteral("Living room"))
{
    return DeviceInfo{QStringLiteral("dev-1"), name, QStringLiteral("Tarsel for Linux"), QStringLiteral("1.2.3")};
}

// Runs a task and hands back what it threw, or null when it finished.
template <typename T>
std::exception_ptr failureOf(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

inline std::string messageOf(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return x.what();
    }
    return {};
}

// The HTTP status of a failure, when it is an HTTP failure.
inline std::optional<int> statusOf(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const HttpClientException& x) {
        return x.status();
    } catch (...) {
    }
    return std::nullopt;
}

// A loopback fake server and a `Client` made against it by `connect()`.
template <typename Client>
class ServerClientTest : public ::testing::Test {
protected:
    // Makes the client with `token`, signed in as `userId` when there is one.
    void connect(const QString& token = QStringLiteral("tok"),
                 const std::optional<QString>& userId = QStringLiteral("u1"), const DeviceInfo& device = testDevice())
    {
        client = std::make_unique<Client>(QString::fromStdString(server.origin()), device);
        client->setAccessToken(token);
        if (userId)
            client->setUserId(*userId);
    }
    // Answers every request without a route of its own with an empty item list.
    void answerEmptyItems() { server.setDefaultResponse(Response::json(R"({"Items":[],"TotalRecordCount":0})")); }

    HttpClient& http() { return client->httpClient(); }
    RecordedRequest last() { return *server.lastRequest(); }
    Json lastBody() { return Json::parse(last().body); }
    // Every request so far as "METHOD target".
    std::vector<std::string> requestLines()
    {
        std::vector<std::string> out;
        for (const auto& r : server.requests())
            out.push_back(r.method + " " + r.target);
        return out;
    }

    FakeHttpServer server;
    std::unique_ptr<Client> client;
};

} // namespace orvane::testing
