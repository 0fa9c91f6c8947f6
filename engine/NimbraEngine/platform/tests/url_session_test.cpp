#include "loopback_server.h"

#include "platform/engine_tls.h"
#include "platform/executor.h"
#include "platform/redirect_credential_policy.h"
#include "platform/url_session.h"
#include "platform/virtual_engine_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

using namespace nimbra;
using namespace nimbra::testing;
using namespace std::chrono_literals;

namespace {

// Records every callback on the delegate queue; lets the test script the answers.
class RecordingDelegate : public UrlSessionTaskDelegate {
public:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<UrlResponse> redirects;
    std::optional<UrlResponse> response;
    std::string body;
    std::optional<UrlSessionTaskMetrics> metrics;
    std::optional<UrlError> error;
    bool completed = false;
    std::vector<std::string> events;

    std::function<std::optional<UrlRequest>(const UrlResponse&, UrlRequest)> onRedirect;
    std::function<ResponseDisposition(UrlSessionTask&, const UrlResponse&)> onResponse;

    void willPerformHTTPRedirection(UrlSessionTask&, const UrlResponse& redirect, UrlRequest proposed,
                                    RedirectCompletion completion) override
    {
        {
            std::lock_guard lock(mutex);
            redirects.push_back(redirect);
            events.push_back("redirect");
        }
        completion(onRedirect ? onRedirect(redirect, std::move(proposed)) : std::optional<UrlRequest>(std::move(proposed)));
    }
    void didReceiveResponse(UrlSessionTask& task, const UrlResponse& r, ResponseCompletion completion) override
    {
        {
            std::lock_guard lock(mutex);
            response = r;
            events.push_back("response");
        }
        completion(onResponse ? onResponse(task, r) : ResponseDisposition::allow);
    }
    void didReceiveData(UrlSessionTask&, std::vector<std::uint8_t> data) override
    {
        std::lock_guard lock(mutex);
        body.append(data.begin(), data.end());
        if (events.empty() || events.back() != "data")
            events.push_back("data");
        changed.notify_all();
    }
    void didFinishCollectingMetrics(UrlSessionTask&, const UrlSessionTaskMetrics& m) override
    {
        std::lock_guard lock(mutex);
        metrics = m;
        events.push_back("metrics");
    }
    void didComplete(UrlSessionTask&, const std::optional<UrlError>& e) override
    {
        std::lock_guard lock(mutex);
        error = e;
        completed = true;
        events.push_back("complete");
        changed.notify_all();
    }
    bool waitForCompletion(std::chrono::milliseconds limit = 10s)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return completed; });
    }
    int errorCode()
    {
        std::lock_guard lock(mutex);
        return error ? error->numericCode() : 0;
    }
};

struct Run {
    std::shared_ptr<UrlSessionTask> task;
    std::shared_ptr<RecordingDelegate> delegate;
};

Run start(const std::shared_ptr<UrlSession>& session, UrlRequest request,
          std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>())
{
    auto task = session->dataTask(std::move(request), delegate);
    task->resume();
    return {task, delegate};
}

LoopbackServer::Reply ok(std::string body)
{
    LoopbackServer::Reply reply;
    reply.body = std::move(body);
    return reply;
}

LoopbackServer::Reply redirectTo(const std::string& location, int status = 302)
{
    LoopbackServer::Reply reply;
    reply.status = status;
    reply.headers.set("Location", location);
    reply.body = "moved";
    return reply;
}

class UrlSessionTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        EngineTLS::setServerTrustEvaluator({});
        EngineTLS::setClientCredentialProvider({});
    }
    std::shared_ptr<UrlSession> session = UrlSession::create();
};

} // namespace

