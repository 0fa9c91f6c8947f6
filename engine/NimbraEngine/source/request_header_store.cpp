#include "source/request_header_store.h"

namespace nimbra {

RequestHeaderStore::RequestHeaderStore(Headers headers) : _value(std::move(headers)) {}

RequestHeaderStore::Headers RequestHeaderStore::headers() const
{
    std::lock_guard lock(_lock);
    return _value;
}

uint64_t RequestHeaderStore::revision() const
{
    std::lock_guard lock(_lock);
    return _revisionValue;
}

void RequestHeaderStore::replace(Headers headers)
{
    std::lock_guard lock(_lock);
    _value = std::move(headers);
    ++_revisionValue;
}

std::optional<RequestHeaderStore::CredentialRefusal> RequestHeaderStore::lastRefusal() const
{
    std::lock_guard lock(_lock);
    return _refusal;
}

void RequestHeaderStore::setRefusalHandler(std::function<void(int)> handler)
{
    std::lock_guard lock(_lock);
    _onRefusal = std::move(handler);
}

void RequestHeaderStore::noteCredentialRefusal(int status, uint64_t revision, std::chrono::system_clock::time_point at)
{
    std::function<void(int)> handler;
    {
        std::lock_guard lock(_lock);
        if (_refusal && _refusal->revision > revision)
            return;
        _refusal = CredentialRefusal{status, revision, at};
        if (_announcedRevision == revision)
            return;
        _announcedRevision = revision;
        handler = _onRefusal;
    }
    if (handler)
        handler(status);
}

} // namespace nimbra
