#pragma once
// A table of server-client calls and the one request each must send, checked against the
// loopback fake server's log.
#include <gtest/gtest.h>

#include <fake_http/fake_http_server.h>
#include <orvane/testing/run_task.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "orvane_net/json_fields.h"
#include <nlohmann/json.hpp>

namespace orvane::testing {

struct RequestCase {
    std::string name;
    std::function<QCoro::Task<void>()> call;
    std::string method;
    std::string rawPath;
    std::vector<std::string> queryKeys;
    std::optional<std::string> body = std::nullopt; // exact JSON text; "" for no body
    std::string answer = "{}";
};

// Awaits any task and drops its value.
template <typename T>
QCoro::Task<void> discard(QCoro::Task<T> task)
{
    co_await std::move(task);
}

inline void checkRequestTable(FakeHttpServer& server, const std::vector<RequestCase>& cases)
{
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        server.setDefaultResponse(Response::json(c.answer));
        server.clearRequests();
        try {
            runTask(c.call());
        } catch (const std::exception& e) {
            ADD_FAILURE() << "failed: " << e.what();
            continue;
        }
        ASSERT_EQ(server.requestCount(), 1u);
        const RecordedRequest r = *server.lastRequest();
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.path, c.rawPath);
        EXPECT_EQ(r.queryKeys(), c.queryKeys);
        if (c.body) {
            if (c.body->empty())
                EXPECT_TRUE(r.body.empty()) << r.body;
            else
                EXPECT_EQ(r.body, Json::parse(*c.body).dump());
        }
    }
}

// Checks `cases` against `server`, moves the client to `moved` with `moveTo`, and checks them
// again there, with nothing more reaching `server`.
inline void checkRequestTableAcrossMove(FakeHttpServer& server, FakeHttpServer& moved,
                                        const std::vector<RequestCase>& cases,
                                        const std::function<void(const QString&)>& moveTo)
{
    checkRequestTable(server, cases);
    moveTo(QString::fromStdString(moved.origin()));
    server.clearRequests();
    checkRequestTable(moved, cases);
    EXPECT_EQ(server.requestCount(), 0u);
}

} // namespace orvane::testing
