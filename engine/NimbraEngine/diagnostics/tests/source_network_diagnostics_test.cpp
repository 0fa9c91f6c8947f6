#include "diagnostics/source_network_diagnostics.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace nimbra;
namespace snd = nimbra::SourceNetworkDiagnostics;

class EventCapture {
public:
    EventCapture()
    {
        snd::setEventHandler([this](const snd::Event& e) { events.push_back(e); });
    }
    ~EventCapture() { snd::setEventHandler(nullptr); }
    std::vector<snd::Event> events;
};

std::shared_ptr<UrlSessionTask> idleTask(std::shared_ptr<UrlSession>& session, const std::string& url)
{
    session = UrlSession::create();
    // Never resumed: no traffic, only the task's own bookkeeping is read.
    return session->dataTask(
        UrlRequest(url), [](std::vector<uint8_t>, std::optional<UrlResponse>, std::optional<UrlError>) {});
}

TEST(SourceNetworkDiagnosticsTest, RecordsEventsOnlyWhileAHandlerIsInstalled)
{
    std::shared_ptr<UrlSession> session;
    auto task = idleTask(session, "http://127.0.0.1:9/start");
    const snd::Context context{Uuid::random(), Uuid::random()};
    const snd::Trace trace(snd::Role{"ChunkFetch"}, context);

    UrlResponse redirect;
    redirect.url = "http://127.0.0.1:9/start";
    redirect.statusCode = 302;
    snd::recordRedirect(*task, redirect, UrlRequest("http://127.0.0.1:10/next"), trace); // nobody listens

    EventCapture capture;
    snd::recordRedirect(*task, redirect, UrlRequest("http://127.0.0.1:10/next"), trace);
    snd::recordRedirect(*task, redirect, std::nullopt, trace);
    UrlResponse ok;
    ok.url = "http://127.0.0.1:10/next";
    ok.statusCode = 206;
    snd::recordResponseHead(*task, ok, trace);
    UrlError timedOut;
    timedOut.code = UrlErrorCode::timedOut;
    snd::recordCompletion(*task, timedOut, "completed", trace);

    ASSERT_EQ(capture.events.size(), 4u);
    const auto& r = capture.events[0];
    EXPECT_EQ(r.phase.rawValue, "redirect");
    EXPECT_EQ(r.requestID, trace.id);
    EXPECT_EQ(r.role.rawValue, "ChunkFetch");
    EXPECT_EQ(r.context, context);
    EXPECT_EQ(r.originalURL, "http://127.0.0.1:9/start");
    EXPECT_EQ(r.url, "http://127.0.0.1:10/next");
    EXPECT_EQ(r.status, 302);
    EXPECT_EQ(r.bytes, 0);
    EXPECT_GE(r.elapsedMilliseconds, 0);
    EXPECT_EQ(capture.events[1].url, "http://127.0.0.1:9/start"); // no proposed request: the current URL
    EXPECT_EQ(capture.events[2].phase.rawValue, "response");
    EXPECT_EQ(capture.events[2].status, 206);
    EXPECT_EQ(capture.events[3].phase.rawValue, "completed");
    EXPECT_EQ(capture.events[3].urlErrorCode, static_cast<int>(UrlErrorCode::timedOut));
}

TEST(SourceNetworkDiagnosticsTest, UrlErrorCodesAndDescriptions)
{
    EXPECT_FALSE(snd::urlErrorCode(std::optional<UrlError>()));
    UrlError cancelled;
    cancelled.code = UrlErrorCode::cancelled;
    EXPECT_EQ(snd::urlErrorCode(cancelled), static_cast<int>(UrlErrorCode::cancelled));
    EXPECT_EQ(snd::urlErrorCode(std::make_exception_ptr(cancelled)), static_cast<int>(UrlErrorCode::cancelled));
    EXPECT_FALSE(snd::urlErrorCode(std::make_exception_ptr(std::runtime_error("disk"))));

    UrlError untrusted;
    untrusted.code = UrlErrorCode::serverCertificateUntrusted;
    untrusted.failingUrl = "https://127.0.0.1:8443/x";
    untrusted.transportCode = CURLE_PEER_FAILED_VERIFICATION;
    EXPECT_EQ(snd::describeError(untrusted),
        std::string(kUrlErrorDomain) + " code=-1202 url=https://127.0.0.1:8443/x transport=60");
    EXPECT_EQ(snd::describeError(std::make_exception_ptr(std::runtime_error("disk full"))), "disk full");
}

TEST(SourceNetworkDiagnosticsTest, CurrentContextIsBoundForTheTask)
{
    EXPECT_FALSE(snd::currentContext().get());
    const snd::Context context{Uuid::random(), Uuid::random()};
    snd::currentContext().withValue(context, [&] { EXPECT_EQ(snd::currentContext().get(), context); });
    EXPECT_FALSE(snd::currentContext().get());

    const snd::Trace a(snd::Role{"Probe"}, std::nullopt);
    const snd::Trace b(snd::Role{"Probe"}, std::nullopt);
    EXPECT_NE(a.id, b.id);
    EXPECT_LE(a.start, snd::uptimeSeconds());
    EXPECT_EQ(Uuid::parse(a.id.toString()), a.id);
    EXPECT_EQ(a.id.toString()[14], '4'); // version 4
}

} // namespace

TEST(SourceNetworkDiagnosticsTest, ReadyMadeEventsReachTheHandler)
{
    snd::Event event;
    event.requestID = Uuid::random();
    event.role = snd::Role{"PersistentRead"};
    event.phase = snd::Phase{"completed"};
    event.bytes = 4096;
    event.context = snd::Context{Uuid::random(), Uuid::random()};
    snd::record(event); // nobody listens: dropped

    EventCapture capture;
    snd::record(event);
    ASSERT_EQ(capture.events.size(), 1u);
    EXPECT_EQ(capture.events[0].requestID, event.requestID);
    EXPECT_EQ(capture.events[0].phase.rawValue, "completed");
    EXPECT_EQ(capture.events[0].bytes, 4096);
    EXPECT_EQ(capture.events[0].context, event.context);
}

TEST(SourceNetworkDiagnosticsTest, ContextAttachedToARequestTravelsWithItsCopies)
{
    const snd::Context first{Uuid::random(), Uuid::random()};
    const snd::Context second{Uuid::random(), Uuid::random()};
    UrlRequest plain("http://127.0.0.1:9/a");
    EXPECT_FALSE(snd::context(plain));

    UrlRequest request = snd::attach(plain, first);
    EXPECT_EQ(snd::context(request), first);
    EXPECT_FALSE(snd::context(plain)); // attach works on its own copy
    const UrlRequest copy = request;
    EXPECT_EQ(snd::context(copy), first);

    request = snd::attach(request, second);
    EXPECT_EQ(snd::context(request), second);
    EXPECT_EQ(snd::context(copy), first); // earlier copies keep theirs
    EXPECT_FALSE(snd::context(snd::attach(request, std::nullopt)));
}
