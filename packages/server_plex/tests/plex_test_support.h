#pragma once
// Shared helpers of the Plex tests: a fake Plex server built on the loopback fake HTTP server,
// and JSON comparison with a readable difference.
#include <fake_http/fake_http_server.h>
#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "orvane_net/json_fields.h"
#include "server_core/models/device_info.h"

namespace orvane::plextest {

using testing::FakeHttpServer;
using testing::RecordedRequest;
using testing::Response;

inline DeviceInfo device()
{
    return DeviceInfo{QStringLiteral("device-1"), QStringLiteral("Test Box"), QStringLiteral("Tarsel for Linux"),
                      QStringLiteral("1.2.3")};
}

// A Plex answer: {"MediaContainer": container}.
inline Response container(const Json& c)
{
    return Response::json(Json{{"MediaContainer", c}}.dump());
}

inline Response metadata(const Json& list, Json extra = Json::object())
{
    extra["Metadata"] = list;
    return container(extra);
}

inline QString origin(const FakeHttpServer& server)
{
    return QString::fromStdString(server.origin());
}

// Pairs of a recorded query, in order.
inline std::vector<std::pair<std::string, std::string>> queryOf(const RecordedRequest& r)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& item : r.query)
        out.emplace_back(item.key, item.value);
    return out;
}

// The query without the four identity parameters.
inline std::vector<std::pair<std::string, std::string>> ownQuery(const RecordedRequest& r)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& item : r.query)
        if (item.key.rfind("X-Plex-Product", 0) != 0 && item.key != "X-Plex-Version" && item.key != "X-Plex-Client-Identifier"
            && item.key != "X-Plex-Device-Name")
            out.emplace_back(item.key, item.value);
    return out;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

#define EXPECT_JSON_EQ(actual, expected)                                                                              \
    do {                                                                                                              \
        const ::orvane::Json a_ = (actual);                                                                           \
        const ::orvane::Json e_ = (expected);                                                                         \
        EXPECT_EQ(a_.dump(2), e_.dump(2));                                                                            \
    } while (0)

} // namespace orvane::plextest
