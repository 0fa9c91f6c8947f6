#include "app/util/artwork_timings.h"

#include <QMap>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvane {

std::int64_t ArtworkTiming::elapsedUs() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(clock->now() - started).count();
}

void ArtworkTiming::admitted(int batchNumber, int depth)
{
    admittedUs = elapsedUs();
    batch = batchNumber;
    queueDepth = depth;
}

void ArtworkTiming::headers(int httpStatus)
{
    headersUs = elapsedUs();
    status = httpStatus;
}

void ArtworkTiming::done()
{
    if (!endUs)
        endUs = elapsedUs();
}

void ArtworkTiming::failed(const QString& kind)
{
    errorKind = kind;
    if (!endUs)
        endUs = elapsedUs();
}

std::optional<std::int64_t> ArtworkTiming::queueWaitUs() const
{
    if (!admittedUs)
        return std::nullopt;
    return *admittedUs;
}

std::optional<std::int64_t> ArtworkTiming::headerWaitUs() const
{
    if (!headersUs)
        return std::nullopt;
    return *headersUs - admittedUs.value_or(0);
}

std::optional<std::int64_t> ArtworkTiming::transferUs() const
{
    if (!endUs || !headersUs)
        return std::nullopt;
    return *endUs - *headersUs;
}

namespace {

struct State {
    int inFlight = 0;
    std::vector<std::shared_ptr<ArtworkTiming>> window;
    bool timerPending = false;
    int hits = 0;
    std::optional<std::pair<ArtworkLogLevel, QString>> lastIndexEvent;
    int generation = 0;
};

State& state()
{
    static State s;
    return s;
}

ArtworkTimings::LogSink& sink()
{
    static ArtworkTimings::LogSink s;
    return s;
}

void scheduleFlush()
{
    auto& s = state();
    if (s.timerPending)
        return;
    s.timerPending = true;
    const int generation = s.generation;
    defaultClock().schedule(std::chrono::seconds(5), [generation] {
        if (state().generation == generation)
            ArtworkTimings::flushWindow();
    });
}

} // namespace

std::shared_ptr<ArtworkTiming> ArtworkTimings::begin(const QString&, Clock& clock)
{
    if (!ArtworkTimings::isLogging())
        return nullptr;
    ++state().inFlight;
    return std::make_shared<ArtworkTiming>(clock);
}

void ArtworkTimings::finish(const std::shared_ptr<ArtworkTiming>& timing)
{
    if (!timing || timing->finished)
        return;
    timing->finished = true;
    --state().inFlight;
    timing->done();
    state().window.push_back(timing);
    scheduleFlush();
}

void ArtworkTimings::recordIndexHit()
{
    ++state().hits;
    scheduleFlush();
}

int ArtworkTimings::inFlight()
{
    return state().inFlight;
}

QString ArtworkTimings::percentile(const std::vector<std::int64_t>& sorted, int p)
{
    if (sorted.empty())
        return QStringLiteral("-");
    const double position = double(p) * double(sorted.size() - 1) / 100.0;
    const auto index = std::size_t(std::llround(position)); // halves away from zero
    return QString::number(sorted[std::min(index, sorted.size() - 1)]);
}

void ArtworkTimings::flushWindow()
{
    auto& s = state();
    s.timerPending = false;
    ++s.generation;
    if (s.window.empty() && s.hits == 0)
        return;
    const auto window = std::move(s.window);
    s.window.clear();
    const int hits = s.hits;
    s.hits = 0;
    if (!ArtworkTimings::isLogging())
        return;

    std::vector<std::int64_t> queue, header, transfer, kilobytes;
    QSet<int> batches;
    int maxDepth = 0;
    QMap<QString, int> kinds;
    std::vector<std::int64_t> failAfter;
    int failures = 0;
    for (const auto& t : window) {
        if (const auto v = t->queueWaitUs())
            queue.push_back(*v / 1000);
        if (const auto v = t->headerWaitUs())
            header.push_back(*v / 1000);
        if (const auto v = t->transferUs())
            transfer.push_back(*v / 1000);
        kilobytes.push_back(t->bytes / 1024);
        if (t->admittedUs) {
            batches.insert(t->batch);
            maxDepth = std::max(maxDepth, t->queueDepth);
        }
        std::optional<QString> kind = t->errorKind;
        if (!kind && t->status && *t->status != 200 && *t->status != 202 && *t->status != 304)
            kind = QStringLiteral("http") + QString::number(*t->status);
        if (kind) {
            ++failures;
            ++kinds[*kind];
            if (t->endUs)
                failAfter.push_back((*t->endUs - t->admittedUs.value_or(0)) / 1000);
        }
    }
    for (auto* list : {&queue, &header, &transfer, &kilobytes, &failAfter})
        std::sort(list->begin(), list->end());
    auto pair = [](const std::vector<std::int64_t>& v) { return percentile(v, 50) + QLatin1Char('/') + percentile(v, 95); };

    QString line = QStringLiteral("art 5s n=%1 q p50/p95=%2ms hdr=%3ms xfer=%4ms KB=%5 batches=%6 maxDepth=%7 fail=%8 hits=%9 inflight=%10")
                       .arg(window.size())
                       .arg(pair(queue), pair(header), pair(transfer), pair(kilobytes))
                       .arg(batches.size())
                       .arg(maxDepth)
                       .arg(failures)
                       .arg(hits)
                       .arg(s.inFlight);
    if (failures > 0) {
        std::vector<std::pair<QString, int>> list;
        for (auto it = kinds.begin(); it != kinds.end(); ++it)
            list.emplace_back(it.key(), it.value());
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
            return a.second != b.second ? a.second > b.second : a.first < b.first;
        });
        QStringList parts;
        for (const auto& [kind, count] : list)
            parts << kind + QLatin1Char(':') + QString::number(count);
        line += QStringLiteral(" why=") + parts.join(QLatin1Char(',')) + QStringLiteral(" failAfter=") + pair(failAfter)
            + QStringLiteral("ms");
    }
    sink()(ArtworkLogLevel::info, line, std::nullopt);
}

void ArtworkTimings::emitIndex(ArtworkLogLevel level, const QString& message, const std::optional<QString>& error)
{
    state().lastIndexEvent = std::make_pair(level, message);
    if (isLogging())
        sink()(level, QStringLiteral("art index ") + message, error);
}

void ArtworkTimings::setLogSink(LogSink s)
{
    sink() = std::move(s);
}

void ArtworkTimings::clearLogSink()
{
    sink() = nullptr;
}

bool ArtworkTimings::isLogging()
{
    return bool(sink());
}

void ArtworkTimings::reset()
{
    auto& s = state();
    s.inFlight = 0;
    s.window.clear();
    s.timerPending = false;
    s.hits = 0;
    s.lastIndexEvent.reset();
    ++s.generation;
}

} // namespace orvane
