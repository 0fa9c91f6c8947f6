#include "demux/demuxer_error.h"

extern "C" {
#include <libavutil/error.h>
}

namespace nimbra {

std::string ffmpegErrorDescription(int32_t code)
{
    char text[128] = {};
    if (av_strerror(code, text, sizeof text) == 0 && text[0] != '\0')
        return std::string(text) + " (" + std::to_string(code) + ")";
    return std::to_string(code);
}

namespace {
std::string describe(DemuxerError::Case errorCase, int32_t code, const std::optional<AVIOReaderError>& cause)
{
    const char* prefix = errorCase == DemuxerError::Case::openFailed         ? "Demuxer: open failed ("
                         : errorCase == DemuxerError::Case::streamInfoFailed ? "Demuxer: stream info failed ("
                                                                             : "Demuxer: read failed (";
    return prefix + (cause ? std::string(cause->what()) : ffmpegErrorDescription(code)) + ")";
}
} // namespace

DemuxerError::DemuxerError(Case errorCase, int32_t code, std::optional<AVIOReaderError> cause)
    : std::runtime_error(describe(errorCase, code, cause)), _case(errorCase), _code(code), _cause(std::move(cause))
{
}

std::optional<int32_t> DemuxerError::ffmpegCode(std::exception_ptr error)
{
    for (int depth = 0; depth < 6 && error; ++depth) {
        try {
            std::rethrow_exception(error);
        } catch (const DemuxerError& demuxerError) {
            if (demuxerError.code() <= -1)
                return demuxerError.code();
            return std::nullopt;
        } catch (const std::nested_exception& nested) {
            error = nested.nested_ptr();
        } catch (...) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace nimbra
