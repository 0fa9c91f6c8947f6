#include "demux/demuxer.h"

#include "demux/container_family.h"
#include "demux/custom_io_reader_bridge.h"
#include "demux/network_source_provider.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cmath>

namespace nimbra {

namespace {

std::string trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n\v\f";
    const auto begin = text.find_first_not_of(blanks);
    if (begin == std::string::npos)
        return std::string();
    const auto end = text.find_last_not_of(blanks);
    return text.substr(begin, end - begin + 1);
}

std::string lowercased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::optional<std::string> tag(const AVDictionary* dictionary, const char* key)
{
    const AVDictionaryEntry* entry = av_dict_get(dictionary, key, nullptr, AV_DICT_MATCH_CASE);
    if (!entry || !entry->value)
        return std::nullopt;
    return std::string(entry->value);
}

bool validUtf8(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > text.size())
            return false;
        for (std::size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += n;
    }
    return true;
}

} // namespace

template <typename T, typename F>
T Demuxer::snapshotAnswer(F compute, T TrackSnapshot::*field)
{
    std::unique_lock access(_accessLock, std::try_to_lock);
    if (access.owns_lock()) {
        T value = compute();
        std::lock_guard lock(_streamTableLock);
        _trackSnapshot.*field = value;
        return value;
    }
    std::lock_guard lock(_streamTableLock);
    return _trackSnapshot.*field;
}