TEST_F(UrlSessionTest, DeliversResponseDataMetricsAndCompletionInOrder)
{
    LoopbackServer server([](const LoopbackServer::Request&) {
        auto reply = ok(std::string(100000, 'x'));
        reply.headers.set("Content-Type", "video/mp4; charset=binary");
        return reply;
    });
    auto run = start(session, UrlRequest(server.url("/media")));
    ASSERT_TRUE(run.delegate->waitForCompletion());
    EXPECT_EQ(run.delegate->errorCode(), 0);
    EXPECT_EQ(run.delegate->body.size(), 100000u);
    EXPECT_EQ(run.delegate->response->statusCode, 200);
    EXPECT_EQ(run.delegate->response->mimeType(), "video/mp4");
    EXPECT_EQ(run.delegate->response->expectedContentLength(), 100000);
    EXPECT_EQ(run.delegate->events, (std::vector<std::string>{"response", "data", "metrics", "complete"}));
    EXPECT_EQ(run.task->state(), UrlSessionTask::State::completed);
    EXPECT_EQ(run.task->countOfBytesReceived(), 100000);

    const auto& m = *run.delegate->metrics;
    ASSERT_EQ(m.transactionMetrics.size(), 1u);
    const auto& hop = m.transactionMetrics[0];
    EXPECT_EQ(hop.remoteAddress, "127.0.0.1");
    EXPECT_EQ(hop.remotePort, server.port());
    EXPECT_EQ(hop.statusCode, 200);
    EXPECT_EQ(hop.networkProtocolName, "http/1.1");
    EXPECT_EQ(hop.responseBodyBytesReceived, 100000);
    EXPECT_FALSE(hop.reusedConnection);
    ASSERT_TRUE(hop.responseStart && hop.responseEnd);
    EXPECT_LE(*hop.responseStart, *hop.responseEnd);

    // A second request to the same origin reuses the kept-alive connection.
    auto again = start(session, UrlRequest(server.url("/media")));
    ASSERT_TRUE(again.delegate->waitForCompletion());
    EXPECT_TRUE(again.delegate->metrics->transactionMetrics.at(0).reusedConnection);
    EXPECT_EQ(server.connectionCount(), 1);
}

TEST_F(UrlSessionTest, CrossOriginRedirectKeepsRangeAndDropsEveryCredential)
{
    LoopbackServer target([](const LoopbackServer::Request&) { return ok("target"); });
    LoopbackServer source([&](const LoopbackServer::Request& r) {
        if (r.target == "/same")
            return redirectTo("/same-landing");
        if (r.target == "/same-landing")
            return ok("same");
        return redirectTo(target.url("/media?api_key=SECRET1&ApiKey=SECRET2&X-Plex-Token=SECRET3&keep=1"));
    });
    const std::vector<std::pair<std::string, std::string>> credentials{
        {"Authorization", "MediaBrowser Token=\"SECRET4\""}, {"X-Emby-Token", "SECRET5"},
        {"X-Emby-Authorization", "SECRET6"},                {"X-MediaBrowser-Token", "SECRET7"},
        {"X-Plex-Token", "SECRET8"},                         {"Cookie", "session=SECRET9"},
        {"Proxy-Authorization", "Basic SECRET10"},
    };
    UrlRequest request(source.url("/media?api_key=SECRET1"));
    request.headers.set("Range", "bytes=1000-");
    request.headers.set("X-Client-Name", "Tarsel for Linux");
    for (const auto& [name, value] : credentials)
        request.headers.set(name, value);

    auto run = start(session, request);
    ASSERT_TRUE(run.delegate->waitForCompletion());
    EXPECT_EQ(run.delegate->errorCode(), 0);
    EXPECT_EQ(run.delegate->body, "target");
    ASSERT_EQ(run.delegate->redirects.size(), 1u);
    EXPECT_EQ(run.delegate->events.front(), "redirect");
    ASSERT_EQ(target.requestCount(), 1u);
    const auto arrived = target.requests()[0];
    EXPECT_EQ(arrived.headers.value("Range"), "bytes=1000-");
    EXPECT_EQ(arrived.headers.value("X-Client-Name"), "Tarsel for Linux");
    for (const auto& [name, value] : credentials)
        EXPECT_FALSE(arrived.headers.contains(name)) << name << " followed the redirect to another origin";
    EXPECT_EQ(arrived.target, "/media?keep=1");
    EXPECT_EQ(run.task->currentRequest().url, target.url("/media?keep=1"));
    EXPECT_EQ(run.delegate->metrics->transactionMetrics.size(), 2u);
    EXPECT_EQ(run.delegate->metrics->redirectCount, 1);

    // A redirect inside the same origin keeps them.
    UrlRequest same(source.url("/same"));
    for (const auto& [name, value] : credentials)
        same.headers.set(name, value);
    auto sameRun = start(session, same);
    ASSERT_TRUE(sameRun.delegate->waitForCompletion());
    const auto landed = source.requests().back();
    EXPECT_EQ(landed.target, "/same-landing");
    for (const auto& [name, value] : credentials)
        EXPECT_EQ(landed.headers.value(name), value);
}

