#include "app/background/background_entry_points.h"

#include "app/di/modules/server_module.h"
#include "app/di/service_locator.h"

#include <toolkit/method_channel.h>

#include <cstdio>

namespace orvane {
namespace {

std::function<void(const QString&)> consoleOf(const BackgroundRun& run)
{
    if (run.console)
        return run.console;
    return [](const QString& line) { std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData()); };
}

QString describe(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QCoro::Task<void> sendComplete(const MethodChannel& channel, bool ok, bool permanent)
{
    try {
        ChannelMap arguments;
        arguments.insert(QStringLiteral("ok"), ok);
        arguments.insert(QStringLiteral("permanent"), permanent);
        co_await channel.invoke(QStringLiteral("backgroundComplete"), std::move(arguments));
    } catch (...) {
    }
}

} // namespace

QCoro::Task<std::shared_ptr<MediaServerClient>> restoreHeadlessSession(ServiceLocator&, bool orThrow, bool)
{
    if (orThrow)
        throw std::runtime_error("no stored sign-in can be restored");
    co_return std::shared_ptr<MediaServerClient>();
}

QCoro::Task<bool> runAutoDownloadBackgroundRefresh(ServiceLocator&, std::chrono::milliseconds)
{
    // Without an automatic-download service and without a headless session bootstrap there is
    // nothing to do, which counts as success. Both belong to subsystems not built yet; with
    // them, this pushes the offline progress (at most a third of the budget), runs the check
    // with what remains of the budget and waits for the hand-over of the transfers.
    co_return true;
}

QCoro::Task<void> autoDownloadBackgroundMain(BackgroundRun run)
{
    ServiceLocator& locator = run.locator ? *run.locator : ServiceLocator::instance();
    const auto console = consoleOf(run);
    const MethodChannel channel(QString::fromLatin1(kAutoDownloadChannel), run.messenger);
    auto restore = run.restoreSession ? run.restoreSession : &restoreHeadlessSession;
    bool ok = false;
    bool permanent = false;
    try {
        const MethodResult budgetAnswer = co_await channel.invoke(QStringLiteral("getBudget"));
        const qint64 seconds = budgetAnswer.isSuccess() ? budgetAnswer.value().toInt(0) : 0;
        co_await configureBackgroundDependencies(locator, true, run.dependencies);
        std::shared_ptr<MediaServerClient> client;
        try {
            client = co_await restore(locator, true, true);
        } catch (...) {
            console(QStringLiteral("[AutoDownload] background: no session (") + describe(std::current_exception()) +
                    QStringLiteral(")"));
        }
        if (!client) {
            permanent = true;
        } else {
            setActiveServerClient(locator, client, true);
            ok = co_await runAutoDownloadBackgroundRefresh(locator, std::chrono::seconds(seconds));
            console(QStringLiteral("[AutoDownload] background check finished, ok=") +
                    (ok ? QStringLiteral("true") : QStringLiteral("false")));
        }
    } catch (...) {
        console(QStringLiteral("[AutoDownload] background run failed: ") + describe(std::current_exception()) +
                QLatin1Char('\n'));
        ok = false;
        permanent = false;
    }
    co_await sendComplete(channel, ok, permanent);
}

QCoro::Task<void> watchNextBackgroundMain(BackgroundRun run)
{
    ServiceLocator& locator = run.locator ? *run.locator : ServiceLocator::instance();
    const MethodChannel channel(QString::fromLatin1(kWatchNextChannel), run.messenger);
    auto restore = run.restoreSession ? run.restoreSession : &restoreHeadlessSession;
    bool ok = false;
    bool permanent = false;
    try {
        co_await configureBackgroundDependencies(locator, false, run.dependencies);
        std::shared_ptr<MediaServerClient> client = co_await restore(locator, false, false);
        if (!client) {
            permanent = true;
        } else {
            // The resume and next-up rows (library data) and the watch-next programmes and
            // launcher channels (live session) are built by subsystems not present yet: with no
            // row to publish the host's list is cleared, as for two empty rows.
            co_await channel.invoke(QStringLiteral("clear"));
            ok = true;
        }
    } catch (...) {
        ok = false;
    }
    co_await sendComplete(channel, ok, permanent);
}

} // namespace orvane
