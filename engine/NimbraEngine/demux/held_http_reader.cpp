#include "demux/held_http_reader.h"

#include "source/range_requests.h"
#include "source/request_header_store.h"
#include "source/source_size_memo.h"

#include <algorithm>

namespace nimbra {

std::shared_ptr<HeldHTTPReader> HeldHTTPReader::create(Options options)
{
    return std::shared_ptr<HeldHTTPReader>(new HeldHTTPReader(std::move(options)));
}

HeldHTTPReader::HeldHTTPReader(Options options) : _options(std::move(options))
{
    if (!_options.clock)
        _options.clock = EngineClock::shared();
}

HeldHTTPReader::~HeldHTTPReader() { cancelTransfers(); }

OriginRequestBudget& HeldHTTPReader::budget() const
{
    return _options.budget ? *_options.budget : OriginRequestBudget::shared();
}

int64_t HeldHTTPReader::bytesTransferred() const
{
    std::lock_guard lock(_mutex);
    return _transferred;
}

int HeldHTTPReader::lastStatus() const
{
    std::lock_guard lock(_mutex);
    return _lastStatus;
}

void HeldHTTPReader::stopTransfer(std::unique_lock<std::mutex>& lock)
{
    auto transfer = std::move(_transfer);
    ++_generation;
    _changed.notify_all(); // a transfer waiting for room sees it is stale and ends
    _window.keep(0);
    _answered = _ended = _failed = _refused = false;
    _skip = 0;
    if (transfer) {
        lock.unlock();
        transfer->cancel();
        transfer->releaseTicket();
        lock.lock();
    }
}

bool HeldHTTPReader::startTransfer(std::unique_lock<std::mutex>& lock)
{
    stopTransfer(lock);
    const int64_t generation = _generation;
    const int64_t offset = _position;
    lock.unlock();
    auto ticket = budget().acquire(_options.url, _options.label, _options.slotWaitSeconds, false, [this] {
        std::lock_guard guard(_mutex);
        return _cancelled;
    });
    lock.lock();
    if (!ticket || _cancelled || generation != _generation) {
        lock.unlock();
        budget().release(ticket);
        lock.lock();
        return false;
    }
    HeldSourceTransfer::Options options;
    options.url = _options.url;
    options.extraHeaders = _options.headerStore ? _options.headerStore->headers() : _options.headers;
    options.offset = offset;
    options.generation = generation;
    options.ticket = ticket;
    options.label = _options.label;
    options.clock = _options.clock;
    options.budget = _options.budget;
    _windowStart = offset;
    _transfer = HeldSourceTransfer::create(weak_from_this(), std::move(options));
    auto transfer = _transfer;
    lock.unlock();
    transfer->resume();
    lock.lock();
    return true;
}

bool HeldHTTPReader::awaitResponse(std::unique_lock<std::mutex>& lock)
{
    for (int attempt = 0;; ++attempt) {
        if (_cancelled)
            return false;
        if (!_transfer && !startTransfer(lock))
            return false;
        const int64_t generation = _generation;
        _changed.wait(lock, [&] { return _cancelled || generation != _generation || _answered || _ended; });
        if (_cancelled || generation != _generation)
            return false;
        if (_refused && attempt + 1 < _options.refusalAttempts) {
            // The budget now holds the origin's quiet period; the next transfer waits it out.
            stopTransfer(lock);
            continue;
        }
        return _answered && !_failed;
    }
}

int32_t HeldHTTPReader::read(uint8_t* destination, int32_t size)
{
    if (!destination || size < 1)
        return -1;
    std::unique_lock lock(_mutex);
    for (;;) {
        if (_cancelled)
            return -1;
        if (_size && _position >= *_size)
            return 0;
        const bool covered = _transfer && _position >= _windowStart && _position <= _windowStart + _window.count();
        if (!covered) {
            // No transfer covers the position: connect there.
            stopTransfer(lock);
            if (!awaitResponse(lock))
                return _cancelled ? -1 : (_lastStatus == 416 ? 0 : -5);
            continue;
        }
        const int64_t generation = _generation;
        _changed.wait(lock, [&] {
            return _cancelled || generation != _generation || _window.count() > _position - _windowStart || _ended;
        });
        if (_cancelled)
            return -1;
        if (generation != _generation)
            continue;
        const int64_t distance = _position - _windowStart;
        const int64_t available = _window.count() - distance;
        if (available > 0) {
            const int64_t n = std::min<int64_t>(available, size);
            _window.copy(destination, distance, n);
            _position += n;
            // Keep a little behind the position for short backward reads.
            const int64_t behind = _position - _windowStart;
            if (behind > 262144) {
                _window.advance(behind - 262144);
                _windowStart += behind - 262144;
            }
            _changed.notify_all();
            return static_cast<int32_t>(n);
        }
        if (_failed)
            return -5;
        // The answer ended at the position.
        if (!_size)
            return 0; // a body of unknown length ended: the end of the source
        stopTransfer(lock); // it ended early: reconnect at the position
    }
}

int64_t HeldHTTPReader::seek(int64_t offset, int32_t whence)
{
    std::unique_lock lock(_mutex);
    if (_cancelled)
        return -1;
    if (whence == kAVSeekSize || whence == kSeekEnd) {
        if (!_size && !_transfer) {
            if (!awaitResponse(lock))
                return -1;
        } else if (!_size && !_answered) {
            awaitResponse(lock);
        }
        if (!_size)
            return -1;
        if (whence == kAVSeekSize)
            return *_size;
    }
    int64_t target = 0;
    switch (whence) {
    case kSeekSet:
        target = offset;
        break;
    case kSeekCur:
        target = _position + offset;
        break;
    case kSeekEnd:
        target = *_size + offset;
        break;
    default:
        return -1;
    }
    if (target < 0)
        return -1;
    _position = target;
    if (_transfer && (target < _windowStart || target > _windowStart + _window.count() + 65536))
        stopTransfer(lock); // a far jump: the next read connects at the new position
    return target;
}

void HeldHTTPReader::cancelTransfers()
{
    std::shared_ptr<HeldSourceTransfer> transfer;
    {
        std::lock_guard lock(_mutex);
        _cancelled = true;
        transfer = std::move(_transfer);
        ++_generation;
        _changed.notify_all();
    }
    if (transfer) {
        transfer->cancel();
        transfer->releaseTicket();
    }
}

void HeldHTTPReader::close() { cancelTransfers(); }

bool HeldHTTPReader::acceptHeldResponse(const UrlResponse& response, const std::string&, int64_t generation)
{
    std::lock_guard lock(_mutex);
    if (generation != _generation)
        return false;
    _lastStatus = response.statusCode;
    const int status = response.statusCode;
    bool accept = false;
    if (status == 429 || status == 503 || status == 509) {
        _refused = true;
        _failed = true;
        budget().recordAnswer(_options.url, status, RangeRequests::retryAfterSeconds(response));
    } else if (status == 206 || status == 200) {
        const RangeAnswer verdict = RangeRequests::judgeRange(response, _windowStart, std::nullopt);
        if (verdict.kind == RangeAnswer::Kind::misplaced) {
            _failed = true;
        } else {
            if (auto total = RangeRequests::responseTotalSize(response, _windowStart)) {
                _size = total;
                SourceSizeMemo::remember(*total, _options.url);
            } else if (!_size) {
                // An answer without a size: a size learned on an earlier open keeps the source seekable.
                _size = SourceSizeMemo::lookup(_options.url);
            }
            // An origin that ignores Range sends the whole source: skip to the position.
            _skip = status == 200 ? _windowStart : 0;
            accept = true;
        }
    } else {
        if (_options.headerStore && (status == 401 || status == 403))
            _options.headerStore->noteCredentialRefusal(status, _options.headerStore->revision(),
                                                        std::chrono::system_clock::now());
        _failed = true;
    }
    _answered = true;
    _changed.notify_all();
    return accept;
}

int64_t HeldHTTPReader::heldRoom(HeldSourceTransfer& connection)
{
    std::unique_lock lock(_mutex);
    const int64_t generation = connection.generation();
    _changed.wait(lock, [&] {
        return _cancelled || generation != _generation || _window.count() < _options.windowBytes;
    });
    if (_cancelled || generation != _generation)
        return 0;
    return _options.windowBytes - _window.count();
}

void HeldHTTPReader::deliverHeldBytes(std::vector<uint8_t> bytes, int64_t generation)
{
    std::lock_guard lock(_mutex);
    if (generation != _generation)
        return;
    _transferred += static_cast<int64_t>(bytes.size());
    if (_skip > 0) {
        const int64_t dropped = std::min<int64_t>(_skip, static_cast<int64_t>(bytes.size()));
        bytes.erase(bytes.begin(), bytes.begin() + dropped);
        _skip -= dropped;
    }
    _window.append(std::move(bytes));
    _changed.notify_all();
}

void HeldHTTPReader::heldConnectionFinished(HeldSourceTransfer& connection, std::exception_ptr error)
{
    {
        std::lock_guard lock(_mutex);
        if (connection.generation() == _generation) {
            _ended = true;
            if (error)
                _failed = true;
            _changed.notify_all();
        }
    }
    // The transfer has ended: its origin slot goes back to the budget now.
    connection.releaseTicket();
}

} // namespace nimbra
