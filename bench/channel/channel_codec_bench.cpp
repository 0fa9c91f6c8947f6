// Codec speed on a value shaped like the engine's state event: a map with nested lists of
// track maps, strings, doubles and a 64 KiB binary blob (e.g. a thumbnail).
#include "standard_message_codec.h"

#include <benchmark/benchmark.h>

using namespace orvane;

namespace {

ChannelValue engineStateEvent()
{
    ChannelList tracks;
    for (int i = 0; i < 12; ++i) {
        tracks.push_back(ChannelMap{
            {"id", i},
            {"type", i < 2 ? "video" : i < 6 ? "audio" : "subtitle"},
            {"language", i % 2 ? "eng" : "jpn"},
            {"title", QStringLiteral("Track %1 — commentary").arg(i)},
            {"codec", i < 2 ? "hevc" : i < 6 ? "eac3" : "ass"},
            {"channels", i < 6 ? 6 : 0},
            {"bitrate", 640000.0 + i},
            {"default", i == 0},
        });
    }
    ChannelList buffered;
    for (int i = 0; i < 8; ++i)
        buffered.push_back(ChannelList{i * 30.0, i * 30.0 + 12.5});
    ChannelList chapters;
    for (int i = 0; i < 24; ++i)
        chapters.push_back(ChannelMap{{"start", i * 300.0}, {"title", QStringLiteral("Chapter %1").arg(i + 1)}});

    QByteArray blob(64 * 1024, Qt::Uninitialized);
    for (int i = 0; i < blob.size(); ++i)
        blob[i] = static_cast<char>(i * 31);

    return ChannelMap{
        {"type", "state"},
        {"playerId", 1},
        {"state", "playing"},
        {"position", 1234.567},
        {"duration", 7200.0},
        {"rate", 1.0},
        {"volume", 0.8},
        {"route", "localHls"},
        {"videoSize", ChannelList{3840, 2160}},
        {"hdr", ChannelMap{{"format", "dolbyVision"}, {"profile", 8}, {"maxLuminance", 1000.0}}},
        {"buffered", buffered},
        {"tracks", tracks},
        {"chapters", chapters},
        {"audioLevels", std::vector<float>(64, 0.25f)},
        {"thumbnail", blob},
    };
}

void BM_Encode(benchmark::State& state)
{
    const ChannelValue value = engineStateEvent();
    qint64 bytes = 0;
    for (auto _ : state) {
        QByteArray encoded = StandardMessageCodec::encode(value);
        bytes += encoded.size();
        benchmark::DoNotOptimize(encoded);
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_Encode);

void BM_Decode(benchmark::State& state)
{
    const QByteArray encoded = StandardMessageCodec::encode(engineStateEvent());
    for (auto _ : state) {
        DecodeResult decoded = StandardMessageCodec::decode(encoded);
        if (!decoded.ok())
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(state.iterations() * encoded.size());
}
BENCHMARK(BM_Decode);

void BM_RoundTrip(benchmark::State& state)
{
    const ChannelValue value = engineStateEvent();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray encoded = StandardMessageCodec::encode(value);
        DecodeResult decoded = StandardMessageCodec::decode(encoded);
        if (!decoded.ok() || decoded.value != value)
            state.SkipWithError("round trip changed the value");
        bytes += encoded.size();
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_RoundTrip);

// The same event without the blob: the per-event cost of the structure alone.
void BM_RoundTripWithoutBlob(benchmark::State& state)
{
    ChannelValue value = engineStateEvent();
    value.insert("thumbnail", ChannelValue());
    for (auto _ : state) {
        DecodeResult decoded = StandardMessageCodec::decode(StandardMessageCodec::encode(value));
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(BM_RoundTripWithoutBlob);

} // namespace
