#pragma once

#include "demux/demuxer.h"

#include <orvane/testing/media_fixtures.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/avutil.h>
#include <libavutil/hash.h>
}

namespace nimbra::testsupport {

// One packet as both sides describe it.
struct PacketView {
    int streamIndex = 0;
    std::optional<int64_t> pts;
    std::optional<int64_t> dts;
    int64_t duration = 0;
    int64_t size = 0;
    bool key = false;
    std::string hash;
    bool operator==(const PacketView&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const PacketView& p)
{
    return out << "{stream " << p.streamIndex << " pts " << (p.pts ? std::to_string(*p.pts) : "N/A") << " dts "
               << (p.dts ? std::to_string(*p.dts) : "N/A") << " dur " << p.duration << " size " << p.size
               << (p.key ? " K " : " ") << p.hash << "}";
}

inline std::string crc32Of(const uint8_t* data, int size)
{
    AVHashContext* context = nullptr;
    av_hash_alloc(&context, "CRC32");
    av_hash_init(context);
    av_hash_update(context, data, static_cast<size_t>(size));
    char hex[2 * AV_HASH_MAX_SIZE + 1] = {};
    av_hash_final_hex(context, reinterpret_cast<uint8_t*>(hex), sizeof hex);
    av_hash_freep(&context);
    return std::string("CRC32:") + hex;
}

inline PacketView viewOf(const AVPacket& packet)
{
    PacketView view;
    view.streamIndex = packet.stream_index;
    if (packet.pts != AV_NOPTS_VALUE)
        view.pts = packet.pts;
    if (packet.dts != AV_NOPTS_VALUE)
        view.dts = packet.dts;
    view.duration = packet.duration;
    view.size = packet.size;
    view.key = packet.flags & AV_PKT_FLAG_KEY;
    view.hash = crc32Of(packet.data, packet.size);
    return view;
}

inline std::vector<PacketView> readAll(Demuxer& demuxer)
{
    std::vector<PacketView> packets;
    while (OwnedPacket packet = demuxer.nextPacket())
        packets.push_back(viewOf(*packet));
    return packets;
}

// ffprobe's view of a file, with +genpts like the demuxer's own open.
inline nlohmann::json ffprobeWithPackets(const std::string& path)
{
    const auto result = orvane::testing::runProcess({"ffprobe", "-v", "error", "-fflags", "+genpts", "-show_packets",
                                                     "-show_data_hash", "CRC32", "-show_streams", "-show_format",
                                                     "-show_chapters", "-of", "json", path});
    if (result.exitCode != 0)
        throw std::runtime_error("ffprobe failed on " + path);
    return nlohmann::json::parse(result.output);
}

inline std::vector<PacketView> packetsOf(const nlohmann::json& probe)
{
    std::vector<PacketView> packets;
    for (const auto& p : probe["packets"]) {
        PacketView view;
        view.streamIndex = p["stream_index"].get<int>();
        if (p.contains("pts"))
            view.pts = p["pts"].get<int64_t>();
        if (p.contains("dts"))
            view.dts = p["dts"].get<int64_t>();
        view.duration = p.value("duration", int64_t(0));
        view.size = std::stoll(p["size"].get<std::string>());
        view.key = p["flags"].get<std::string>().find('K') != std::string::npos;
        view.hash = p.value("data_hash", std::string());
        packets.push_back(view);
    }
    return packets;
}

} // namespace nimbra::testsupport
