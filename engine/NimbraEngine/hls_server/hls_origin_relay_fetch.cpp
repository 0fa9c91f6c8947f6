// The relay's upstream fetch: stream a media body of known length straight to the player, hold
// playlists, error answers and bodies of unknown length whole, and never let a slow player make
// the relay buffer more than its pending limit.
#include "hls_server/hls_origin_relay.h"

#include "diagnostics/engine_log.h"
#include "platform/engine_tls.h"
#include "platform/url_session.h"
#include "source/origin_request_budget.h"

#include <charconv>
#include <condition_variable>

namespace nimbra {

namespace {

void logRelay(const std::string& line)
{
    EngineLog::log(line, EngineLog::Category::hlsServer, EngineLog::Level::info);
}

UrlError urlError(UrlErrorCode code, std::string message)
{
    UrlError error;
    error.code = code;
    error.message = std::move(message);
    return error;
}

std::string hostOf(const std::string& url)
{
    auto parts = UrlParts::parse(url);
    return parts && !parts->host.empty() ? parts->host : "origin";
}

} // namespace

// One upstream fetch: the task's delegate, and the hand-over of its bytes to the consumer.
class UpstreamPump : public UrlSessionTaskDelegate {
public:
    UpstreamPump(std::int64_t hardCapBytes, std::function<void()> onCapped)
        : _hardCapBytes(hardCapBytes), _onCapped(std::move(onCapped))
    {
    }

    void didReceiveResponse(UrlSessionTask&, const UrlResponse& response, ResponseCompletion completion) override
    {
        {
            std::lock_guard lock(_mutex);
            _head = response;
        }
        _condition.notify_all();
        completion(ResponseDisposition::allow);
    }

    void didReceiveData(UrlSessionTask& task, std::vector<std::uint8_t> data) override
    {
        bool cap = false;
        {
            std::lock_guard lock(_mutex);
            if (_consumerGaveUp || _capped) {
                task.cancel();
                return;
            }
            if (static_cast<std::int64_t>(_pending.size() + data.size()) > _hardCapBytes) {
                _capped = true;
                cap = true;
            } else {
                _pending.append(reinterpret_cast<const char*>(data.data()), data.size());
            }
        }
        if (cap) {
            logRelay("[HLSOriginRelay] the consumer fell more than " + std::to_string(_hardCapBytes / 1048576) +
                     " MiB behind one fetch; cancelling it so the player asks again");
            _onCapped();
            task.cancel();
        }
        _condition.notify_all();
    }

    void didComplete(UrlSessionTask&, const std::optional<UrlError>& error) override
    {
        {
            std::lock_guard lock(_mutex);
            _failure = error;
            _finished = true;
        }
        _condition.notify_all();
    }

    // Waits for the head or the end of the task.
    std::optional<UrlResponse> awaitHead()
    {
        std::unique_lock lock(_mutex);
        _condition.wait(lock, [&] { return _head || _finished; });
        return _head;
    }

    // The bytes received since the last take; none once the task finished with nothing left.
    std::optional<std::string> take()
    {
        std::unique_lock lock(_mutex);
        _condition.wait(lock, [&] { return !_pending.empty() || _finished; });
        if (_pending.empty())
            return std::nullopt;
        std::string bytes = std::move(_pending);
        _pending.clear();
        return bytes;
    }

    void giveUp()
    {
        {
            std::lock_guard lock(_mutex);
            _consumerGaveUp = true;
        }
        _condition.notify_all();
    }

    std::optional<UrlError> failure()
    {
        std::lock_guard lock(_mutex);
        if (_capped && !_failure)
            return urlError(UrlErrorCode::cancelled, "capped");
        return _failure;
    }

private:
    const std::int64_t _hardCapBytes;
    const std::function<void()> _onCapped;
    std::mutex _mutex;
    std::condition_variable _condition;
    std::optional<UrlResponse> _head;
    std::string _pending;
    bool _finished = false;
    std::optional<UrlError> _failure;
    bool _consumerGaveUp = false;
    bool _capped = false;
};

bool HLSOriginRelay::isPlaylist(const std::string& url, const std::optional<std::string>& contentType)
{
    if (contentType) {
        const std::string type = toLower(*contentType);
        if (type.find("mpegurl") != std::string::npos || type.find("m3u") != std::string::npos)
            return true;
    }
    auto parts = UrlParts::parse(url);
    if (!parts)
        return false;
    const std::string path = toLower(parts->pathAndQuery.substr(0, parts->pathAndQuery.find_first_of("?#")));
    auto endsWith = [&](std::string_view suffix) {
        return path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    return endsWith(".m3u8") || endsWith(".m3u");
}

HLSOriginRelay::Upstream HLSOriginRelay::fetchUpstream(const std::string& target,
                                                       const std::map<std::string, std::string>& headers,
                                                       const std::optional<std::string>& range,
                                                       const HeadWriter& writeHead, const BodyWriter& writeBody)
{
    UrlRequest request(target);
    request.timeoutInterval = std::chrono::seconds(60);
    for (const auto& [name, value] : headers)
        request.headers.set(name, value);
    if (range)
        request.headers.set("Range", *range);

    auto& budget = OriginRequestBudget::shared();
    OriginRequestBudget::Lease lease(budget, budget.acquire(target, "relay", 2.5, true));
    std::weak_ptr<HLSOriginRelay> weak = weak_from_this();
    auto pump = std::make_shared<UpstreamPump>(_pendingLimit, [weak] {
        if (auto relay = weak.lock()) {
            std::lock_guard lock(relay->_stateLock);
            ++relay->_cappedFetchCount;
        }
    });
    auto task = _session->dataTask(request, pump);
    task->resume();
    struct Finish {
        std::shared_ptr<UrlSessionTask> task;
        std::shared_ptr<UpstreamPump> pump;
        ~Finish()
        {
            pump->giveUp();
            task->cancel();
        }
    } finish{task, pump};

    const auto head = pump->awaitHead();
    if (!head) {
        reportUpstreamFailure(pump->failure().value_or(urlError(UrlErrorCode::badServerResponse, "no response")), target);
        return Failed{};
    }
    if (head->url != target && !head->url.empty())
        budget.foldTarget(target, head->url);
    if (head->statusCode == 429 || head->statusCode == 503 || head->statusCode == 509) {
        std::optional<double> retryAfter;
        if (auto value = head->headers.value("Retry-After")) {
            double seconds = 0;
            const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), seconds);
            if (error == std::errc() && end == value->data() + value->size())
                retryAfter = seconds;
        }
        budget.recordAnswer(head->url.empty() ? target : head->url, head->statusCode, retryAfter);
    }
    const auto contentType = head->headers.value("Content-Type");
    const auto contentRange = head->headers.value("Content-Range");
    const std::int64_t length = head->expectedContentLength();
    const bool success = head->statusCode >= 200 && head->statusCode <= 299;
    const bool playlist = isPlaylist(target, contentType);

