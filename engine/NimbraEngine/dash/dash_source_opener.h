#pragma once

#include "dash/dash_manifest.h"
#include "dash/dash_virtual_layout.h"
#include "platform/engine_clock.h"
#include "platform/url_session.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nimbra {

class DASHVirtualMP4Reader;
class IOReader;

// Opens a DASH manifest as one virtual MP4: fetches and checks the manifest, lets it choose the
// representations, fetches each one's initialization and index bytes (in parallel), makes a
// range reader per representation and lays them out. One per open attempt; cancel() may come
// from any thread while open() blocks.
class DASHSourceOpener {
public:
    static constexpr int64_t kJoinedFetchGap = 262144;
    static constexpr int64_t kMaximumHeadBytes = 67108864;
    static constexpr size_t kRememberedManifests = 32;

    DASHSourceOpener(std::string manifestURL, std::map<std::string, std::string> headers, double requestTimeout,
                     std::shared_ptr<EngineClock> clock = nullptr);
    ~DASHSourceOpener();
    DASHSourceOpener(const DASHSourceOpener&) = delete;
    DASHSourceOpener& operator=(const DASHSourceOpener&) = delete;

    // Blocks until the presentation is open; throws DASHSourceError, AVIOReaderError
    // (httpStatus) or the errors of the manifest and the layout.
    std::shared_ptr<DASHVirtualMP4Reader> open();
    void cancel();

    // The manifest URLs of successful opens, most recent last, at most 32.
    static std::vector<std::string> openedManifestURLs();
    static bool wasOpened(const std::string& manifestURL);

private:
    struct Opened {
        std::shared_ptr<IOReader> reader;
        DASHVirtualLayout::Source source;
    };

    std::pair<std::vector<uint8_t>, std::string> fetchManifest();
    Opened openRepresentation(const DASHManifest::Representation& representation);
    std::pair<std::vector<uint8_t>, int64_t> fetchRange(const DASHManifest::Representation& representation,
                                                        int64_t from, int64_t through);
    std::pair<std::vector<uint8_t>, UrlResponse> fetch(const std::string& url, int64_t from, int64_t through,
                                                       bool wholeBody);
    static std::string describe(const DASHManifest::Representation& representation);
    static void recordOpenedManifest(const std::string& manifestURL);

    const std::string _manifestURL;
    const std::map<std::string, std::string> _headers;
    const double _requestTimeout;
    const std::shared_ptr<EngineClock> _clock;
    const std::shared_ptr<UrlSession> _session;
    std::mutex _lock;
    bool _cancelled = false;
    std::vector<std::shared_ptr<IOReader>> _openedReaders;
};

} // namespace nimbra
