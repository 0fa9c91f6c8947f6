#include "app/startup/crash_capture.h"

#include "app/di/service_locator.h"
#include "app/startup/log_redactor.h"

#include <QQmlEngine>
#include <QQmlError>

#include <cstdio>
#include <exception>

namespace orvane {
namespace {

QString firstLine(const QString& text)
{
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    return end < 0 ? text : text.left(end);
}

CrashCapture* g_terminateTarget = nullptr;

} // namespace

CrashCapture::CrashCapture(ServiceLocator& locator, Clock& clock, ConsoleSink console, QObject* parent)
    : QObject(parent)
    , locator_(locator)
    , clock_(clock)
    , console_(std::move(console))
{
    if (!console_)
        console_ = [](const QString& line) { std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData()); };
}

CrashCapture::~CrashCapture()
{
    if (g_terminateTarget == this)
        g_terminateTarget = nullptr;
}

QString CrashCapture::signature(const QString& error, const std::optional<QString>& stack)
{
    return firstLine(error) + QStringLiteral(" @ ") + (stack ? firstLine(*stack).trimmed() : QString());
}

void CrashCapture::writeConsole(const QString& text)
{
    console_(LogRedactor::redact(text));
}

void CrashCapture::capture(const QString& error, const std::optional<QString>& stack)
{
    try {
        const QString sig = signature(error, stack);
        auto reports = locator_.tryGet<CrashReportTarget>();
        if (!reports || !reports->shouldCapture(sig))
            return;
        auto log = locator_.tryGet<CrashLogTarget>();
        if (log) {
            QString detail = error;
            if (stack)
                detail += QLatin1Char('\n') + *stack;
            log->logCrash(QStringLiteral("Uncaught: ") + firstLine(error), detail);
            reports->record(sig, log->exportText(kReportEntries));
        }
        flushTimer_ = clock_.schedule(kFlushDelay, this, [this] {
            try {
                if (auto target = locator_.tryGet<CrashReportTarget>())
                    target->flushPending();
            } catch (...) {
            }
        });
    } catch (...) {
        // Capturing a crash never raises a second error.
    }
}

void CrashCapture::reportUncaught(const QString& error, const std::optional<QString>& stack)
{
    writeConsole(QStringLiteral("Uncaught: ") + error + QLatin1Char('\n') + stack.value_or(QString()));
    capture(error, stack);
}

void CrashCapture::reportToolkitError(const QString& error, const std::optional<QString>& stack)
{
    writeConsole(error + (stack ? QLatin1Char('\n') + *stack : QString()));
    capture(error, stack);
}

void CrashCapture::watchQmlEngine(QQmlEngine& engine)
{
    connect(&engine, &QQmlEngine::warnings, this, [this](const QList<QQmlError>& errors) {
        for (const QQmlError& e : errors)
            reportToolkitError(e.description(), e.url().isValid() ? std::optional<QString>(e.url().toString() +
                                                                                            QLatin1Char(':') +
                                                                                            QString::number(e.line()))
                                                                  : std::nullopt);
    });
}

void CrashCapture::installTerminateHandler()
{
    g_terminateTarget = this;
    std::set_terminate([] {
        QString text = QStringLiteral("terminate called without an active exception");
        if (std::exception_ptr current = std::current_exception()) {
            try {
                std::rethrow_exception(current);
            } catch (const std::exception& e) {
                text = QString::fromLocal8Bit(e.what());
            } catch (...) {
                text = QStringLiteral("unknown exception");
            }
        }
        if (g_terminateTarget)
            g_terminateTarget->reportUncaught(text);
        std::abort();
    });
}

} // namespace orvane