int32_t Demuxer::videoStreamIndex()
{
    return snapshotAnswer<int32_t>([&] {
        if (!_formatContext)
            return -1;
        const int index = av_find_best_stream(_formatContext, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        return index < 0 ? -1 : index;
    }, &TrackSnapshot::videoStreamIndex);
}

int32_t Demuxer::audioStreamIndex()
{
    return snapshotAnswer<int32_t>([&] {
        if (!_formatContext)
            return -1;
        const int index = av_find_best_stream(_formatContext, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        return index < 0 ? -1 : index;
    }, &TrackSnapshot::audioStreamIndex);
}

int32_t Demuxer::firstAudioStreamIndex()
{
    return snapshotAnswer<int32_t>([&] {
        if (!_formatContext)
            return -1;
        for (unsigned i = 0; i < _formatContext->nb_streams; ++i) {
            if (_formatContext->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
                return static_cast<int32_t>(i);
        }
        return -1;
    }, &TrackSnapshot::firstAudioStreamIndexByType);
}

std::vector<TrackInfo> Demuxer::audioTracks()
{
    return snapshotAnswer<std::vector<TrackInfo>>(
        [&] { return _formatContext ? trackList(_formatContext, AVMEDIA_TYPE_AUDIO, this) : std::vector<TrackInfo>{}; },
        &TrackSnapshot::audioTracks);
}

std::vector<TrackInfo> Demuxer::subtitleTracks()
{
    return snapshotAnswer<std::vector<TrackInfo>>(
        [&] { return _formatContext ? trackList(_formatContext, AVMEDIA_TYPE_SUBTITLE, this) : std::vector<TrackInfo>{}; },
        &TrackSnapshot::subtitleTracks);
}

std::set<int32_t> Demuxer::subtitleStreamIndices()
{
    return snapshotAnswer<std::set<int32_t>>([&] {
        std::set<int32_t> indices;
        for (unsigned i = 0; _formatContext && i < _formatContext->nb_streams; ++i) {
            if (_formatContext->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE)
                indices.insert(static_cast<int32_t>(i));
        }
        return indices;
    }, &TrackSnapshot::subtitleStreamIndices);
}

namespace {

// A transport stream: "mpegts" is one of the names in the format's comma-separated list.
bool isTransportStream(const AVFormatContext* context)
{
    return context && context->iformat && context->iformat->name
        && formatNameListContains(context->iformat->name, "mpegts");
}

// The PGS subtitle streams of a transport stream, whose display sets arrive split.
std::set<int32_t> splitDisplaySetStreams(const AVFormatContext* context)
{
    std::set<int32_t> indices;
    if (!isTransportStream(context))
        return indices;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVCodecParameters* codec = context->streams[i]->codecpar;
        if (codec->codec_type == AVMEDIA_TYPE_SUBTITLE && codec->codec_id == AV_CODEC_ID_HDMV_PGS_SUBTITLE)
            indices.insert(static_cast<int32_t>(i));
    }
    return indices;
}

} // namespace

std::set<int32_t> Demuxer::transportStreamPGSStreamIndices()
{
    return snapshotAnswer<std::set<int32_t>>([&] { return splitDisplaySetStreams(_formatContext); },
                                             &TrackSnapshot::splitDisplaySetSubtitleStreamIndices);
}

Demuxer::TrackSnapshot Demuxer::computeSnapshot()
{
    TrackSnapshot snapshot;
    if (!_formatContext)
        return snapshot;
    auto best = [&](AVMediaType type) {
        const int index = av_find_best_stream(_formatContext, type, -1, -1, nullptr, 0);
        return index < 0 ? -1 : index;
    };
    snapshot.videoStreamIndex = best(AVMEDIA_TYPE_VIDEO);
    snapshot.audioStreamIndex = best(AVMEDIA_TYPE_AUDIO);
    for (unsigned i = 0; i < _formatContext->nb_streams; ++i) {
        const AVCodecParameters* codec = _formatContext->streams[i]->codecpar;
        if (codec->codec_type == AVMEDIA_TYPE_AUDIO && snapshot.firstAudioStreamIndexByType < 0)
            snapshot.firstAudioStreamIndexByType = static_cast<int32_t>(i);
        if (codec->codec_type == AVMEDIA_TYPE_SUBTITLE)
            snapshot.subtitleStreamIndices.insert(static_cast<int32_t>(i));
    }
    snapshot.audioTracks = trackList(_formatContext, AVMEDIA_TYPE_AUDIO, this);
    snapshot.subtitleTracks = trackList(_formatContext, AVMEDIA_TYPE_SUBTITLE, this);
    snapshot.splitDisplaySetSubtitleStreamIndices = splitDisplaySetStreams(_formatContext);
    return snapshot;
}

AVStream* Demuxer::stream(int32_t index)
{
    if (index < 0)
        return nullptr;
    {
        std::unique_lock access(_accessLock, std::try_to_lock);
        if (access.owns_lock())
            refreshStreamTable();
    }
    std::lock_guard lock(_streamTableLock);
    return index < static_cast<int32_t>(_streamTable.size()) ? _streamTable[static_cast<std::size_t>(index)] : nullptr;
}

int32_t Demuxer::primaryStreamIndex()
{
    std::lock_guard access(_accessLock);
    if (!_formatContext)
        return -1;
    for (AVMediaType type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}) {
        for (unsigned i = 0; i < _formatContext->nb_streams; ++i) {
            const AVStream* stream = _formatContext->streams[i];
            if (stream->codecpar->codec_type == type && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
                return static_cast<int32_t>(i);
        }
    }
    return -1;
}

bool Demuxer::isVideoStream(int32_t index)
{
    std::lock_guard access(_accessLock);
    return _formatContext && index >= 0 && index < static_cast<int32_t>(_formatContext->nb_streams)
           && _formatContext->streams[index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
}

void Demuxer::keepOnlyStreams(const std::set<int32_t>& indices, int32_t keyframesOnlyIndex)
{
    std::lock_guard access(_accessLock);
    if (!_formatContext)
        return;
    for (unsigned i = 0; i < _formatContext->nb_streams; ++i) {
        AVStream* stream = _formatContext->streams[i];
        if (indices.count(static_cast<int32_t>(i)))
            stream->discard = AVDISCARD_DEFAULT;
        else if (static_cast<int32_t>(i) == keyframesOnlyIndex)
            stream->discard = AVDISCARD_NONKEY;
        else
            stream->discard = AVDISCARD_ALL;
    }
}

std::vector<TrackInfo> Demuxer::trackList(AVFormatContext* context, int mediaType, Demuxer*)
{
    std::vector<TrackInfo> tracks;
    if (!context)
        return tracks;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        const AVCodecParameters* codec = stream->codecpar;
        if (codec->codec_type != mediaType)
            continue;
        TrackInfo track;
        track.id = static_cast<int64_t>(i);
        const AVCodec* decoder = avcodec_find_decoder(codec->codec_id);
        const char* codecName = avcodec_get_name(codec->codec_id);
        track.codec = decoder && decoder->name ? decoder->name : (codecName ? codecName : "unknown");
        // The disc layer supplies languages for streams without one; no disc here.
        track.language = tag(stream->metadata, "language");
        const auto title = tag(stream->metadata, "title");
        if (title && !title->empty()) {
            track.name = *title;
        } else {
            std::string base;
            if (track.language) {
                base = *track.language;
                std::transform(base.begin(), base.end(), base.begin(), [](unsigned char c) { return std::toupper(c); });
            } else {
                base = "Track " + std::to_string(i);
            }
            track.name = base + " (" + track.codec + ")";
        }
        track.channels = mediaType == AVMEDIA_TYPE_AUDIO ? codec->ch_layout.nb_channels : 0;
        track.bitrate = streamBitRate(stream);
        const int disposition = stream->disposition & 0xFF;
        track.isDefault = disposition & AV_DISPOSITION_DEFAULT;
        track.isCommentary = disposition & AV_DISPOSITION_COMMENT;
        track.isForced = disposition & AV_DISPOSITION_FORCED;
        track.isHearingImpaired = disposition & AV_DISPOSITION_HEARING_IMPAIRED;
        track.isAtmos = codec->codec_id == AV_CODEC_ID_EAC3 && codec->profile == 30;
        const std::string lowerName = lowercased(codecName ? codecName : "");
        const char* profileName = codec->profile != FF_PROFILE_UNKNOWN ? avcodec_profile_name(codec->codec_id, codec->profile)
                                                                       : nullptr;
        track.isDTSX = (lowerName == "dca" || lowerName == "dts") && profileName
                       && std::string(profileName).find("DTS:X") != std::string::npos;
        if ((codec->codec_id == AV_CODEC_ID_ASS || codec->codec_id == AV_CODEC_ID_SSA) && codec->extradata
            && codec->extradata_size >= 1) {
            std::string header(reinterpret_cast<const char*>(codec->extradata), static_cast<std::size_t>(codec->extradata_size));
            if (validUtf8(header)) {
                header.erase(std::remove(header.begin(), header.end(), '\0'), header.end());
                track.assHeader = header;
            }
        }
        if (mediaType == AVMEDIA_TYPE_AUDIO) {
            track.sampleRate = codec->sample_rate;
            track.bitsPerSample = codec->bits_per_raw_sample >= 1 ? codec->bits_per_raw_sample : 0;
            if (codec->format >= 0) {
                if (const char* name = av_get_sample_fmt_name(static_cast<AVSampleFormat>(codec->format)))
                    track.sampleFormat = name;
            }
            if (codec->ch_layout.nb_channels >= 1) {
                char description[64] = {};
                if (av_channel_layout_describe(&codec->ch_layout, description, sizeof description) >= 0)
                    track.channelLayout = std::string(description);
            }
        }
        if (profileName)
            track.profile = std::string(profileName);
        tracks.push_back(std::move(track));
    }
    return tracks;
}

int64_t Demuxer::streamBitRate(const AVStream* stream)
{
    if (stream->codecpar->bit_rate > 0)
        return stream->codecpar->bit_rate;
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = av_dict_get(stream->metadata, "", entry, AV_DICT_IGNORE_SUFFIX))) {
        if (std::string(entry->key).rfind("BPS", 0) != 0)
            continue;
        const std::string value = trimmed(entry->value ? entry->value : "");
        char* end = nullptr;
        errno = 0;
        const long long parsed = std::strtoll(value.c_str(), &end, 10);
        if (!value.empty() && end && *end == '\0' && errno == 0 && parsed > 0)
            return parsed;
        return 0;
    }
    return 0;
}

