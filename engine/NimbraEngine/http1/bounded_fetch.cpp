#include "http1/bounded_fetch.h"

#include "diagnostics/source_network_diagnostics.h"
#include "source/range_fetch_request.h"

#include <cmath>
#include <condition_variable>
#include <mutex>

namespace nimbra::BoundedFetch {

int64_t byteLimit(double durationSeconds)
{
    constexpr int64_t lower = 33554432;
    constexpr int64_t upper = 268435456;
    if (!std::isfinite(durationSeconds) || durationSeconds <= 0)
        return lower;
    const double bytes = durationSeconds * 20000000.0;
    if (bytes >= static_cast<double>(upper))
        return upper;
    return std::max<int64_t>(lower, static_cast<int64_t>(bytes));
}

namespace {
class BoundedBodyDelegate : public UrlSessionTaskDelegate {
public:
    BoundedBodyDelegate(int64_t limit, std::shared_ptr<SourceNetworkDiagnostics::Trace> trace)
        : _limit(limit), _trace(std::move(trace))
    {
    }

    void didReceiveResponse(UrlSessionTask& task, const UrlResponse& response, ResponseCompletion completion) override
    {
        SourceNetworkDiagnostics::recordResponseHead(task, response, *_trace);
        std::lock_guard lock(_mutex);
        const bool success = response.statusCode >= 200 && response.statusCode <= 299;
        if (!success) {
            _refused = true;
            completion(ResponseDisposition::cancel);
            return;
        }
        const int64_t declared = response.expectedContentLength();
        if (declared > _limit) {
            _exceeded = true;
            completion(ResponseDisposition::cancel);
            return;
        }
        if (declared > 0)
            _body.reserve(static_cast<std::size_t>(std::min<int64_t>(declared, 8 * 1024 * 1024)));
        completion(ResponseDisposition::allow);
    }

    void didReceiveData(UrlSessionTask& task, std::vector<uint8_t> data) override
    {
        std::lock_guard lock(_mutex);
        if (_exceeded || _refused)
            return;
        if (static_cast<int64_t>(_body.size() + data.size()) > _limit) {
            _exceeded = true;
            _body = {};
            task.cancel();
            return;
        }
        if (_body.empty() && _body.capacity() <= data.capacity())
            _body = std::move(data);
        else
            _body.insert(_body.end(), data.begin(), data.end());
    }

    void willPerformHTTPRedirection(UrlSessionTask& task, const UrlResponse& response, UrlRequest proposed,
                                    RedirectCompletion completion) override
    {
        SourceNetworkDiagnostics::recordRedirect(task, response, proposed, *_trace);
        const UrlRequest& first = task.originalRequest();
        completion(RangeFetch::makeRequest(proposed, first.url, first.headers.value("Range"), {}));
    }

    void didFinishCollectingMetrics(UrlSessionTask& task, const UrlSessionTaskMetrics& metrics) override
    {
        SourceNetworkDiagnostics::recordMetrics(task, metrics, *_trace);
    }

    void didComplete(UrlSessionTask& task, const std::optional<UrlError>& error) override
    {
        // A verdict of ours ended the transfer: its cancellation is not the fetch's error.
        const bool verdict = _exceeded || _refused;
        SourceNetworkDiagnostics::recordCompletion(task, verdict ? std::nullopt : error,
                                                   _exceeded ? "body_limit_exceeded" : "complete", *_trace);
        std::lock_guard lock(_mutex);
        _error = error;
        _response = task.response();
        _done = true;
        _finished.notify_all();
    }

    Result wait(const std::shared_ptr<UrlSessionTask>& task)
    {
        std::unique_lock lock(_mutex);
        _finished.wait(lock, [&] { return _done; });
        if (_exceeded)
            throw Exceeded(_limit);
        if (_refused)
            return Result{{}, _response};
        if (_error) {
            if (_error->isCancellation())
                throw CancellationError();
            throw *_error;
        }
        if (!_response) {
            UrlError error;
            error.code = UrlErrorCode::badServerResponse;
            error.message = describeUrlErrorCode(error.code);
            error.failingUrl = task->originalRequest().url;
            throw error;
        }
        return Result{std::move(_body), _response};
    }

private:
    const int64_t _limit;
    std::shared_ptr<SourceNetworkDiagnostics::Trace> _trace;
    std::mutex _mutex;
    std::condition_variable _finished;
    std::vector<uint8_t> _body;
    std::optional<UrlResponse> _response;
    std::optional<UrlError> _error;
    bool _refused = false;
    bool _exceeded = false;
    bool _done = false;
};
} // namespace

Result run(const UrlRequest& request, const std::shared_ptr<UrlSession>& session, int64_t limit,
           const std::optional<SourceNetworkDiagnostics::Context>& context, const CancellationToken& token)
{
    return data(request, session, limit, "HLSPlaylist", context, token);
}

Result data(const UrlRequest& request, const std::shared_ptr<UrlSession>& session, int64_t limit,
            const std::string& role, const std::optional<SourceNetworkDiagnostics::Context>& context,
            const CancellationToken& token)
{
    token.throwIfCancelled();
    // The caller's context, else the one attached to the request.
    auto trace = std::make_shared<SourceNetworkDiagnostics::Trace>(
        SourceNetworkDiagnostics::Role{role},
        context ? context : SourceNetworkDiagnostics::context(request));
    auto delegate = std::make_shared<BoundedBodyDelegate>(limit, trace);
    auto task = session->dataTask(request, delegate);
    task->cancelWhen(token);
    task->resume();
    return delegate->wait(task);
}

} // namespace nimbra::BoundedFetch
