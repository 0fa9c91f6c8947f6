#include "platform/cancellation.h"

#include <algorithm>

namespace nimbra {

bool CancellationState::cancel()
{
    std::unique_lock lock(_mutex);
    if (_cancelled.load(std::memory_order_relaxed))
        return false;
    _cancelled.store(true, std::memory_order_release);
    _cancellingThread = std::this_thread::get_id();
    // Callbacks run one by one outside the lock, in registration order; remove() of a
    // running callback waits for it to return.
    while (!_entries.empty()) {
        Entry entry = std::move(_entries.front());
        _entries.erase(_entries.begin());
        _runningId = entry.id;
        lock.unlock();
        entry.callback();
        lock.lock();
        _runningId = 0;
        _runningDone.notify_all();
    }
    _cancellingThread = {};
    return true;
}

std::uint64_t CancellationState::add(std::function<void()> callback)
{
    {
        std::lock_guard lock(_mutex);
        if (!_cancelled.load(std::memory_order_relaxed)) {
            const std::uint64_t id = _nextId++;
            _entries.push_back({id, std::move(callback)});
            return id;
        }
    }
    callback();
    return 0;
}

void CancellationState::remove(std::uint64_t id)
{
    std::unique_lock lock(_mutex);
    auto it = std::find_if(_entries.begin(), _entries.end(), [id](const Entry& e) { return e.id == id; });
    if (it != _entries.end()) {
        _entries.erase(it);
        return;
    }
    if (_runningId == id && _cancellingThread != std::this_thread::get_id())
        _runningDone.wait(lock, [&] { return _runningId != id; });
}

CancellationRegistration::CancellationRegistration(std::shared_ptr<CancellationState> state, std::uint64_t id)
    : _state(std::move(state)), _id(id)
{
}

CancellationRegistration::CancellationRegistration(CancellationRegistration&& other) noexcept
    : _state(std::move(other._state)), _id(other._id)
{
    other._id = 0;
}

CancellationRegistration& CancellationRegistration::operator=(CancellationRegistration&& other) noexcept
{
    if (this != &other) {
        reset();
        _state = std::move(other._state);
        _id = other._id;
        other._id = 0;
    }
    return *this;
}

CancellationRegistration::~CancellationRegistration() { reset(); }

void CancellationRegistration::reset()
{
    if (_state && _id != 0)
        _state->remove(_id);
    _state.reset();
    _id = 0;
}

CancellationToken::CancellationToken(std::shared_ptr<CancellationState> state) : _state(std::move(state)) {}

bool CancellationToken::isCancelled() const { return _state && _state->isCancelled(); }

void CancellationToken::throwIfCancelled() const
{
    if (isCancelled())
        throw CancellationError();
}

CancellationRegistration CancellationToken::onCancel(std::function<void()> callback) const
{
    if (!_state)
        return {};
    const std::uint64_t id = _state->add(std::move(callback));
    if (id == 0)
        return {};
    return CancellationRegistration(_state, id);
}

CancellationSource::CancellationSource() : _state(std::make_shared<CancellationState>()) {}

CancellationSource::CancellationSource(const CancellationToken& parent)
    : _state(std::make_shared<CancellationState>())
{
    std::weak_ptr<CancellationState> weak = _state;
    _parentLink = std::make_shared<CancellationRegistration>(parent.onCancel([weak] {
        if (auto state = weak.lock())
            state->cancel();
    }));
}

CancellationToken CancellationSource::token() const { return CancellationToken(_state); }

bool CancellationSource::cancel() { return _state->cancel(); }

bool CancellationSource::isCancelled() const { return _state->isCancelled(); }

} // namespace nimbra
