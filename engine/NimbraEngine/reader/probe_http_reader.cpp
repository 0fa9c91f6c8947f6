#include "reader/probe_http_reader.h"

#include "platform/url_types.h"
#include "reader/avio_reader.h"
#include "source/range_requests.h"

extern "C" {
#include <libavutil/error.h>
}

namespace nimbra {

namespace {
AVIOReader::Settings probeSettings(std::shared_ptr<ProbeControl> control, std::optional<int64_t> bound)
{
    AVIOReader::Settings settings = AVIOReader::Settings::probeReader(bound);
    settings.probeControl = std::move(control);
    return settings;
}
} // namespace

ProbeHTTPReader::ProbeHTTPReader(const std::string& url, std::map<std::string, std::string> headers,
                                 std::shared_ptr<ProbeControl> control, std::optional<int64_t> boundedInitialFetch)
    : reader(AVIOReader::create(url, std::move(headers), probeSettings(std::move(control), boundedInitialFetch)))
    , isDiscImageURL(isDiscImageAddress(url))
{
}

bool ProbeHTTPReader::isDiscImageAddress(const std::string& url)
{
    const auto parts = UrlParts::parse(url);
    std::string path = parts ? parts->pathAndQuery : url;
    path = path.substr(0, path.find_first_of("?#"));
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return false;
    const std::string extension = toLower(name.substr(dot + 1));
    return extension == "iso" || extension == "img" || extension == "udf";
}

int32_t ProbeHTTPReader::read(uint8_t* buffer, int32_t size)
{
    if (!buffer)
        return -1;
    const int32_t result = reader->read(buffer, size);
    return result == AVERROR_EOF ? 0 : result;
}

int64_t ProbeHTTPReader::seek(int64_t offset, int32_t whence) { return reader->seek(offset, whence); }

void ProbeHTTPReader::close()
{
    reader->close();
    reader->closeFully();
}

void ProbeHTTPReader::cancelTransfers() { reader->close(); }

bool ProbeHTTPReader::isDiscImageCandidate() const
{
    return isDiscImageURL || RangeRequests::isDiscImageContentType(reader->openContentType());
}

} // namespace nimbra
