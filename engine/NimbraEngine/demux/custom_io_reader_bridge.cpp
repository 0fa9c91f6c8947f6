#include "demux/custom_io_reader_bridge.h"

#include "diagnostics/engine_log.h"
#include "source/avio_reader_error.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace nimbra {

CustomIOReaderBridge::CustomIOReaderBridge(std::shared_ptr<IOReader> reader, bool preservesSourcePosition,
                                           std::shared_ptr<EngineClock> clock)
    : _reader(std::move(reader)), _preservesSourcePosition(preservesSourcePosition), _limits(std::move(clock))
{
}

CustomIOReaderBridge::~CustomIOReaderBridge()
{
    // The context is the demuxer's to free through closeFully(); a bridge dropped without it
    // must not leak the context either.
    closeFully();
}

int64_t CustomIOReaderBridge::cumulativeBytesFetched() const
{
    if (auto counting = dynamic_cast<const SourceTransferCounting*>(_reader.get()))
        return counting->bytesTransferred();
    return 0;
}

void CustomIOReaderBridge::open()
{
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
    if (!buffer)
        throw AVIOReaderError::allocationFailed();
    AVIOContext* context = avio_alloc_context(buffer, kBufferSize, 0, this, &CustomIOReaderBridge::readCallback, nullptr,
                                              &CustomIOReaderBridge::seekCallback);
    if (!context) {
        av_free(buffer);
        throw AVIOReaderError::allocationFailed();
    }
    _buffer = buffer;
    _context = context;
    if (dynamic_cast<TimeSeekableIOReader*>(_reader.get())) {
        _isSeekable = true;
        return;
    }
    int64_t reported = -1;
    if (_preservesSourcePosition)
        reported = _reader->seek(0, IOReader::seekCurrent);
    const int64_t answer = _reader->seek(reported >= 1 ? reported : 0, IOReader::seekSet);
    _isSeekable = answer >= 0;
    if (answer >= 0 && answer != reported && _preservesSourcePosition && reported >= 1) {
        EngineLog::log("[Demuxer] custom source: the reader reported byte " + std::to_string(reported)
                           + " and answered a seek back to it with " + std::to_string(answer)
                           + ", so its position report and its SEEK_SET argument are not on the same axis; the source "
                             "has been repositioned by the seekability probe",
                       EngineLog::Category::demux);
    }
}

void CustomIOReaderBridge::close()
{
    if (_isClosed.exchange(true))
        return;
    _reader->cancelTransfers();
}

std::optional<int64_t> CustomIOReaderBridge::fileSize()
{
    const int64_t size = _reader->seek(0, IOReader::seekSize);
    if (size >= 1)
        return size;
    return std::nullopt;
}

std::optional<int64_t> CustomIOReaderBridge::sourcePosition()
{
    const int64_t position = _reader->seek(0, IOReader::seekCurrent);
    if (position >= 0)
        return position;
    return std::nullopt;
}

void CustomIOReaderBridge::closeFully()
{
    if (_isFullyClosed)
        return;
    _isClosed = true;
    _isFullyClosed = true;
    if (_context) {
        av_freep(&_context->buffer); // FFmpeg may have replaced the buffer the bridge allocated
        avio_context_free(&_context);
    }
    _buffer = nullptr;
    _context = nullptr;
}

int CustomIOReaderBridge::read(uint8_t* destination, int size)
{
    if (_isClosed)
        return -1;
    const int32_t count = _limits.admit(size);
    if (count < 0)
        return -1;
    const int32_t result = _reader->read(destination, count);
    if (result == 0)
        return AVERROR_EOF;
    if (result > 0)
        _limits.consumed(result);
    return result;
}

int64_t CustomIOReaderBridge::seek(int64_t offset, int whence)
{
    if (_isClosed)
        return -1;
    return _reader->seek(offset, whence);
}

int CustomIOReaderBridge::readCallback(void* opaque, uint8_t* destination, int size)
{
    if (!opaque || !destination)
        return AVERROR(EINVAL);
    auto* bridge = static_cast<CustomIOReaderBridge*>(opaque);
    return ffmpegReadAnswer(bridge->read(destination, size), bridge->_isClosed);
}

int64_t CustomIOReaderBridge::seekCallback(void* opaque, int64_t offset, int whence)
{
    if (!opaque)
        return -1;
    return static_cast<CustomIOReaderBridge*>(opaque)->seek(offset, whence);
}

} // namespace nimbra
