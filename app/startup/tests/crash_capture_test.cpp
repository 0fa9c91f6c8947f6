#include "app/startup/crash_capture.h"

#include "app/di/service_locator.h"

#include <clock/virtual_clock.h>

#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>
#include <orvane/testing/qt_message_capture.h>

using namespace orvane;

namespace {

// The live-session services as crash capture sees them; the signature rule (each once, at
// most five) is the crash-report service's, modelled here to drive the capture.
class FakeReports : public CrashReportTarget {
public:
    bool shouldCapture(const QString& signature) override
    {
        asked.push_back(signature);
        if (seen.contains(signature) || seen.size() >= 5)
            return false;
        seen.push_back(signature);
        return true;
    }
    void record(const QString& signature, const QString& text) override { recorded.emplace_back(signature, text); }
    void flushPending() override { ++flushes; }
    QStringList asked, seen;
    std::vector<std::pair<QString, QString>> recorded;
    int flushes = 0;
};

class FakeLog : public CrashLogTarget {
public:
    void logCrash(const QString& message, const QString& error) override { crashes.emplace_back(message, error); }
    QString exportText(int maxEntries) override
    {
        exports.push_back(maxEntries);
        return QStringLiteral("report");
    }
    std::vector<std::pair<QString, QString>> crashes;
    std::vector<int> exports;
};

class CrashCaptureTest : public ::testing::Test {
protected:
    ServiceLocator sl;
    orvane::testing::VirtualClock clock;
    std::shared_ptr<FakeReports> reports = std::make_shared<FakeReports>();
    std::shared_ptr<FakeLog> log = std::make_shared<FakeLog>();
    QStringList console;
    std::unique_ptr<CrashCapture> capture;

    void SetUp() override
    {
        sl.registerSingleton<CrashReportTarget>(reports);
        sl.registerSingleton<CrashLogTarget>(log);
        capture = std::make_unique<CrashCapture>(sl, clock, [this](const QString& line) { console.append(line); });
    }
};

TEST_F(CrashCaptureTest, SignatureIsFirstLinesJoined)
{
    EXPECT_EQ(CrashCapture::signature(QStringLiteral("Boom\nmore"), QStringLiteral("  at a.cpp:1  \nat b")),
              QStringLiteral("Boom @ at a.cpp:1"));
    EXPECT_EQ(CrashCapture::signature(QStringLiteral("Boom"), std::nullopt), QStringLiteral("Boom @ "));
}

TEST_F(CrashCaptureTest, SameErrorTwiceIsLoggedAndStoredOnceAndFlushedOnce)
{
    capture->reportUncaught(QStringLiteral("StateError: bad\nline 2"), QStringLiteral("#0 main"));
    capture->reportUncaught(QStringLiteral("StateError: bad\nline 2"), QStringLiteral("#0 main"));
    ASSERT_EQ(log->crashes.size(), 1u);
    EXPECT_EQ(log->crashes[0].first, QStringLiteral("Uncaught: StateError: bad"));
    EXPECT_EQ(log->crashes[0].second, QStringLiteral("StateError: bad\nline 2\n#0 main"));
    ASSERT_EQ(reports->recorded.size(), 1u);
    EXPECT_EQ(reports->recorded[0], std::make_pair(QStringLiteral("StateError: bad @ #0 main"), QStringLiteral("report")));
    EXPECT_EQ(log->exports, std::vector<int>{300});
    clock.advance(std::chrono::milliseconds(4999));
    EXPECT_EQ(reports->flushes, 0);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(reports->flushes, 1);
}

TEST_F(CrashCaptureTest, SixDifferentErrorsOnlyFiveCaptured)
{
    for (int i = 0; i < 6; ++i)
        capture->capture(QStringLiteral("error %1").arg(i), std::nullopt);
    EXPECT_EQ(log->crashes.size(), 5u);
    EXPECT_EQ(reports->recorded.size(), 5u);
}

TEST_F(CrashCaptureTest, TwoCrashesThreeSecondsApartGiveOneFlushFiveSecondsAfterTheSecond)
{
    capture->capture(QStringLiteral("first"), std::nullopt);
    clock.advance(std::chrono::seconds(3));
    capture->capture(QStringLiteral("second"), std::nullopt);
    clock.advance(std::chrono::seconds(4));
    EXPECT_EQ(reports->flushes, 0);
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(reports->flushes, 1);
    clock.advance(std::chrono::seconds(30));
    EXPECT_EQ(reports->flushes, 1);
}

TEST_F(CrashCaptureTest, ConsoleLinesAreRedacted)
{
    capture->reportUncaught(QStringLiteral("HttpError for https://host.example:8096/Users?api_key=k1 pw=hunter2"),
                            QStringLiteral("at 10.1.2.3"));
    ASSERT_EQ(console.size(), 1);
    EXPECT_EQ(console[0], QStringLiteral("Uncaught: HttpError for https://[REDACTED]/Users?api_key=[REDACTED] "
                                         "pw=[REDACTED]\nat [REDACTED]"));
}

TEST_F(CrashCaptureTest, WithoutTheServicesOnlyTheConsoleLineIsWritten)
{
    ServiceLocator empty;
    CrashCapture bare(empty, clock, [this](const QString& line) { console.append(line); });
    EXPECT_NO_THROW(bare.reportUncaught(QStringLiteral("boom")));
    EXPECT_EQ(console.size(), 1);
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST_F(CrashCaptureTest, QmlErrorsAreCaptured)
{
    orvane::testing::QtMessageCapture messages;
    messages.expect("undefinedFunction is not defined");
    QQmlEngine engine;
    capture->watchQmlEngine(engine);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nItem { Component.onCompleted: undefinedFunction() }", QUrl("qrc:/crash.qml"));
    std::unique_ptr<QObject> item(component.create());
    ASSERT_EQ(log->crashes.size(), 1u);
    EXPECT_TRUE(log->crashes[0].first.contains(QStringLiteral("undefinedFunction"))) << log->crashes[0].first.toStdString();
}

} // namespace
