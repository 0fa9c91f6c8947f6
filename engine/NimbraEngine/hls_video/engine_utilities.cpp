#include "hls_video/engine_utilities.h"

#include "types/track_info.h"
#include "types/uuid.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <iterator>

namespace nimbra::HLSVideoEngineUtilities {

CacheBudget sessionCacheBudget(int64_t available, bool availabilityUnknown, bool uncapped, bool isLive,
                               std::optional<int64_t> requested)
{
    const int64_t quarter = availabilityUnknown ? budgetCapBytes : std::max<int64_t>(0, available / 4);
    if (isLive)
        requested.reset();
    CacheBudget budget;
    budget.volumeSafetyLimitBytes = quarter;
    if (!requested) {
        budget.baseEffectiveBudgetBytes = uncapped ? quarter : std::min(quarter, budgetCapBytes);
        budget.grantedBytes = budget.baseEffectiveBudgetBytes;
        return budget;
    }
    const int64_t asked = std::max<int64_t>(0, *requested);
    budget.requestedBudgetBytes = asked;
    budget.baseEffectiveBudgetBytes = std::min(quarter, asked);
    budget.grantedBytes = budget.baseEffectiveBudgetBytes < 2 ? 1 : budget.baseEffectiveBudgetBytes;
    return budget;
}

std::string fixed(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string mebibytes(int64_t bytes) { return std::to_string(bytes / 1048576) + " MiB"; }

int64_t videoFrameTicks(AVRational rate, AVRational timeBase)
{
    if (timeBase.num <= 0 || timeBase.den <= 0 || rate.num <= 0 || rate.den <= 0)
        return 40;
    return std::max<int64_t>(1, int64_t(timeBase.den) * rate.den / (int64_t(timeBase.num) * rate.num));
}

int audioFrameSamples(const AVCodecParameters& audio)
{
    if (audio.frame_size > 0)
        return audio.frame_size;
    if (audio.codec_id == AV_CODEC_ID_FLAC && audio.extradata && audio.extradata_size >= 34)
        if (const auto sizes = streamInfoBlockSizes(audio.extradata, size_t(audio.extradata_size));
            sizes && sizes->first == sizes->second && sizes->first >= 16)
            return sizes->first;
    switch (audio.codec_id) {
    case AV_CODEC_ID_MP3:
        return 1152;
    case AV_CODEC_ID_AC3:
    case AV_CODEC_ID_EAC3:
        return 1536;
    case AV_CODEC_ID_FLAC:
    case AV_CODEC_ID_ALAC:
        return 4096;
    default:
        return 1024;
    }
}

int64_t audioFrameTicks(int sampleRate, AVRational timeBase, int frameSize)
{
    if (sampleRate < 1 || timeBase.num < 1 || timeBase.den < 1)
        return 1;
    return std::max<int64_t>(1, int64_t(frameSize) * timeBase.den / (int64_t(sampleRate) * timeBase.num));
}

std::optional<std::pair<uint16_t, uint16_t>> streamInfoBlockSizes(const uint8_t* bytes, std::size_t length)
{
    if (!bytes || length < 4)
        return std::nullopt;
    return std::pair<uint16_t, uint16_t>(uint16_t(bytes[0] << 8 | bytes[1]), uint16_t(bytes[2] << 8 | bytes[3]));
}

bool synthesizeAACAudioSpecificConfig(AVCodecParameters& p)
{
    static constexpr int rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
    if (p.codec_id != AV_CODEC_ID_AAC || (p.extradata && p.extradata_size > 0))
        return false;
    const auto rate = std::find(std::begin(rates), std::end(rates), p.sample_rate);
    if (rate == std::end(rates))
        return false;
    const int frequency = int(rate - std::begin(rates));
    const int channels = p.ch_layout.nb_channels;
    int configuration = channels <= 0 ? 1 : channels;
    if (channels == 8)
        configuration = 7;
    else if (channels == 7 || channels > 8)
        return false;
    const int objectType = p.profile >= 0 && p.profile <= 3 ? p.profile + 1 : 2;
    av_freep(&p.extradata);
    p.extradata_size = 0;
    auto* buffer = static_cast<uint8_t*>(av_mallocz(2 + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!buffer)
        return false;
    buffer[0] = uint8_t(objectType << 3 | frequency >> 1);
    buffer[1] = uint8_t((frequency & 1) << 7 | configuration << 3);
    p.extradata = buffer;
    p.extradata_size = 2;
    p.codec_tag = 0;
    return true;
}

std::vector<TrackInfo> textSubtitleTracks(const std::vector<TrackInfo>& tracks)
{
    static constexpr std::array bitmap{"pgs", "hdmv", "dvb_sub", "dvbsub", "dvd_sub", "dvdsub", "vobsub", "xsub"};
    std::vector<TrackInfo> kept;
    for (const auto& track : tracks) {
        std::string codec = track.codec;
        std::transform(codec.begin(), codec.end(), codec.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (std::none_of(bitmap.begin(), bitmap.end(), [&](const char* name) { return codec.find(name) != std::string::npos; }))
            kept.push_back(track);
    }
    return kept;
}

std::string makeSessionName()
{
    std::string text = Uuid::random().toString();
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

} // namespace nimbra::HLSVideoEngineUtilities
