#include "dash/dash_http_fetch.h"

#include <future>

namespace nimbra {

namespace {

class Collector : public UrlSessionTaskDelegate {
public:
    explicit Collector(int64_t bound) : _bound(bound) {}

    void didReceiveResponse(UrlSessionTask&, const UrlResponse& response, ResponseCompletion completion) override
    {
        _result.response = response;
        completion(ResponseDisposition::allow);
    }

    void didReceiveData(UrlSessionTask& task, std::vector<uint8_t> data) override
    {
        if (_result.overBound)
            return;
        const int64_t room = _bound - static_cast<int64_t>(_result.body.size());
        if (static_cast<int64_t>(data.size()) > room) {
            _result.body.insert(_result.body.end(), data.begin(), data.begin() + std::max<int64_t>(room, 0));
            _result.overBound = true;
            task.cancel();
            return;
        }
        _result.body.insert(_result.body.end(), data.begin(), data.end());
    }

    void didComplete(UrlSessionTask&, const std::optional<UrlError>& error) override
    {
        if (!_result.overBound)
            _result.error = error;
        _done.set_value(std::move(_result));
    }

    std::future<DASHHttpFetch> future() { return _done.get_future(); }

private:
    int64_t _bound;
    DASHHttpFetch _result;
    std::promise<DASHHttpFetch> _done;
};

} // namespace

std::future<DASHHttpFetch> DASHHttpFetch::start(const std::shared_ptr<UrlSession>& session, UrlRequest request,
                                                int64_t bodyBound)
{
    auto collector = std::make_shared<Collector>(bodyBound);
    auto done = collector->future();
    auto task = session->dataTask(std::move(request), collector);
    task->resume();
    return done;
}

} // namespace nimbra
