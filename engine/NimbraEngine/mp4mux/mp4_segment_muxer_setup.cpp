// Output streams, header and initialisation segment of the fragmented-MP4 segment muxer.
#include "mp4mux/mp4_segment_muxer.h"

#include "bitstream/init_segment_edits.h"
#include "diagnostics/engine_log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

#include <cmath>
#include <cstdio>
#include <cstring>

namespace nimbra {

namespace {

constexpr int kCodecFLAC = AV_CODEC_ID_FLAC;
constexpr uint32_t kMultilayerDisposition = 0x200000;

void logSession(const std::string& line)
{
    EngineLog::log(line, EngineLog::Category::session, EngineLog::Level::info);
}

std::string errorText(MP4SegmentMuxer::MuxerError::Kind kind, int code)
{
    using K = MP4SegmentMuxer::MuxerError::Kind;
    const std::string c = std::to_string(code);
    switch (kind) {
    case K::allocFailed: return "MP4SegmentMuxer: avformat_alloc_output_context2 failed (" + c + ")";
    case K::copyParametersFailed: return "MP4SegmentMuxer: avcodec_parameters_copy failed (" + c + ")";
    case K::writeHeaderFailed: return "MP4SegmentMuxer: avformat_write_header failed (" + c + ")";
    case K::openStagingFileFailed: return "MP4SegmentMuxer: open() staging file failed errno=" + c;
    case K::streamCreationFailed: return "MP4SegmentMuxer: avformat_new_stream failed";
    case K::avioAllocFailed: return "MP4SegmentMuxer: avio_alloc_context failed";
    }
    return "MP4SegmentMuxer";
}

// Replaces a codec parameters record's extradata with a padded copy of `bytes`.
bool replaceExtradata(AVCodecParameters* parameters, std::span<const uint8_t> bytes)
{
    auto* buffer = static_cast<uint8_t*>(av_mallocz(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!buffer)
        return false;
    if (!bytes.empty())
        std::memcpy(buffer, bytes.data(), bytes.size());
    av_freep(&parameters->extradata);
    parameters->extradata = buffer;
    parameters->extradata_size = int(bytes.size());
    return true;
}

void clearSourceContainerAudioTag(AVFormatContext* context, AVStream* stream)
{
    AVCodecParameters* par = stream->codecpar;
    const AVCodecTag* const* table = context->oformat ? context->oformat->codec_tag : nullptr;
    if (par->codec_tag == 0 || !table)
        return;
    if (av_codec_get_id(table, par->codec_tag) == par->codec_id)
        return;
    unsigned int own = 0;
    if (!av_codec_get_tag2(table, par->codec_id, &own))
        return;
    const uint32_t old = par->codec_tag;
    par->codec_tag = 0;
    const char* name = avcodec_get_name(par->codec_id);
    logSession("[MP4SegmentMuxer] audio codec_tag " + MP4SegmentMuxer::codecTagDescription(old)
               + " is a source-container tag the mp4 muxer rejects for " + (name ? name : "?")
               + "; cleared so the canonical sample entry is written (stream-copy stays available)");
}

} // namespace

MP4SegmentMuxer::MuxerError::MuxerError(Kind k, int c) : std::runtime_error(errorText(k, c)), kind(k), code(c) {}

std::string MP4SegmentMuxer::codecTagDescription(uint32_t tag)
{
    bool printable = true;
    for (int i = 0; i < 4; ++i) {
        const uint32_t byte = (tag >> (8 * i)) & 0xFF;
        printable = printable && byte >= 0x20 && byte <= 0x7E;
    }
    if (printable) {
        std::string text = "'";
        for (int i = 0; i < 4; ++i)
            text.push_back(char((tag >> (8 * i)) & 0xFF));
        return text + "'";
    }
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08x", tag);
    return buffer;
}

std::optional<uint32_t> MP4SegmentMuxer::codecTag(const std::string& text)
{
    if (text.size() != 4)
        return std::nullopt;
    uint32_t tag = 0;
    for (int i = 0; i < 4; ++i) {
        const auto c = static_cast<unsigned char>(text[size_t(i)]);
        if (c > 0x7F)
            return std::nullopt;
        tag |= uint32_t(c) << (8 * i);
    }
    return tag;
}

bool MP4SegmentMuxer::rewriteDoviConfigRecord(std::vector<uint8_t>& record, DoviConfigPolicy policy)
{
    if (record.size() < 9)
        return false;
    if (policy == DoviConfigPolicy::rewriteToProfile81) {
        record[2] = 8;
        record[7] = 1;
    } else if (policy == DoviConfigPolicy::rewriteToProfile5) {
        record[2] = 5;
        record[7] = 0;
    } else {
        return false;
    }
    record[5] = 0;
    return true;
}

std::optional<std::vector<uint8_t>> MP4SegmentMuxer::clampedFlacStreamInfo(int codecID,
                                                                           std::span<const uint8_t> extradata)
{
    if (codecID != kCodecFLAC || extradata.size() < 34)
        return std::nullopt;
    const int minBlock = (extradata[0] << 8) | extradata[1];
    const int maxBlock = (extradata[2] << 8) | extradata[3];
    if (minBlock >= 16 || maxBlock < 16)
        return std::nullopt;
    std::vector<uint8_t> copy(extradata.begin(), extradata.end());
    copy[0] = extradata[2];
    copy[1] = extradata[3];
    logSession("[MP4SegmentMuxer] FLAC STREAMINFO min_blocksize=" + std::to_string(minBlock) + " is illegal, "
               + "clamped to max_blocksize=" + std::to_string(maxBlock) + " so dfLa passes CoreMedia validation");
    return copy;
}

int64_t MP4SegmentMuxer::ticksRounded(double seconds, AVRational tb)
{
    if (tb.num <= 0 || tb.den <= 0 || seconds == 0)
        return 0;
    const double ticks = seconds * tb.den / tb.num;
    if (!std::isfinite(ticks))
        return 0;
    return int64_t(ticks >= 0 ? ticks + 0.49999999999999994 : ticks - 0.49999999999999994);
}

int64_t MP4SegmentMuxer::ticksTruncated(double seconds, AVRational tb)
{
    if (tb.num <= 0 || tb.den <= 0 || !(seconds > 0))
        return 0;
    const double ticks = seconds * tb.den / tb.num;
    if (!std::isfinite(ticks) || ticks >= 9.2e18)
        return 0;
    return int64_t(ticks);
}

MP4SegmentMuxer::HeaderSetup MP4SegmentMuxer::addStreamsAndWriteHeader(AVFormatContext* context,
                                                                       const VideoConfig& video,
                                                                       const std::optional<AudioConfig>& audio)
{
    HeaderSetup setup;
    context->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    AVStream* vs = avformat_new_stream(context, nullptr);
    if (!vs)
        throw MuxerError(MuxerError::Kind::streamCreationFailed);
    if (!video.codecpar)
        throw MuxerError(MuxerError::Kind::copyParametersFailed, AVERROR(EINVAL));
    if (int rc = avcodec_parameters_copy(vs->codecpar, video.codecpar); rc < 0)
        throw MuxerError(MuxerError::Kind::copyParametersFailed, rc);
    vs->time_base = video.timeBase;
    if (video.codecTagOverride) {
        std::string tag = *video.codecTagOverride;
        // This mp4 muxer refuses the Dolby Vision sample-entry codes: it writes the plain HEVC
        // entry and the initialisation segment is renamed afterwards.
        if (tag == "dvh1" || tag == "dvhe") {
            setup.sampleEntryRename = tag;
            tag = tag == "dvh1" ? "hvc1" : "hev1";
        }
        if (auto code = codecTag(tag))
            vs->codecpar->codec_tag = *code;
    }
    bool doviRewritten = false;
    for (const CodedSideData& entry : video.codedSideData) {
        std::vector<uint8_t> data = entry.data;
        if (entry.type == kSideDataDoviConf) {
            if (video.doviConfig == DoviConfigPolicy::strip)
                continue;
            if (video.doviConfig != DoviConfigPolicy::keep && !doviRewritten) {
                rewriteDoviConfigRecord(data, video.doviConfig);
                doviRewritten = true;
            }
        }
        if (entry.type == kSideDataStereo3D && !(video.stereo && video.stereo->kind == StereoVideoSignal::Kind::multiview))
            continue;
        uint8_t* target = av_stream_new_side_data(vs, AVPacketSideDataType(entry.type), data.size());
        if (target && !data.empty())
            std::memcpy(target, data.data(), data.size());
    }
    if (video.colorOverride) {
        vs->codecpar->color_primaries = AVColorPrimaries(video.colorOverride->primaries);
        vs->codecpar->color_trc = AVColorTransferCharacteristic(video.colorOverride->trc);
        vs->codecpar->color_space = AVColorSpace(video.colorOverride->space);
        vs->codecpar->color_range = AVColorRange(video.colorOverride->range);
    }
    if (video.extradataOverride && !replaceExtradata(vs->codecpar, *video.extradataOverride))
        throw MuxerError(MuxerError::Kind::copyParametersFailed, AVERROR(ENOMEM));
    if (video.stereo && video.stereo->kind == StereoVideoSignal::Kind::multiview)
        vs->disposition |= int(kMultilayerDisposition);

    if (audio) {
        AVStream* as = avformat_new_stream(context, nullptr);
        if (!as)
            throw MuxerError(MuxerError::Kind::streamCreationFailed);
        if (!audio->codecpar)
            throw MuxerError(MuxerError::Kind::copyParametersFailed, AVERROR(EINVAL));
        if (int rc = avcodec_parameters_copy(as->codecpar, audio->codecpar); rc < 0)
            throw MuxerError(MuxerError::Kind::copyParametersFailed, rc);
        as->time_base = audio->timeBase;
        if (audio->language)
            av_dict_set(&as->metadata, "language", audio->language->c_str(), 0);
        clearSourceContainerAudioTag(context, as);
        std::span<const uint8_t> extradata;
        if (as->codecpar->extradata && as->codecpar->extradata_size > 0)
            extradata = {as->codecpar->extradata, size_t(as->codecpar->extradata_size)};
        if (auto clamped = clampedFlacStreamInfo(as->codecpar->codec_id, extradata))
            if (!replaceExtradata(as->codecpar, *clamped))
                throw MuxerError(MuxerError::Kind::copyParametersFailed, AVERROR(ENOMEM));
    }

    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "+empty_moov+default_base_moof+frag_custom+delay_moov+frag_discont", 0);
    av_dict_set(&options, "use_editlist", "0", 0);
    av_dict_set(&options, "avoid_negative_ts", "disabled", 0);
    const int rc = avformat_write_header(context, &options);
    av_dict_free(&options);
    if (rc < 0)
        throw MuxerError(MuxerError::Kind::writeHeaderFailed, rc);
    return setup;
}

std::vector<uint8_t> MP4SegmentMuxer::finishInitSegment(std::vector<uint8_t> header,
                                                        const std::optional<std::vector<uint8_t>>& soundSampleEntry,
                                                        const std::optional<StereoVideoSignal>& stereo,
                                                        const std::optional<std::string>& sampleEntryRename)
{
    if (soundSampleEntry) {
        if (auto replaced = initSegmentWithSoundSampleEntry(header, *soundSampleEntry))
            header = std::move(*replaced);
        else
            logSession("[MP4SegmentMuxer] ERROR: audio sample entry override could not be installed (no sound track "
                       "in the " + std::to_string(header.size()) + " B init); AVPlayer will read the stand-in");
    }
    if (stereo && stereo->kind == StereoVideoSignal::Kind::framePacked) {
        if (auto packed = initSegmentWithFramePacking(header, stereo->packing))
            header = std::move(*packed);
        else
            logSession("[MP4SegmentMuxer] ERROR: no video sample entry in the " + std::to_string(header.size())
                       + " B init to carry the frame packing; the film plays 2D");
    }
    if (auto trimmed = initSegmentRemovingEmptyVideoSdtp(header))
        header = std::move(*trimmed);
    if (sampleEntryRename && sampleEntryRename->size() == 4) {
        char fourcc[5] = {};
        std::memcpy(fourcc, sampleEntryRename->data(), 4);
        if (auto renamed = initSegmentWithVideoSampleEntryType(header, fourcc))
            header = std::move(*renamed);
    }
    return header;
}

int MP4SegmentMuxer::probeHeader(const VideoConfig& video, const std::optional<AudioConfig>& audio)
{
    AVFormatContext* context = nullptr;
    int rc = avformat_alloc_output_context2(&context, nullptr, "mp4", "probe.m4s");
    if (rc < 0 || !context)
        return rc < 0 ? rc : -1;
    rc = avio_open_dyn_buf(&context->pb);
    if (rc < 0) {
        avformat_free_context(context);
        return rc;
    }
    int result = 0;
    try {
        addStreamsAndWriteHeader(context, video, audio);
    } catch (const MuxerError& error) {
        result = (error.kind == MuxerError::Kind::copyParametersFailed
                  || error.kind == MuxerError::Kind::writeHeaderFailed)
                     ? error.code
                     : -1;
    }
    uint8_t* bytes = nullptr;
    avio_close_dyn_buf(context->pb, &bytes);
    context->pb = nullptr;
    av_free(bytes);
    avformat_free_context(context);
    return result;
}

} // namespace nimbra