    if (success && length >= 0 && !playlist) {
        if (!writeHead(head->statusCode, contentType.value_or("application/octet-stream"), contentRange, length))
            return Streamed{false};
        bool writing = true;
        std::int64_t written = 0;
        while (auto bytes = pump->take()) {
            if (!writing)
                continue;
            if (writeBody(*bytes)) {
                written += static_cast<std::int64_t>(bytes->size());
            } else {
                writing = false;
                pump->giveUp();
            }
        }
        if (auto failure = pump->failure(); failure && writing) {
            reportUpstreamFailure(*failure, target);
            return Streamed{false};
        }
        return Streamed{writing && written == length};
    }

    const std::int64_t limit = playlist ? std::min<std::int64_t>(_heldBodyLimit, 16777216) : _heldBodyLimit;
    auto overLimit = [&] {
        logRelay("[HLSOriginRelay] " + hostOf(target) + " answered " + std::to_string(head->statusCode) +
                 " with a body over " + std::to_string(limit) + " bytes; not holding it");
        pump->giveUp();
        if (success)
            return Upstream(Failed{});
        return Upstream(Fetched{head->statusCode, {}, contentType, contentRange});
    };
    if (length > limit)
        return overLimit();
    std::string body;
    while (auto bytes = pump->take()) {
        if (static_cast<std::int64_t>(body.size() + bytes->size()) > limit)
            return overLimit();
        body += *bytes;
    }
    if (auto failure = pump->failure()) {
        reportUpstreamFailure(*failure, target);
        return Failed{};
    }
    return Fetched{head->statusCode, std::move(body), contentType, contentRange};
}

void HLSOriginRelay::reportUpstreamFailure(const UrlError& error, const std::string& target)
{
    if (auto code = EngineTLS::failureCode(&error)) {
        {
            std::lock_guard lock(_stateLock);
            _upstreamTrustRefusalCode = code;
        }
        logRelay("[HLSOriginRelay] upstream TLS refused for " + hostOf(target) + " (NSURLError " +
                 std::to_string(*code) + "): " + EngineTLS::failureDescription(*code));
        return;
    }
    logRelay("[HLSOriginRelay] upstream failed for " + hostOf(target) + ": " +
             (error.message.empty() ? describeUrlErrorCode(error.code) : error.message));
}

void HLSOriginRelay::originRefusesSystemTrust(const std::string& url,
                                              const std::map<std::string, std::string>& headers,
                                              std::function<void(bool)> completion)
{
    UrlSessionConfiguration configuration;
    configuration.name = "nimbra.trustprobe";
    configuration.requestTimeout = std::chrono::seconds(4);
    configuration.resourceTimeout = std::chrono::seconds(4);
    // Default handling for every question: the system's own verification decides.
    configuration.challengeHandler = [](const AuthenticationChallenge&) { return ChallengeAnswer{}; };
    auto session = UrlSession::create(std::move(configuration));
    UrlRequest request(url);
    request.timeoutInterval = std::chrono::seconds(60);
    for (const auto& [name, value] : headers)
        request.headers.set(name, value);
    request.headers.set("Range", "bytes=0-");
    auto task = session->dataTask(
        request, [session, url, completion = std::move(completion)](std::vector<std::uint8_t>, std::optional<UrlResponse>,
                                                                     std::optional<UrlError> error) mutable {
            bool refused = false;
            if (error) {
                if (auto code = EngineTLS::failureCode(&*error)) {
                    refused = true;
                    logRelay("[HLSOriginRelay] " + hostOf(url) + " is not trusted by the system (NSURLError " +
                             std::to_string(*code) + "); the relay makes the handshake so the evaluator is asked");
                }
            }
            completion(refused);
            // The task holds this handler: letting go of the session here ends the cycle.
            auto finished = std::move(session);
            finished->invalidateAndCancel();
        });
    task->resume();
}

} // namespace nimbra
