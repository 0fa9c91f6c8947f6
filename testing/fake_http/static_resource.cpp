// Byte-range origin: a buffer served with Range honoured, ignored or refused.
#include "fake_http_internal.h"

#include <charconv>

namespace orvane::testing {

struct StaticResource::State {
    mutable std::mutex mutex;
    std::string bytes;
    RangeMode mode = RangeMode::Honoured;
    int refusal = 403;
    std::string type = "application/octet-stream";
    HeaderList extraHeaders;
    std::size_t cap = 0;
    std::size_t rate = 0;
    std::chrono::milliseconds headDelay{0};
    std::size_t pieceSize = 0;
    std::chrono::milliseconds pieceDelay{0};
    std::vector<std::optional<std::string>> ranges;
    // Called under its own lock, one answer at a time, so a stateful adjuster needs no locking.
    std::mutex adjusterMutex;
    std::function<void(Response&, const RecordedRequest&)> adjuster;
};

void StaticResource::init(std::string bytes)
{
    state_ = std::make_shared<State>();
    state_->bytes = std::move(bytes);
}

StaticResource& StaticResource::rangeMode(RangeMode mode)
{
    std::lock_guard lock(state_->mutex);
    state_->mode = mode;
    return *this;
}

StaticResource& StaticResource::refusalStatus(int code)
{
    std::lock_guard lock(state_->mutex);
    state_->refusal = code;
    return *this;
}

StaticResource& StaticResource::contentType(std::string value)
{
    std::lock_guard lock(state_->mutex);
    state_->type = std::move(value);
    return *this;
}

StaticResource& StaticResource::header(std::string name, std::string value)
{
    std::lock_guard lock(state_->mutex);
    state_->extraHeaders.add(std::move(name), std::move(value));
    return *this;
}

StaticResource& StaticResource::concurrencyCap(std::size_t n)
{
    std::lock_guard lock(state_->mutex);
    state_->cap = n;
    return *this;
}

StaticResource& StaticResource::throttle(std::size_t bytesPerSecond)
{
    std::lock_guard lock(state_->mutex);
    state_->rate = bytesPerSecond;
    return *this;
}

StaticResource& StaticResource::delayHead(std::chrono::milliseconds delay)
{
    std::lock_guard lock(state_->mutex);
    state_->headDelay = delay;
    return *this;
}

StaticResource& StaticResource::pace(std::size_t pieceSize, std::chrono::milliseconds delay)
{
    std::lock_guard lock(state_->mutex);
    state_->pieceSize = pieceSize;
    state_->pieceDelay = delay;
    return *this;
}

StaticResource& StaticResource::adjust(std::function<void(Response&, const RecordedRequest&)> adjuster)
{
    std::lock_guard lock(state_->adjusterMutex);
    state_->adjuster = std::move(adjuster);
    return *this;
}

std::vector<std::optional<std::string>> StaticResource::rangeLog() const
{
    std::lock_guard lock(state_->mutex);
    return state_->ranges;
}

std::size_t StaticResource::requestCount() const
{
    std::lock_guard lock(state_->mutex);
    return state_->ranges.size();
}

std::size_t StaticResource::size() const
{
    std::lock_guard lock(state_->mutex);
    return state_->bytes.size();
}

namespace {

struct ByteRange {
    std::size_t first = 0;
    std::size_t last = 0; // inclusive
};

enum class RangeParse { Satisfiable, Unsatisfiable, Ignore };

bool parseNumber(std::string_view text, std::size_t& out)
{
    if (text.empty())
        return false;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size();
}

// One "bytes=" range; a malformed header or a multi-range request is ignored (full body),
// which HTTP allows a server to do.
RangeParse parseRange(std::string_view header, std::size_t size, ByteRange& range)
{
    constexpr std::string_view prefix = "bytes=";
    if (!header.starts_with(prefix))
        return RangeParse::Ignore;
    std::string_view spec = header.substr(prefix.size());
    while (!spec.empty() && spec.front() == ' ')
        spec.remove_prefix(1);
    while (!spec.empty() && spec.back() == ' ')
        spec.remove_suffix(1);
    if (spec.find(',') != std::string_view::npos)
        return RangeParse::Ignore;
    const auto dash = spec.find('-');
    if (dash == std::string_view::npos)
        return RangeParse::Ignore;
    const std::string_view firstText = spec.substr(0, dash);
    const std::string_view lastText = spec.substr(dash + 1);
    if (firstText.empty()) {
        std::size_t suffix = 0;
        if (!parseNumber(lastText, suffix))
            return RangeParse::Ignore;
        if (suffix == 0 || size == 0)
            return RangeParse::Unsatisfiable;
        range.first = size - std::min(suffix, size);
        range.last = size - 1;
        return RangeParse::Satisfiable;
    }
    std::size_t first = 0;
    if (!parseNumber(firstText, first))
        return RangeParse::Ignore;
    std::size_t last = size == 0 ? 0 : size - 1;
    if (!lastText.empty()) {
        if (!parseNumber(lastText, last) || last < first)
            return RangeParse::Ignore;
        last = std::min(last, size == 0 ? 0 : size - 1);
    }
    if (first >= size)
        return RangeParse::Unsatisfiable;
    range.first = first;
    range.last = last;
    return RangeParse::Satisfiable;
}

} // namespace

Response StaticResource::answer(const RecordedRequest& request)
{
    bool capped = false;
    Response response = build(request, capped);
    std::lock_guard lock(state_->adjusterMutex);
    if (state_->adjuster && !capped)
        state_->adjuster(response, request);
    return response;
}

Response StaticResource::build(const RecordedRequest& request, bool& capped)
{
    std::unique_lock lock(state_->mutex);
    const auto rangeHeader = request.headers.get("Range");
    state_->ranges.push_back(rangeHeader);

    const std::size_t inFlight = ++inFlight_;
    if (state_->cap > 0 && inFlight > state_->cap) {
        --inFlight_;
        ++rejected_;
        capped = true;
        return Response::text("too many concurrent requests\n").setStatus(503).retryAfter("1");
    }
    std::size_t seen = peak_.load();
    while (inFlight > seen && !peak_.compare_exchange_weak(seen, inFlight)) {
    }

    Response response;
    response.onComplete([this] { --inFlight_; });
    response.setHeader("Content-Type", state_->type);
    for (const auto& h : state_->extraHeaders)
        response.header(h.name, h.value);
    response.delayHead(state_->headDelay).throttle(state_->rate);
    if (state_->pieceSize > 0)
        response.pieces({state_->pieceSize}).delayBetweenChunks(state_->pieceDelay);

    const std::string& bytes = state_->bytes;
    const std::size_t size = bytes.size();
    switch (state_->mode) {
    case RangeMode::Ignored:
        return response.body(bytes);
    case RangeMode::Refused:
        if (rangeHeader)
            return response.setStatus(state_->refusal).body("range requests are refused\n").setHeader("Content-Type", "text/plain");
        return response.body(bytes);
    case RangeMode::Honoured:
        break;
    }
    response.setHeader("Accept-Ranges", "bytes");
    if (!rangeHeader)
        return response.body(bytes);
    ByteRange range;
    switch (parseRange(*rangeHeader, size, range)) {
    case RangeParse::Ignore:
        return response.body(bytes);
    case RangeParse::Unsatisfiable:
        return response.setStatus(416).setHeader("Content-Range", "bytes */" + std::to_string(size)).body({});
    case RangeParse::Satisfiable:
        break;
    }
    return response.setStatus(206)
        .setHeader("Content-Range", "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/"
                       + std::to_string(size))
        .body(bytes.substr(range.first, range.last - range.first + 1));
}

} // namespace orvane::testing
