#include "dash/dash_source_opener.h"

#include "dash/dash_http_fetch.h"
#include "dash/dash_range_reader.h"
#include "dash/dash_source_error.h"
#include "dash/dash_virtual_mp4_reader.h"
#include "platform/log_hook.h"
#include "source/avio_reader_error.h"
#include "source/range_requests.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <variant>

namespace nimbra {

namespace {

std::mutex& openedManifestLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<std::string>& openedManifests()
{
    static std::vector<std::string> urls;
    return urls;
}

std::chrono::nanoseconds secondsToNanoseconds(double seconds)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
}

} // namespace

DASHSourceOpener::DASHSourceOpener(std::string manifestURL, std::map<std::string, std::string> headers,
                                   double requestTimeout, std::shared_ptr<EngineClock> clock)
    : _manifestURL(std::move(manifestURL)), _headers(std::move(headers)), _requestTimeout(requestTimeout),
      _clock(std::move(clock)), _session(DASHRangeReader::makeSession(_clock, secondsToNanoseconds(requestTimeout)))
{
}

DASHSourceOpener::~DASHSourceOpener()
{
    _session->invalidateAndCancel();
}

void DASHSourceOpener::cancel()
{
    std::vector<std::shared_ptr<IOReader>> readers;
    {
        std::lock_guard lock(_lock);
        _cancelled = true;
        readers = _openedReaders;
    }
    _session->cancelAllTasks();
    for (const auto& reader : readers)
        reader->cancelTransfers();
}

std::pair<std::vector<uint8_t>, UrlResponse> DASHSourceOpener::fetch(const std::string& url, int64_t from,
                                                                     int64_t through, bool wholeBody)
{
    UrlRequest request(url);
    request.timeoutInterval = secondsToNanoseconds(_requestTimeout);
    for (const auto& [name, value] : _headers)
        request.headers.set(name, value);
    if (!wholeBody)
        request.headers.set("Range", RangeRequests::closedRange(from, through));
    // A whole body is kept one byte past the manifest bound (so an oversized one is told
    // apart without holding all of it); a range is kept to its length.
    const int64_t bound = wholeBody ? DASHSourceError::kManifestByteBound + 1 : through - from + 1;
    std::future<DASHHttpFetch> pending;
    {
        std::lock_guard lock(_lock);
        if (_cancelled)
            throw DASHSourceError::cancelled();
        pending = DASHHttpFetch::start(_session, std::move(request), bound);
    }
    DASHHttpFetch result = pending.get();
    {
        std::lock_guard lock(_lock);
        if (_cancelled)
            throw DASHSourceError::cancelled();
    }
    if (result.error)
        throw DASHSourceError::representationUnreachable(result.error->domain() + " "
                                                         + std::to_string(result.error->numericCode()));
    if (!result.response)
        throw DASHSourceError::representationUnreachable("no HTTP response");
    const int status = result.response->statusCode;
    if (status < 200 || status > 299)
        throw AVIOReaderError::httpStatus(status);
    return {std::move(result.body), std::move(*result.response)};
}

std::pair<std::vector<uint8_t>, std::string> DASHSourceOpener::fetchManifest()
{
    auto [body, response] = fetch(_manifestURL, 0, 0, true);
    if (static_cast<int64_t>(body.size()) > DASHSourceError::kManifestByteBound)
        throw DASHSourceError::manifestTooLarge(DASHSourceError::kManifestByteBound);
    const std::vector<uint8_t> head(body.begin(), body.begin() + std::min<size_t>(body.size(), 4096));
    if (!DASHManifest::looksLikeMPD(head))
        throw DASHSourceError::notAManifest();
    std::string base = response.url.empty() ? _manifestURL : response.url;
    return {std::move(body), std::move(base)};
}

std::pair<std::vector<uint8_t>, int64_t> DASHSourceOpener::fetchRange(const DASHManifest::Representation& r,
                                                                      int64_t s, int64_t e)
{
    const int64_t n = e - s + 1;
    if (n > kMaximumHeadBytes)
        throw DASHSourceError::malformedIndex("representation " + r.id + " declares a " + std::to_string(n)
                                              + " byte head");
    for (int attempt = 0;; ++attempt) {
        try {
            auto [body, response] = fetch(r.url, s, e, false);
            if (response.statusCode != 206)
                throw DASHSourceError::representationUnreachable(
                    "representation " + r.id
                    + ": the origin ignores Range requests, which SegmentBase addressing needs");
            const std::string contentRange = response.headers.value("Content-Range").value_or("");
            const auto total = RangeRequests::parseContentRangeTotal(contentRange);
            if (!contentRange.starts_with("bytes " + std::to_string(s) + "-") || !total || e >= *total
                || static_cast<int64_t>(body.size()) < n)
                throw DASHSourceError::representationUnreachable(
                    "representation " + r.id + " answered " + std::to_string(body.size()) + " bytes (" + contentRange
                    + ") for bytes " + std::to_string(s) + "-" + std::to_string(e));
            body.resize(static_cast<size_t>(n));
            return {std::move(body), *total};
        } catch (const DASHSourceError& error) {
            const bool retry = attempt == 0 && error.errorCase() != DASHSourceError::Case::cancelled
                               && std::string(error.what()).find("ignores Range") == std::string::npos;
            if (!retry)
                throw;
        }
    }
}

