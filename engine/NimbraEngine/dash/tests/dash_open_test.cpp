// DASH presentations served by the loopback origin: the demuxer reads the virtual MP4 packet
// for packet as ffprobe reads the representation files, and broken manifests end with their
// typed errors.

#include "dash/dash_source_error.h"
#include "dash/dash_source_opener.h"
#include "dash/dash_virtual_mp4_reader.h"
#include "dash/tests/dash_fixture.h"
#include "demux/demuxer.h"
#include "demux/tests/demux_test_support.h"
#include "platform/url_error.h"
#include "platform/virtual_engine_clock.h"
#include "source/avio_reader_error.h"

#include <fake_http/fake_http_server.h>

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace nimbra {
namespace {

using orvane::testing::FakeHttpServer;
using orvane::testing::Response;
using testsupport::PacketView;

constexpr const char* kMPDType = "application/dash+xml";

struct Origin {
    FakeHttpServer server;
    Origin()
    {
        const auto& p = dashtest::presentation();
        server.serveFile("/media/video.mp4", p.video.path);
        server.serveFile("/media/audio.mp4", p.audio.path);
    }
    std::string serveManifest(const std::string& path, const std::string& body)
    {
        server.on("GET", path).respond(Response::text(body, kMPDType));
        return server.url(path);
    }
};

// ffprobe's packets of one file, as stream `index` of the virtual file, without duration
// (the last packet's duration is an estimate on both sides).
std::vector<PacketView> probed(const std::filesystem::path& file, int index)
{
    auto packets = testsupport::packetsOf(testsupport::ffprobeWithPackets(file.string()));
    for (auto& p : packets) {
        p.streamIndex = index;
        p.duration = 0;
    }
    return packets;
}

std::vector<PacketView> ofStream(const std::vector<PacketView>& all, int index)
{
    std::vector<PacketView> out;
    for (auto p : all)
        if (p.streamIndex == index) {
            p.duration = 0;
            out.push_back(p);
        }
    return out;
}

void expectSamePacketsAsTheFiles(Demuxer& demuxer)
{
    const auto& p = dashtest::presentation();
    const auto packets = testsupport::readAll(demuxer);
    const auto video = ofStream(packets, 0);
    const auto audio = ofStream(packets, 1);
    EXPECT_EQ(video, probed(p.video.path, 0));
    EXPECT_EQ(audio, probed(p.audio.path, 1));
    EXPECT_EQ(video.size() + audio.size(), packets.size());
    EXPECT_GT(video.size(), 90u);
    EXPECT_GT(audio.size(), 150u);
}

TEST(DASHOpen, ManifestURLOpensAsOneMP4WithTheFilesPackets)
{
    Origin origin;
    const std::string url = origin.serveManifest("/media/manifest.mpd", dashtest::ManifestText().text());
    Demuxer demuxer;
    demuxer.openURL(url);
    expectSamePacketsAsTheFiles(demuxer);
    EXPECT_TRUE(DASHSourceOpener::wasOpened(url));
}

// An address without the extension whose body is a manifest: the network reader hands it over.
TEST(DASHOpen, ManifestBodyFoundByTheNetworkReaderOpensTheSameWay)
{
    Origin origin;
    const std::string url = origin.serveManifest("/media/play", dashtest::ManifestText().text());
    Demuxer demuxer;
    demuxer.openURL(url);
    expectSamePacketsAsTheFiles(demuxer);
}

// What an open of a manifest ends with: the error's text, or "" for success.
std::string openOutcome(const std::string& url)
{
    try {
        DASHSourceOpener opener(url, {}, 10);
        opener.open()->close();
        return "";
    } catch (const std::exception& error) {
        return error.what();
    }
}

TEST(DASHOpen, BrokenManifestsEndWithTheirTypedErrors)
{
    Origin origin;
    const auto& p = dashtest::presentation();
    const std::string entities = R"(<?xml version="1.0"?>
<!DOCTYPE MPD [<!ENTITY secret SYSTEM "file:///etc/passwd">]><!-- a comment after the declaration -->
<MPD type="static"><Period><BaseURL>&secret;</BaseURL></Period></MPD>)";
    const std::string laughs = R"(<?xml version="1.0"?>
<!DOCTYPE MPD [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">]>
<MPD type="static">&b;</MPD>)";
    dashtest::ManifestText missing;
    missing.audioFile = "gone.mp4";
    dashtest::ManifestText pastTheEnd;
    pastTheEnd.videoIndex = std::to_string(p.video.size - 10) + "-" + std::to_string(p.video.size + 100);
    dashtest::ManifestText wholeRangeBeyond;
    wholeRangeBeyond.videoInit = std::to_string(p.video.size + 1000000) + "-" + std::to_string(p.video.size + 1000100);
    wholeRangeBeyond.videoIndex = std::to_string(p.video.size + 1000200) + "-" + std::to_string(p.video.size + 1000300);
    dashtest::ManifestText noSidx; // the index range points at the moov
    noSidx.videoIndex = dashtest::rangeText(p.video.initialization);
    dashtest::ManifestText live;
    live.type = "dynamic";
    std::string oversize = dashtest::ManifestText().text();
    oversize.insert(oversize.find("<Period>"), "<!--" + std::string(8388608, 'x') + "-->");

    const auto text = [](const DASHSourceError& e) { return std::string(e.what()); };
    const struct {
        const char* name;
        std::string body;
        std::string expected;
    } cases[] = {
        {"external entity", entities,
         text(DASHSourceError::malformedManifest("document type declarations are refused"))},
        // Without a comment to skip to, the declaration already fails the MPD recogniser.
        {"entity expansion", laughs, text(DASHSourceError::notAManifest())},
        {"oversize", oversize, text(DASHSourceError::manifestTooLarge(8388608))},
        {"missing segment file", missing.text(), AVIOReaderError::describe(AVIOReaderError::Case::httpStatus, 404)},
        {"byte range past the end", pastTheEnd.text(),
         text(DASHSourceError::representationUnreachable(
             "representation v answered " + std::to_string(p.video.size) + " bytes (bytes 0-"
             + std::to_string(p.video.size - 1) + "/" + std::to_string(p.video.size) + ") for bytes 0-"
             + std::to_string(p.video.size + 100)))},
        {"ranges wholly beyond the file", wholeRangeBeyond.text(),
         AVIOReaderError::describe(AVIOReaderError::Case::httpStatus, 416)},
        {"index range without sidx", noSidx.text(), text(DASHSourceError::malformedIndex("indexRange holds no sidx"))},
        {"live", live.text(), text(DASHSourceError::liveManifest())},
        {"html page", "<!DOCTYPE html><html><body>login</body></html>", text(DASHSourceError::notAManifest())},
        {"truncated xml", dashtest::ManifestText().text().substr(0, 300), ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string outcome = openOutcome(origin.serveManifest("/media/case" + std::to_string(n++) + ".mpd", c.body));
        if (c.expected.empty())
            EXPECT_TRUE(outcome.starts_with("DASH: the MPD does not parse (")) << outcome;
        else
            EXPECT_EQ(outcome, c.expected);
    }
}

TEST(DASHOpen, ManifestOfExactlyTheBoundIsRead)
{
    Origin origin;
    std::string body = dashtest::ManifestText().text();
    const size_t padding = 8388608 - body.size() - 7;
    body.insert(body.find("<Period>"), "<!--" + std::string(padding, 'x') + "-->");
    ASSERT_EQ(body.size(), 8388608u);
    EXPECT_EQ(openOutcome(origin.serveManifest("/media/big.mpd", body)), "");
}

// The initialization and index ranges of a representation come in one request when they lie
// close together; an origin that ignores Range fails at once, a short answer is tried twice.
TEST(DASHOpen, RangeFetchesOfTheHeadsAndTheirRefusals)
{
    Origin origin;
    const auto& p = dashtest::presentation();
    EXPECT_EQ(openOutcome(origin.serveManifest("/media/ok.mpd", dashtest::ManifestText().text())), "");
    std::vector<std::string> videoRanges;
    for (const auto& request : origin.server.requests())
        if (request.path == "/media/video.mp4")
            videoRanges.push_back(request.header("Range").value_or(""));
    ASSERT_FALSE(videoRanges.empty());
    EXPECT_EQ(videoRanges.front(), "bytes=0-" + std::to_string(p.video.index.last));

    const std::string whole(reinterpret_cast<const char*>(dashtest::readFile(p.video.path).data()), p.video.size);
    auto& plain = origin.server.on("GET", "/media/plain.mp4").respond(Response::bytes(whole));
    dashtest::ManifestText ignoring;
    ignoring.videoFile = "plain.mp4";
    EXPECT_EQ(openOutcome(origin.serveManifest("/media/ignoring.mpd", ignoring.text())),
              DASHSourceError::representationUnreachable(
                  "representation v: the origin ignores Range requests, which SegmentBase addressing needs")
                  .what());
    EXPECT_EQ(plain.hits(), 1u);

    const std::string range = "bytes 0-" + std::to_string(p.video.index.last) + "/" + std::to_string(p.video.size);
    auto& shortAnswer = origin.server.on("GET", "/media/short.mp4")
                            .respond(Response::bytes(whole.substr(0, 100)).setStatus(206).setHeader("Content-Range", range));
    dashtest::ManifestText shortened;
    shortened.videoFile = "short.mp4";
    EXPECT_EQ(openOutcome(origin.serveManifest("/media/short.mpd", shortened.text())),
              DASHSourceError::representationUnreachable("representation v answered 100 bytes (" + range
                                                         + ") for bytes 0-" + std::to_string(p.video.index.last))
                  .what());
    EXPECT_EQ(shortAnswer.hits(), 2u);
}

// A close request while the opener waits on a stalled origin makes the open return.
TEST(DASHOpen, CloseRequestEndsAnOpenWaitingOnTheOrigin)
{
    Origin origin;
    origin.server.on("GET", "/stalled.mpd").respond(Response::stall());
    Demuxer demuxer;
    auto opening = std::async(std::launch::async, [&] {
        try {
            demuxer.openURL(origin.server.url("/stalled.mpd"));
            return std::string("opened");
        } catch (const std::exception& error) {
            return std::string(error.what());
        }
    });
    ASSERT_TRUE(origin.server.waitForStalled(1, std::chrono::seconds(10)));
    demuxer.requestClose();
    ASSERT_EQ(opening.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(opening.get(), DASHSourceError::cancelled().what());
}

// An origin that stops answering a range request: the request's time-out, on the opener's
// clock, ends the open.
TEST(DASHOpen, StalledRangeRequestTimesOutOnTheOpenersClock)
{
    Origin origin;
    const std::string url = origin.serveManifest("/media/manifest.mpd", dashtest::ManifestText().text());
    origin.server.on("GET", "/media/audio.mp4").respond(Response::stall());
    auto clock = std::make_shared<VirtualEngineClock>();
    DASHSourceOpener opener(url, {}, 10, clock);
    auto opening = std::async(std::launch::async, [&] {
        try {
            opener.open();
            return std::string("opened");
        } catch (const std::exception& error) {
            return std::string(error.what());
        }
    });
    ASSERT_TRUE(origin.server.waitForStalled(1, std::chrono::seconds(10)));
    // Both attempts of the range fetch stall; each ends when the clock passes its time-out.
    for (int i = 0; i < 20 && opening.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready; ++i) {
        clock->waitForPendingTimers(1, std::chrono::milliseconds(200));
        clock->advance(std::chrono::seconds(11));
    }
    ASSERT_EQ(opening.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(opening.get(), DASHSourceError::representationUnreachable(std::string(kUrlErrorDomain) + " -1001").what());
}

} // namespace
} // namespace nimbra