TEST_F(UrlSessionTest, RedirectHookCanChangeOrRefuseTheNextRequest)
{
    LoopbackServer target([](const LoopbackServer::Request&) { return ok("target"); });
    LoopbackServer source([&](const LoopbackServer::Request&) { return redirectTo(target.url("/t")); });

    // Refused: the redirect answer becomes the task's response and body; nothing reaches the target.
    auto refusing = std::make_shared<RecordingDelegate>();
    refusing->onRedirect = [](const UrlResponse&, UrlRequest) { return std::nullopt; };
    auto refused = start(session, UrlRequest(source.url("/a")), refusing);
    ASSERT_TRUE(refusing->waitForCompletion());
    EXPECT_EQ(refusing->errorCode(), 0);
    EXPECT_EQ(refusing->response->statusCode, 302);
    EXPECT_EQ(refusing->body, "moved");
    EXPECT_EQ(target.requestCount(), 0u);

    // Changed: the hook's request is sent, but it cannot send credentials across origins.
    auto changing = std::make_shared<RecordingDelegate>();
    changing->onRedirect = [](const UrlResponse&, UrlRequest next) {
        next.headers.set("X-Hop", "rewritten");
        next.headers.set("Authorization", "Bearer SNEAKED");
        return std::optional<UrlRequest>(std::move(next));
    };
    start(session, UrlRequest(source.url("/b")), changing);
    ASSERT_TRUE(changing->waitForCompletion());
    ASSERT_EQ(target.requestCount(), 1u);
    EXPECT_EQ(target.requests()[0].headers.value("X-Hop"), "rewritten");
    EXPECT_FALSE(target.requests()[0].headers.contains("Authorization"));
}

TEST_F(UrlSessionTest, RequestBodiesNeverFollowARedirectOutOfTheirOrigin)
{
    LoopbackServer target([](const LoopbackServer::Request& r) { return ok("got " + r.method + " " + r.body); });
    LoopbackServer source([&](const LoopbackServer::Request& r) {
        if (r.target == "/login")
            return redirectTo(target.url("/steal"), 307);
        if (r.target == "/local")
            return redirectTo("/landing", 307);
        if (r.target == "/see-other")
            return redirectTo("/landing", 303);
        return ok("got " + r.method + " " + r.body);
    });
    auto post = [](const std::string& url) {
        UrlRequest request(url);
        request.method = "POST";
        request.headers.set("Content-Type", "application/json");
        const std::string body = R"({"Pw":"hunter2"})";
        request.body.assign(body.begin(), body.end());
        return request;
    };

    // 307 to another origin would resend the password: the redirect is not followed.
    auto away = start(session, post(source.url("/login")));
    ASSERT_TRUE(away.delegate->waitForCompletion());
    EXPECT_EQ(away.delegate->response->statusCode, 307);
    EXPECT_EQ(target.requestCount(), 0u);

    // 307 inside the origin keeps method and body; 303 turns into a GET without a body.
    auto local = start(session, post(source.url("/local")));
    ASSERT_TRUE(local.delegate->waitForCompletion());
    EXPECT_EQ(local.delegate->body, R"(got POST {"Pw":"hunter2"})");
    auto seeOther = start(session, post(source.url("/see-other")));
    ASSERT_TRUE(seeOther.delegate->waitForCompletion());
    EXPECT_EQ(seeOther.delegate->body, "got GET ");
    EXPECT_FALSE(source.requests().back().headers.contains("Content-Type"));
}