std::optional<std::string> Demuxer::formatName() const
{
    if (!_formatContext || !_formatContext->iformat || !_formatContext->iformat->name)
        return std::nullopt;
    return std::string(_formatContext->iformat->name);
}

std::optional<std::vector<uint8_t>> Demuxer::attachedPictureData()
{
    if (!_formatContext)
        return std::nullopt;
    for (unsigned i = 0; i < _formatContext->nb_streams; ++i) {
        const AVStream* stream = _formatContext->streams[i];
        if (!(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        if (stream->attached_pic.data && stream->attached_pic.size > 0)
            return std::vector<uint8_t>(stream->attached_pic.data, stream->attached_pic.data + stream->attached_pic.size);
        return std::nullopt;
    }
    return std::nullopt;
}

MediaMetadata Demuxer::mediaMetadata()
{
    std::lock_guard access(_accessLock);
    MediaMetadata metadata;
    if (!_formatContext)
        return metadata;
    if (const AVDictionary* tags = _formatContext->metadata) {
        auto clean = [&](const char* key) -> std::optional<std::string> {
            auto value = tag(tags, key);
            if (!value)
                return std::nullopt;
            std::string text = trimmed(*value);
            if (text.empty())
                return std::nullopt;
            return text;
        };
        metadata.title = clean("title");
        metadata.artist = clean("artist");
        if (!metadata.artist)
            metadata.artist = clean("album_artist");
        metadata.album = clean("album");
    }
    metadata.artworkData = attachedPictureData();
    return metadata;
}

std::vector<FontAttachment> Demuxer::fontAttachments()
{
    std::lock_guard access(_accessLock);
    std::vector<FontAttachment> fonts;
    if (!_formatContext)
        return fonts;
    static const std::set<std::string> fontTypes{"font/ttf", "font/otf", "font/sfnt", "font/collection",
                                                 "application/x-truetype-font", "application/vnd.ms-opentype",
                                                 "application/font-sfnt", "application/x-font-ttf",
                                                 "application/x-font-otf"};
    for (unsigned i = 0; i < _formatContext->nb_streams; ++i) {
        const AVStream* stream = _formatContext->streams[i];
        const AVCodecParameters* codec = stream->codecpar;
        if (codec->codec_type != AVMEDIA_TYPE_ATTACHMENT || !codec->extradata || codec->extradata_size <= 0 || !stream->metadata)
            continue;
        std::optional<std::string> filename = tag(stream->metadata, "filename");
        const std::optional<std::string> mime = tag(stream->metadata, "mimetype");
        const std::string lowerMime = lowercased(mime.value_or(""));
        bool isFont = fontTypes.count(lowerMime) > 0;
        if (!isFont && filename) {
            const auto dot = filename->rfind('.');
            const std::string extension = dot == std::string::npos ? "" : lowercased(filename->substr(dot + 1));
            isFont = (extension == "ttf" || extension == "otf" || extension == "ttc")
                     && (!mime || mime->empty() || lowerMime == "application/octet-stream");
        }
        if (!isFont)
            continue;
        if (!filename) {
            const std::string extension = (lowerMime == "font/otf" || lowerMime == "application/vnd.ms-opentype"
                                           || lowerMime == "application/x-font-otf")
                                              ? "otf"
                                              : lowerMime == "font/collection" ? "ttc" : "ttf";
            filename = "font-" + std::to_string(i) + "." + extension;
        }
        fonts.push_back(FontAttachment{*filename, mime.value_or(""),
                                       std::vector<uint8_t>(codec->extradata, codec->extradata + codec->extradata_size)});
    }
    return fonts;
}

std::optional<Demuxer::ContainerChapterSource> Demuxer::containerChapterSource()
{
    std::lock_guard access(_accessLock);
    if (!_formatContext || _formatContext->nb_chapters == 0)
        return std::nullopt;
    ContainerChapterSource source;
    for (unsigned i = 0; i < _formatContext->nb_chapters; ++i) {
        const AVChapter* chapter = _formatContext->chapters[i];
        if (chapter->start == AV_NOPTS_VALUE || chapter->time_base.num <= 0 || chapter->time_base.den <= 0)
            continue;
        const double scale = static_cast<double>(chapter->time_base.num) / chapter->time_base.den;
        RawContainerChapter raw;
        raw.start = std::max(0.0, static_cast<double>(chapter->start) * scale);
        raw.end = chapter->end != AV_NOPTS_VALUE ? static_cast<double>(chapter->end) * scale : raw.start;
        raw.title = tag(chapter->metadata, "title");
        source.chapters.push_back(std::move(raw));
    }
    if (source.chapters.empty())
        return std::nullopt;
    if (_formatContext->duration > 0)
        source.containerDuration = static_cast<double>(_formatContext->duration) / 1000000.0;
    source.formatStartSeconds = _formatContext->start_time != AV_NOPTS_VALUE && _formatContext->start_time >= 1
                                    ? static_cast<double>(_formatContext->start_time) / 1000000.0
                                    : 0;
    source.sourceStartOrigin = sourceOriginLocked();
    return source;
}

std::vector<ChapterInfo> Demuxer::chapters()
{
    auto source = containerChapterSource();
    if (!source)
        return {};
    return chapterInfos(source->chapters, source->containerDuration);
}

std::vector<ChapterInfo> Demuxer::chapterInfos(std::vector<RawContainerChapter> chapters, std::optional<double> containerDuration)
{
    std::stable_sort(chapters.begin(), chapters.end(),
                     [](const RawContainerChapter& a, const RawContainerChapter& b) { return a.start < b.start; });
    std::vector<ChapterInfo> infos;
    for (std::size_t k = 0; k < chapters.size(); ++k) {
        const RawContainerChapter& chapter = chapters[k];
        ChapterInfo info;
        info.id = static_cast<int>(k);
        const std::string title = trimmed(chapter.title.value_or(""));
        info.name = title.empty() ? "Chapter " + std::to_string(k + 1) : title;
        info.startSeconds = chapter.start;
        double end = 0;
        if (k + 1 < chapters.size())
            end = chapters[k + 1].start;
        else if (chapter.end > chapter.start || !containerDuration)
            end = std::max(chapter.start, chapter.end);
        else
            end = std::max(chapter.start, *containerDuration);
        info.durationSeconds = std::max(0.0, end - chapter.start);
        infos.push_back(std::move(info));
    }
    return infos;
}

std::vector<ChapterInfo> Demuxer::chapterInfos(std::vector<RawContainerChapter> chapters,
                                               std::optional<double> containerDuration, double origin)
{
    std::stable_sort(chapters.begin(), chapters.end(),
                     [](const RawContainerChapter& a, const RawContainerChapter& b) { return a.start < b.start; });
    if (origin > 0) {
        std::optional<double> shiftedDuration;
        if (containerDuration)
            shiftedDuration = origin + *containerDuration;
        std::vector<RawContainerChapter> kept;
        for (std::size_t k = 0; k < chapters.size(); ++k) {
            double end = 0;
            if (k + 1 < chapters.size())
                end = chapters[k + 1].start;
            else if (chapters[k].end > chapters[k].start || !shiftedDuration)
                end = std::max(chapters[k].start, chapters[k].end);
            else
                end = std::max(chapters[k].start, *shiftedDuration);
            if (end > origin)
                kept.push_back(chapters[k]);
        }
        chapters = std::move(kept);
    }
    for (auto& chapter : chapters) {
        chapter.start = std::max(0.0, chapter.start - origin);
        chapter.end = std::max(0.0, chapter.end - origin);
    }
    return chapterInfos(std::move(chapters), containerDuration);
}

std::optional<int64_t> Demuxer::timestamp(double seconds, int num, int den)
{
    if (num <= 0 || den <= 0)
        return std::nullopt;
    const double product = seconds * den / num;
    if (!std::isfinite(product) || std::fabs(product) >= 4611686018427387904.0)
        return std::nullopt;
    return static_cast<int64_t>(product);
}

int64_t Demuxer::estimatedBitRate() const { return _formatContext ? _formatContext->bit_rate : 0; }

double Demuxer::durationSeconds()
{
    const double container = _formatContext && _formatContext->duration > 0
                                 ? static_cast<double>(_formatContext->duration) / 1000000.0
                                 : 0;
    std::optional<double> resolved;
    if (auto bridge = std::dynamic_pointer_cast<CustomIOReaderBridge>(provider())) {
        if (auto timed = std::dynamic_pointer_cast<TimeSeekableIOReader>(bridge->reader()))
            resolved = timed->resolvedDurationSeconds().value_or(0);
    }
    double result = container;
    if (_openProfile.declaredDurationSeconds && *_openProfile.declaredDurationSeconds > 0)
        result = *_openProfile.declaredDurationSeconds;
    else if (resolved && *resolved > 0)
        result = *resolved;
    if (!std::isfinite(result) || result <= 0)
        return 0;
    return std::min(result, 604800.0);
}

bool Demuxer::providerIsSeekable()
{
    auto current = provider();
    return current ? current->isSeekable() : true;
}

void Demuxer::setNetworkPhaseObserver()
{
    if (auto observers = std::dynamic_pointer_cast<NetworkSourceObservers>(provider()))
        observers->setNetworkPhaseReceiver(onNetworkPhaseChanged);
}

void Demuxer::setPlayIntentProvider()
{
    if (auto observers = std::dynamic_pointer_cast<NetworkSourceObservers>(provider()))
        observers->setPlayIntentProvider(playIntentProvider);
}

} // namespace nimbra
