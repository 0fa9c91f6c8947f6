#pragma once
// Crash capture: every error that escapes to the interface toolkit or out of asynchronous work
// is written to the console (redacted), reduced to a signature, and, when the crash-report
// service wants it, logged as a crash in the diagnostic log and stored as a pending report with
// the newest 300 log entries; pending reports are flushed 5 s after the last capture.
//
// The diagnostic log and the crash-report service belong to the live-session subsystem; they
// reach the capture through the two interfaces below, registered in the service locator by
// registerDiagnosticsServices. While none is registered, only the console line is written.
#include <orvane_core/clock.h>

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QQmlEngine;

namespace orvane {

class ServiceLocator;

class CrashLogTarget {
public:
    virtual ~CrashLogTarget() = default;
    virtual void logCrash(const QString& message, const QString& error) = 0;
    virtual QString exportText(int maxEntries) = 0;
};

class CrashReportTarget {
public:
    virtual ~CrashReportTarget() = default;
    virtual bool shouldCapture(const QString& signature) = 0;
    virtual void record(const QString& signature, const QString& text) = 0; // not awaited
    virtual void flushPending() = 0;                                          // not awaited
};

class CrashCapture : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kFlushDelay{5};
    static constexpr int kReportEntries = 300;
    using ConsoleSink = std::function<void(const QString& line)>;

    CrashCapture(ServiceLocator& locator, Clock& clock, ConsoleSink console = {}, QObject* parent = nullptr);
    ~CrashCapture() override;

    // The first line of the error, " @ ", the first line of the stack trimmed (empty without one).
    static QString signature(const QString& error, const std::optional<QString>& stack);

    // Never fails.
    void capture(const QString& error, const std::optional<QString>& stack);
    // An error of asynchronous work that nothing caught: "Uncaught: " line, then the capture.
    void reportUncaught(const QString& error, const std::optional<QString>& stack = std::nullopt);
    // An error the toolkit reported (QML): its console line, then the capture.
    void reportToolkitError(const QString& error, const std::optional<QString>& stack = std::nullopt);

    // Routes the QML engine's errors here.
    void watchQmlEngine(QQmlEngine& engine);
    // Routes exceptions that end the process (std::terminate) here before it ends.
    void installTerminateHandler();

private:
    void writeConsole(const QString& text);

    ServiceLocator& locator_;
    Clock& clock_;
    ConsoleSink console_;
    ScopedTimer flushTimer_;
};

} // namespace orvane
