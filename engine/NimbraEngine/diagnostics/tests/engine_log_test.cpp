#include "diagnostics/engine_log.h"

#include <gtest/gtest.h>
#include <nimbra/testing/engine_log_capture.h>

#include <mutex>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

namespace {

using nimbra::EngineLog;

using nimbra::testing::EngineLogCapture;

// What reaches the installed handlers during one test (the handlers are what these tests
// check); the system log is captured by the shared EngineLogCapture.
struct InstalledHandlers {
    InstalledHandlers()
    {
        EngineLog::setHandler([this](const std::string& line) {
            std::lock_guard l(mutex);
            handled.push_back(line);
        });
        EngineLog::setStructuredHandler([this](const EngineLog::Entry& e) {
            std::lock_guard l(mutex);
            entries.push_back(e);
        });
    }
    ~InstalledHandlers()
    {
        EngineLog::setHandler(nullptr);
        EngineLog::setStructuredHandler(nullptr);
    }
    std::mutex mutex;
    std::vector<std::string> handled;
    std::vector<EngineLog::Entry> entries;
};

TEST(EngineLogTest, MasksARegisteredTokenInEveryFormItCanTake)
{
    EngineLogCapture system(EngineLogCapture::Lines::infoOnly);
    InstalledHandlers capture;
    const std::string token = "s3cr3t/tok+en=1 2";
    ASSERT_TRUE(EngineLog::registerSecret(token));
    struct Case {
        std::string message;
        std::string expected;
    };
    const Case cases[] = {
        {"raw " + token, "raw <redacted>"},
        {"GET http://127.0.0.1/v?token=s3cr3t%2Ftok%2Ben%3D1%202&x=1", "GET http://127.0.0.1/v?token=<redacted>&x=1"},
        {"lower s3cr3t%2ftok%2ben%3d1%202", "lower <redacted>"},
        {"form s3cr3t%2Ftok%2Ben%3D1+2 end", "form <redacted> end"},
        {"header X-Custom: " + token + "\r\nAccept: */*", "header X-Custom: <redacted>\r\nAccept: */*"},
        {"twice " + token + token, "twice <redacted><redacted>"},
    };
    for (const auto& c : cases)
        EngineLog::log(c.message, EngineLog::Category::session);
    EngineLog::unregisterSecret(token);

    ASSERT_EQ(capture.handled.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(capture.handled[i], cases[i].expected);
        EXPECT_EQ(system.at(i), cases[i].expected);
        EXPECT_EQ(capture.entries[i].category, EngineLog::Category::session);
    }
    EngineLog::log("raw " + token);
    EXPECT_EQ(capture.handled.back(), "raw " + token);
}

TEST(EngineLogTest, MasksCredentialParametersAndHeadersWithoutRegistration)
{
    const std::pair<const char*, const char*> cases[] = {
        {"http://h/Videos/1/stream?api_key=abc123&Static=true",
            "http://h/Videos/1/stream?api_key=<redacted>&Static=true"},
        {"http://h/library?X-Plex-Token=zzz", "http://h/library?X-Plex-Token=<redacted>"},
        {"u?ApiKey=1&access_token=2&pw=3", "u?ApiKey=<redacted>&access_token=<redacted>&pw=<redacted>"},
        {"X-Plex-Token: zzz\nAuthorization: MediaBrowser Token=\"q\"",
            "X-Plex-Token: <redacted>\nAuthorization: <redacted>"},
        {"x-emby-token:abc", "x-emby-token:<redacted>"},
        {"my_api_key=keep and token=keep", "my_api_key=keep and token=keep"},
        {"?api_key=", "?api_key="},
        // User information, cookies, generic token parameters.
        {"GET https://alice:hunter2@media.example:8920/x?y=1 failed",
            "GET https://<redacted>@media.example:8920/x?y=1 failed"},
        {"http://tokenonly@h/a and http://h/b@c", "http://<redacted>@h/a and http://h/b@c"},
        {"Cookie: session=abc; other=def\nSet-Cookie: id=1", "Cookie: <redacted>\nSet-Cookie: <redacted>"},
        {"http://h/hls/main.m3u8?token=T0k3n&x=1", "http://h/hls/main.m3u8?token=<redacted>&x=1"},
        // Header values quoted in JSON.
        {R"({"Authorization":"MediaBrowser Token=\"q\"", "X-Plex-Token" : "zzz", "Accept":"*/*"})",
            R"({"Authorization":"<redacted>", "X-Plex-Token" : "<redacted>", "Accept":"*/*"})"},
        {R"({"AccessToken":"abc","User":"u"})", R"({"AccessToken":"<redacted>","User":"u"})"},
        // A token inside a percent-encoded address nested in another.
        {"http://h/proxy?url=http%3A%2F%2Fo%2Fv.mp4%3Fapi_key%3DSECRET%26a%3D1&b=2",
            "http://h/proxy?url=http%3A%2F%2Fo%2Fv.mp4%3Fapi_key%3D<redacted>%26a%3D1&b=2"},
        {"u=http%3a%2f%2fo%2fx%3fa%3D1%26X-Plex-Token%3dzz", "u=http%3a%2f%2fo%2fx%3fa%3D1%26X-Plex-Token%3d<redacted>"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(EngineLog::redact(in), out);
}

TEST(EngineLogTest, RegistrationsAreCountedPerForm)
{
    EXPECT_FALSE(EngineLog::registerSecret(""));
    EXPECT_TRUE(EngineLog::registerSecret("shared-token"));
    EXPECT_TRUE(EngineLog::registerSecret("shared-token"));
    EngineLog::unregisterSecret("shared-token");
    EXPECT_EQ(EngineLog::redact("a shared-token"), "a <redacted>");
    EngineLog::unregisterSecret("shared-token");
    EXPECT_EQ(EngineLog::redact("a shared-token"), "a shared-token");
}

TEST(EngineLogTest, VerboseLinesReachNoHandlerAndHandlersCanBeReplaced)
{
    EngineLogCapture system(EngineLogCapture::Lines::infoOnly);
    InstalledHandlers capture;
    EngineLog::log("quiet", EngineLog::Category::demux, EngineLog::Level::verbose);
    EXPECT_TRUE(capture.handled.empty());
    EXPECT_TRUE(capture.entries.empty());
    EXPECT_EQ(system.size(), 0u); // the debug log is off
    EngineLog::setDebugLogEnabled(true);
    EngineLog::log("debug", EngineLog::Category::demux, EngineLog::Level::verbose);
    EXPECT_EQ(system.lines(), (std::vector<std::string>{"debug"}));
    EXPECT_TRUE(capture.handled.empty());

    std::vector<std::string> second;
    EngineLog::setHandler([&](const std::string& l) { second.push_back(l); });
    EngineLog::log("loud");
    EXPECT_TRUE(capture.handled.empty());
    EXPECT_EQ(second, (std::vector<std::string>{"loud"}));
    EngineLog::setHandler(nullptr);
    EngineLog::log("nobody");
    EXPECT_EQ(second.size(), 1u);

    EXPECT_EQ(EngineLog::categoryName(EngineLog::Category::swPlayback), "sw.playback");
    EXPECT_EQ(EngineLog::categoryName(EngineLog::Category::hlsServer), "hls.server");
    EXPECT_EQ(static_cast<int>(EngineLog::Category::scrub), 8);
}

void foreignCallback(void*, int, const char*, va_list)
{
}

TEST(EngineLogTest, FFmpegMessagesArriveAsMaskedLinesAndTheCallbackCanBeReinstalled)
{
    EngineLogCapture system(EngineLogCapture::Lines::infoOnly);
    InstalledHandlers capture;
    EngineLog::registerSecret("ffsecret");
    EngineLog::installFFmpegLogCallback();
    av_log(nullptr, AV_LOG_ERROR, "open failed for http://x/?k=%s", "ffsecret");
    av_log(nullptr, AV_LOG_ERROR, " (code %d)\n", 5);
    av_log(nullptr, AV_LOG_DEBUG, "too chatty\n");

    // Another library (libmpv) takes the callback over; re-installing brings it back.
    av_log_set_callback(&foreignCallback);
    av_log(nullptr, AV_LOG_ERROR, "lost\n");
    EngineLog::installFFmpegLogCallback();
    av_log(nullptr, AV_LOG_WARNING, "back\n");
    av_log_set_callback(av_log_default_callback);
    EngineLog::unregisterSecret("ffsecret");

    ASSERT_EQ(capture.entries.size(), 2u);
    EXPECT_EQ(capture.entries[0].category, EngineLog::Category::ffmpeg);
    EXPECT_EQ(capture.entries[0].message, "open failed for http://x/?k=<redacted> (code 5)");
    EXPECT_EQ(capture.entries[1].message, "back");
}

} // namespace
