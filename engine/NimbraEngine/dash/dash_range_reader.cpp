#include "dash/dash_range_reader.h"

#include "dash/dash_http_fetch.h"
#include "source/range_requests.h"

#include <algorithm>
#include <cstring>

namespace nimbra {

std::shared_ptr<UrlSession> DASHRangeReader::makeSession(const std::shared_ptr<EngineClock>& clock,
                                                         std::chrono::nanoseconds requestTimeout)
{
    UrlSessionConfiguration configuration;
    configuration.name = "nimbra.dash";
    configuration.requestTimeout = requestTimeout;
    configuration.clock = clock;
    return UrlSession::create(std::move(configuration));
}

DASHRangeReader::DASHRangeReader(Settings settings)
    : _settings(std::move(settings)), _session(makeSession(_settings.clock, _settings.requestTimeout))
{
}

DASHRangeReader::~DASHRangeReader()
{
    _session->invalidateAndCancel();
}

int32_t DASHRangeReader::read(uint8_t* buffer, int32_t size)
{
    if (!buffer || size <= 0)
        return -1;
    std::lock_guard lock(_lock);
    if (_cancelled)
        return -1;
    if (_position >= _settings.totalSize)
        return 0;
    const int64_t wanted = std::min<int64_t>(size, _settings.totalSize - _position);
    for (int attempt = 0; attempt <= _settings.maxRetries && !_cancelled; ++attempt) {
        UrlRequest request(_settings.url);
        request.timeoutInterval = _settings.requestTimeout;
        for (const auto& [name, value] : _settings.headers)
            request.headers.set(name, value);
        request.headers.set("Range", RangeRequests::closedRange(_position, _position + wanted - 1));
        std::future<DASHHttpFetch> pending;
        {
            std::lock_guard taskLock(_taskLock);
            if (_cancelled)
                return -1;
            pending = DASHHttpFetch::start(_session, std::move(request), wanted);
        }
        auto fetch = pending.get();
        _transferred += static_cast<int64_t>(fetch.body.size());
        if (fetch.error || !fetch.response || fetch.response->statusCode != 206)
            continue;
        const auto start = RangeRequests::contentRangeStart(*fetch.response);
        if (!start || start->first != _position || fetch.body.empty())
            continue;
        const int64_t count = std::min<int64_t>(wanted, static_cast<int64_t>(fetch.body.size()));
        std::memcpy(buffer, fetch.body.data(), static_cast<size_t>(count));
        _position += count;
        return static_cast<int32_t>(count);
    }
    return -1;
}

int64_t DASHRangeReader::seek(int64_t offset, int32_t whence)
{
    std::lock_guard lock(_lock);
    if (whence == seekSize)
        return _settings.totalSize;
    const auto target = seekTarget(_position, _settings.totalSize, offset, whence);
    if (!target)
        return -1;
    _position = *target;
    return *target;
}

void DASHRangeReader::close()
{
    cancelTransfers();
}

void DASHRangeReader::cancelTransfers()
{
    {
        std::lock_guard taskLock(_taskLock);
        _cancelled = true;
    }
    _session->cancelAllTasks();
}

std::shared_ptr<IOReader> DASHRangeReader::makeIndependentReader()
{
    if (_cancelled)
        return nullptr;
    return std::make_shared<DASHRangeReader>(_settings);
}

} // namespace nimbra