DASHSourceOpener::Opened DASHSourceOpener::openRepresentation(const DASHManifest::Representation& r)
{
    if (!r.segmentBase)
        throw DASHSourceError::noPlayableRepresentation("representation " + r.id + " has no SegmentBase");
    const ByteRange init = r.segmentBase->initialization;
    const ByteRange index = r.segmentBase->index;
    Opened opened;
    int64_t total = 0;
    if (index.first >= init.first && index.first - init.last <= kJoinedFetchGap) {
        auto [bytes, size] = fetchRange(r, init.first, std::max(init.last, index.last));
        total = size;
        opened.source.initialization.assign(bytes.begin(), bytes.begin() + init.length());
        const int64_t at = index.first - init.first;
        opened.source.index.assign(bytes.begin() + at, bytes.begin() + at + index.length());
    } else {
        auto [initBytes, size] = fetchRange(r, init.first, init.last);
        total = size;
        opened.source.initialization = std::move(initBytes);
        opened.source.index = fetchRange(r, index.first, index.last).first;
    }
    opened.source.indexOffset = index.first;
    opened.source.language = r.language;
    // A successful range fetch always knows a total beyond its range, so no size probe is needed.
    DASHRangeReader::Settings settings;
    settings.url = r.url;
    settings.headers = _headers;
    settings.requestTimeout = secondsToNanoseconds(_requestTimeout);
    settings.totalSize = total;
    settings.clock = _clock;
    auto reader = std::make_shared<DASHRangeReader>(std::move(settings));
    {
        std::lock_guard lock(_lock);
        if (_cancelled) {
            reader->close();
            throw DASHSourceError::cancelled();
        }
        _openedReaders.push_back(reader);
    }
    opened.reader = std::move(reader);
    return opened;
}

std::string DASHSourceOpener::describe(const DASHManifest::Representation& r)
{
    std::string text = r.kind == DASHManifest::Kind::video ? "video" : "audio";
    text += " id=" + r.id + " codecs=" + r.codecs.value_or("?") + " bandwidth=" + std::to_string(r.bandwidth);
    if (r.language)
        text += " lang=" + *r.language;
    return text;
}

std::shared_ptr<DASHVirtualMP4Reader> DASHSourceOpener::open()
{
    auto [body, base] = fetchManifest();
    const DASHManifest manifest = DASHManifest::parse(body, base);
    const auto chosen = manifest.playableSelection();
    {
        std::lock_guard lock(_lock);
        if (_cancelled)
            throw DASHSourceError::cancelled();
    }

    using Slot = std::variant<std::monostate, Opened, std::exception_ptr>;
    std::vector<Slot> slots(chosen.size());
    std::mutex slotsLock;
    {
        std::vector<std::jthread> workers;
        for (size_t i = 0; i < chosen.size(); ++i)
            workers.emplace_back([&, i] {
                Slot result;
                try {
                    result = openRepresentation(chosen[i]);
                } catch (...) {
                    result = std::current_exception();
                }
                std::lock_guard lock(slotsLock);
                slots[i] = std::move(result);
            });
    }

    std::vector<std::shared_ptr<IOReader>> readers;
    std::vector<DASHVirtualLayout::Source> sources;
    std::exception_ptr failure;
    for (auto& slot : slots) {
        if (auto* opened = std::get_if<Opened>(&slot)) {
            readers.push_back(opened->reader);
            sources.push_back(std::move(opened->source));
        } else if (!failure) {
            failure = std::holds_alternative<std::exception_ptr>(slot)
                          ? std::get<std::exception_ptr>(slot)
                          : std::make_exception_ptr(DASHSourceError::cancelled());
        }
    }
    const auto closeAll = [&] {
        for (const auto& reader : readers)
            reader->close();
    };
    if (failure) {
        closeAll();
        std::rethrow_exception(failure);
    }
    std::shared_ptr<const DASHVirtualLayout> layout;
    try {
        layout = std::make_shared<const DASHVirtualLayout>(sources, manifest.durationSeconds);
    } catch (...) {
        closeAll();
        throw;
    }
    {
        std::lock_guard lock(_lock);
        _openedReaders.clear();
    }
    std::string described;
    for (const auto& r : chosen)
        described += (described.empty() ? "" : "; ") + describe(r);
    LogHook::log("[DASH] NE#859: " + std::to_string(chosen.size()) + " representation(s) of "
                     + std::to_string(manifest.representationCount()) + " laid out as one fragmented MP4: "
                     + std::to_string(layout->pieces().size()) + " subsegments, " + std::to_string(layout->totalSize())
                     + " bytes, header " + std::to_string(layout->header().size()) + " bytes; " + described,
                 LogCategory::demux);
    recordOpenedManifest(_manifestURL);
    return std::make_shared<DASHVirtualMP4Reader>(std::move(layout), std::move(readers));
}

void DASHSourceOpener::recordOpenedManifest(const std::string& manifestURL)
{
    std::lock_guard lock(openedManifestLock());
    auto& urls = openedManifests();
    std::erase(urls, manifestURL);
    urls.push_back(manifestURL);
    if (urls.size() > kRememberedManifests)
        urls.erase(urls.begin());
}

std::vector<std::string> DASHSourceOpener::openedManifestURLs()
{
    std::lock_guard lock(openedManifestLock());
    return openedManifests();
}

bool DASHSourceOpener::wasOpened(const std::string& manifestURL)
{
    std::lock_guard lock(openedManifestLock());
    return std::ranges::find(openedManifests(), manifestURL) != openedManifests().end();
}

} // namespace nimbra