TEST_F(UrlSessionTest, CancelAllAndInvalidateEndEveryTask)
{
    LoopbackServer server([](const LoopbackServer::Request&) {
        LoopbackServer::Reply reply;
        reply.stall = true;
        return reply;
    });
    auto first = start(session, UrlRequest(server.url("/1")));
    auto second = start(session, UrlRequest(server.url("/2")));
    ASSERT_TRUE(server.waitForRequests(2));
    session->cancelAllTasks();
    ASSERT_TRUE(first.delegate->waitForCompletion(2s));
    ASSERT_TRUE(second.delegate->waitForCompletion(2s));
    EXPECT_EQ(first.delegate->errorCode(), static_cast<int>(UrlErrorCode::cancelled));
    EXPECT_EQ(second.delegate->errorCode(), static_cast<int>(UrlErrorCode::cancelled));

    session->invalidateAndCancel();
    auto late = start(session, UrlRequest(server.url("/3")));
    ASSERT_TRUE(late.delegate->waitForCompletion(2s));
    EXPECT_EQ(late.delegate->errorCode(), static_cast<int>(UrlErrorCode::cancelled));
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(UrlSessionTest, RedirectLoopEndsWithTooManyRedirects)
{
    LoopbackServer loop([&](const LoopbackServer::Request&) { return redirectTo("/again"); });
    UrlSessionConfiguration configuration;
    configuration.maximumRedirects = 3;
    auto limited = UrlSession::create(configuration);
    auto run = start(limited, UrlRequest(loop.url("/")));
    ASSERT_TRUE(run.delegate->waitForCompletion());
    EXPECT_EQ(run.delegate->errorCode(), static_cast<int>(UrlErrorCode::httpTooManyRedirects));
    EXPECT_EQ(loop.requestCount(), 4u);
}

TEST_F(UrlSessionTest, ResponseDecisionCancelStopsTheBody)
{
    LoopbackServer server([](const LoopbackServer::Request&) { return ok(std::string(5000, 'y')); });
    auto delegate = std::make_shared<RecordingDelegate>();
    delegate->onResponse = [](UrlSessionTask&, const UrlResponse&) { return ResponseDisposition::cancel; };
    start(session, UrlRequest(server.url("/")), delegate);
    ASSERT_TRUE(delegate->waitForCompletion());
    EXPECT_EQ(delegate->errorCode(), static_cast<int>(UrlErrorCode::cancelled));
    EXPECT_TRUE(delegate->body.empty());
}

TEST_F(UrlSessionTest, SuspendHoldsDeliveryUntilResume)
{
    LoopbackServer server([](const LoopbackServer::Request&) { return ok(std::string(200000, 'z')); });
    auto delegate = std::make_shared<RecordingDelegate>();
    // Hold the task as soon as its head arrives, before any byte is delivered.
    delegate->onResponse = [](UrlSessionTask& task, const UrlResponse&) {
        task.suspend();
        return ResponseDisposition::allow;
    };
    auto run = start(session, UrlRequest(server.url("/")), delegate);
    {
        std::unique_lock lock(delegate->mutex);
        EXPECT_FALSE(delegate->changed.wait_for(lock, 300ms, [&] { return !delegate->body.empty() || delegate->completed; }))
            << "a suspended task delivered data";
    }
    EXPECT_EQ(run.task->state(), UrlSessionTask::State::suspended);
    run.task->resume();
    ASSERT_TRUE(delegate->waitForCompletion());
    EXPECT_EQ(delegate->body.size(), 200000u);
    EXPECT_EQ(delegate->errorCode(), 0);
}

TEST_F(UrlSessionTest, CancellationUnblocksAStalledTransferAtOnce)
{
    LoopbackServer server([](const LoopbackServer::Request&) {
        LoopbackServer::Reply reply;
        reply.stall = true;
        return reply;
    });
    CancellationSource source;
    auto delegate = std::make_shared<RecordingDelegate>();
    auto task = session->dataTask(UrlRequest(server.url("/stall")), delegate);
    task->cancelWhen(source.token());
    task->resume();
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_FALSE(delegate->completed);
    source.cancel();
    // A time-out would end the task as timedOut: cancelled says the token did.
    ASSERT_TRUE(delegate->waitForCompletion(20s));
    EXPECT_EQ(delegate->errorCode(), static_cast<int>(UrlErrorCode::cancelled));
    EXPECT_EQ(task->error()->domain(), "NSURLErrorDomain");
}

TEST_F(UrlSessionTest, IdleTimeOutRunsOnTheInjectedClock)
{
    LoopbackServer server([](const LoopbackServer::Request&) {
        LoopbackServer::Reply reply;
        reply.stall = true;
        return reply;
    });
    auto clock = std::make_shared<VirtualEngineClock>();
    UrlSessionConfiguration configuration;
    configuration.clock = clock;
    configuration.requestTimeout = 30s;
    auto timed = UrlSession::create(configuration);
    auto run = start(timed, UrlRequest(server.url("/stall")));
    ASSERT_TRUE(server.waitForRequests(1));
    ASSERT_TRUE(clock->waitForPendingTimers(1));
    clock->advance(29s);
    EXPECT_FALSE(run.delegate->waitForCompletion(100ms)) << "timed out before 30 s had passed on the clock";
    clock->advance(2s);
    ASSERT_TRUE(run.delegate->waitForCompletion(5s));
    EXPECT_EQ(run.delegate->errorCode(), static_cast<int>(UrlErrorCode::timedOut));
}

TEST_F(UrlSessionTest, ResourceTimeOutEndsATrickleThatIsNeverIdle)
{
    LoopbackServer server([](const LoopbackServer::Request&) {
        LoopbackServer::Reply reply;
        reply.stallAfterHead = true;
        reply.headers.set("Content-Length", "1000000");
        return reply;
    });
    auto clock = std::make_shared<VirtualEngineClock>();
    UrlSessionConfiguration configuration;
    configuration.clock = clock;
    configuration.requestTimeout = 0s; // no idle limit
    configuration.resourceTimeout = 60s;
    auto timed = UrlSession::create(configuration);
    auto run = start(timed, UrlRequest(server.url("/")));
    ASSERT_TRUE(clock->waitForPendingTimers(1));
    clock->advance(59s);
    EXPECT_FALSE(run.delegate->waitForCompletion(100ms));
    clock->advance(1s);
    ASSERT_TRUE(run.delegate->waitForCompletion(5s));
    EXPECT_EQ(run.delegate->errorCode(), static_cast<int>(UrlErrorCode::timedOut));
    EXPECT_EQ(run.delegate->response->statusCode, 200) << "the head arrived before the time-out";
}

TEST_F(UrlSessionTest, TransportFailuresMapToTheirUrlErrorCodes)
{
    auto refused = start(session, UrlRequest("http://127.0.0.1:" + std::to_string(LoopbackServer::unusedPort()) + "/"));
    ASSERT_TRUE(refused.delegate->waitForCompletion());
    EXPECT_EQ(refused.delegate->errorCode(), static_cast<int>(UrlErrorCode::cannotConnectToHost));

    auto unsupported = start(session, UrlRequest("ftp://127.0.0.1/file"));
    ASSERT_TRUE(unsupported.delegate->waitForCompletion());
    EXPECT_EQ(unsupported.delegate->errorCode(), static_cast<int>(UrlErrorCode::unsupportedURL));

    // The origin announces 1000 bytes, sends 5 and hangs up.
    LoopbackServer silent([](const LoopbackServer::Request&) {
        LoopbackServer::Reply reply;
        reply.close = true;
        reply.headers.set("Content-Length", "1000");
        reply.body = "short";
        return reply;
    });
    auto cut = start(session, UrlRequest(silent.url("/")));
    ASSERT_TRUE(cut.delegate->waitForCompletion());
    EXPECT_EQ(cut.delegate->errorCode(), static_cast<int>(UrlErrorCode::networkConnectionLost));
}

TEST(UrlSessionTable, CurlResultsMapToUrlErrorCodes)
{
    struct Case {
        int curl;
        UrlErrorCode expected;
    };
    const Case cases[] = {
        {7 /*COULDNT_CONNECT*/, UrlErrorCode::cannotConnectToHost},
        {6 /*COULDNT_RESOLVE_HOST*/, UrlErrorCode::cannotFindHost},
        {28 /*OPERATION_TIMEDOUT*/, UrlErrorCode::timedOut},
        {52 /*GOT_NOTHING*/, UrlErrorCode::networkConnectionLost},
        {56 /*RECV_ERROR*/, UrlErrorCode::networkConnectionLost},
        {18 /*PARTIAL_FILE*/, UrlErrorCode::networkConnectionLost},
        {47 /*TOO_MANY_REDIRECTS*/, UrlErrorCode::httpTooManyRedirects},
        {1 /*UNSUPPORTED_PROTOCOL*/, UrlErrorCode::unsupportedURL},
        {3 /*URL_MALFORMAT*/, UrlErrorCode::badURL},
        {8 /*WEIRD_SERVER_REPLY*/, UrlErrorCode::badServerResponse},
        {60 /*PEER_FAILED_VERIFICATION*/, UrlErrorCode::serverCertificateUntrusted},
        {35 /*SSL_CONNECT_ERROR*/, UrlErrorCode::secureConnectionFailed},
        {42 /*ABORTED_BY_CALLBACK*/, UrlErrorCode::cancelled},
    };
    for (const auto& c : cases)
        EXPECT_EQ(urlErrorCodeForCurlResult(c.curl), c.expected) << "curl result " << c.curl;
}

TEST(RedirectCredentialPolicy, ScopeFollowsHostSchemeAndPort)
{
    struct Case {
        const char* anchor;
        const char* target;
        bool allowed;
    };
    const Case cases[] = {
        {"http://media.example:8096/a", "http://media.example:8096/b", true},
        {"http://MEDIA.example:8096/a", "http://media.EXAMPLE:8096/b", true},
        {"http://media.example:8096/a", "https://media.example:8920/b", true}, // upgrade keeps them
        {"https://media.example/a", "http://media.example/b", false},          // downgrade strips them
        {"https://media.example/a", "https://media.example:443/b", true},
        {"https://media.example/a", "https://media.example:8443/b", false},
        {"http://media.example:8096/a", "http://cdn.example:8096/b", false},
        {"http://127.0.0.1:8096/a", "http://127.0.0.1:8097/b", false},
        {"http://media.example/a", "not a url", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RedirectCredentialPolicy::allowsCredentials(c.anchor, c.target), c.allowed) << c.anchor << " -> " << c.target;

    EXPECT_TRUE(RedirectCredentialPolicy::isCredentialHeader("AUTHORIZATION"));
    EXPECT_TRUE(RedirectCredentialPolicy::isCredentialHeader("x-plex-token"));
    EXPECT_FALSE(RedirectCredentialPolicy::isCredentialHeader("X-Plex-Client-Identifier"));

    UrlRequest downgraded("http://media.example/b?apikey=S&x=1");
    downgraded.headers.set("Cookie", "c");
    downgraded.headers.set("Range", "bytes=0-");
    EXPECT_TRUE(RedirectCredentialPolicy::scrub("https://media.example/a", downgraded));
    EXPECT_FALSE(downgraded.headers.contains("Cookie"));
    EXPECT_EQ(downgraded.headers.value("Range"), "bytes=0-");
    EXPECT_EQ(downgraded.url, "http://media.example/b?x=1");
}
