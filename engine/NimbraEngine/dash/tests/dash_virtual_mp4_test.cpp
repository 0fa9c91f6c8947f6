// The init and index boxes, the virtual layout and the virtual reader over the ffmpeg-made
// representation files (served from memory here; over HTTP in dash_open_test).

#include "dash/dash_source_error.h"
#include "dash/dash_virtual_layout.h"
#include "dash/dash_virtual_mp4_reader.h"
#include "dash/mp4_init_boxes.h"
#include "dash/tests/dash_fixture.h"
#include "demux/data_io_reader.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <atomic>

namespace nimbra {
namespace {

using dashtest::errorOf;

using MP4Box::bigEndian32;
using MP4Box::bigEndian64;
using MP4Box::read32;

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes box(const std::string& type, const Bytes& payload)
{
    return cat({bigEndian32(static_cast<uint32_t>(payload.size() + 8)), Bytes(type.begin(), type.end()), payload});
}

// A version 1 sidx with the given references (size, duration).
Bytes sidx(uint64_t earliest, uint32_t timescale, uint64_t firstOffset, std::vector<std::pair<uint32_t, uint32_t>> refs)
{
    Bytes payload = cat({bigEndian32(0x01000000), bigEndian32(1), bigEndian32(timescale), bigEndian64(earliest),
                         bigEndian64(firstOffset), bigEndian32(static_cast<uint32_t>(refs.size()))});
    for (const auto& [size, duration] : refs)
        payload = cat({payload, bigEndian32(size), bigEndian32(duration), bigEndian32(0x90000000)});
    return box("sidx", payload);
}

TEST(MP4Boxes, WalkerSizesAndRefusals)
{
    const Bytes zeroSized = cat({box("free", {1, 2}), Bytes(8, 0)});
    auto boxes = MP4Box::children(zeroSized, 0, static_cast<int64_t>(zeroSized.size()));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].end, static_cast<int64_t>(zeroSized.size()));

    const Bytes trailing = cat({box("free", {}), Bytes{0, 0, 9}});
    EXPECT_EQ(MP4Box::children(trailing, 0, static_cast<int64_t>(trailing.size())).size(), 1u);

    const Bytes huge = cat({bigEndian32(1), Bytes{'m', 'd', 'a', 't'}, bigEndian64(1ULL << 63)});
    EXPECT_EQ(errorOf([&] { MP4Box::children(huge, 0, 16); }),
              DASHSourceError::malformedInitialization("box too large").what());
    const Bytes past = cat({bigEndian32(64), Bytes{'m', 'o', 'o', 'v'}});
    EXPECT_EQ(errorOf([&] { MP4Box::children(past, 0, 8); }),
              DASHSourceError::malformedInitialization("box at 0 runs past its parent").what());
}

TEST(MP4Boxes, SegmentIndexOffsetsTimesAndRefusals)
{
    const Bytes index = cat({box("styp", {'i', 's', 'o', '6'}), sidx(90000, 90000, 0, {{500, 45000}, {700, 90000}})});
    const auto parsed = SegmentIndex::parse(index, 1000);
    ASSERT_EQ(parsed.references.size(), 2u);
    const int64_t sidxEnd = static_cast<int64_t>(index.size());
    EXPECT_EQ(parsed.references[0].offset, 1000 + sidxEnd);
    EXPECT_EQ(parsed.references[1].offset, 1000 + sidxEnd + 500);
    EXPECT_DOUBLE_EQ(parsed.references[0].startSeconds, 1.0);
    EXPECT_DOUBLE_EQ(parsed.references[1].startSeconds, 1.5);
    EXPECT_DOUBLE_EQ(parsed.endSeconds, 2.5);

    const auto fails = [](const Bytes& bytes) { return errorOf([&] { SegmentIndex::parse(bytes, 0); }); };
    const auto indexError = [](const char* text) { return std::string(DASHSourceError::malformedIndex(text).what()); };
    Bytes cut = sidx(0, 1000, 0, {{1, 1}});
    cut.resize(cut.size() - 1);
    EXPECT_EQ(fails(cut), indexError("indexRange holds no sidx"));
    EXPECT_EQ(fails(sidx(0, 0, 0, {{1, 1}})), indexError("sidx timescale 0"));
    EXPECT_EQ(fails(sidx(0, 1000, 0, {})), indexError("sidx has no references"));
    EXPECT_EQ(fails(sidx(0, 1000, 0, {{0x80000010, 1}})),
              indexError("hierarchical sidx (reference_type 1) is not supported"));
    EXPECT_EQ(fails(sidx(0, 1000, 1ULL << 62, {{1, 1}})), indexError("sidx first_offset out of range"));
    EXPECT_EQ(errorOf([] { SegmentIndex::parse(sidx(0, 1000, 0, {{1, 1}}), INT64_MAX - 10); }),
              indexError("sidx first_offset out of range"));
}

struct Sources {
    std::vector<DASHVirtualLayout::Source> sources;
    std::vector<Bytes> files;
};

Sources fixtureSources(std::optional<std::string> audioLanguage = "en")
{
    const auto& p = dashtest::presentation();
    Sources out;
    for (const auto* file : {&p.video, &p.audio}) {
        Bytes bytes = dashtest::readFile(file->path);
        DASHVirtualLayout::Source source;
        source.initialization.assign(bytes.begin() + file->initialization.first,
                                     bytes.begin() + file->initialization.last + 1);
        source.index.assign(bytes.begin() + file->index.first, bytes.begin() + file->index.last + 1);
        source.indexOffset = file->index.first;
        out.sources.push_back(std::move(source));
        out.files.push_back(std::move(bytes));
    }
    out.sources[1].language = audioLanguage;
    return out;
}

TEST(MP4Boxes, InitOfAnFFmpegFileAndEncryptionRefusals)
{
    const auto sources = fixtureSources();
    const auto init = MP4Init::parse(sources.sources[0].initialization);
    EXPECT_TRUE(init.ftyp.has_value());
    EXPECT_EQ(init.movieTimescale, 1000u);
    ASSERT_EQ(init.traks.size(), 1u);
    EXPECT_EQ(init.traks[0].trackID, 1u);
    EXPECT_EQ(MP4Init::sampleEntryType(init.traks[0].bytes), "avc1");
    EXPECT_TRUE(init.trex.contains(1));

    const auto withInMoov = [&](const Bytes& extra) {
        const Bytes moov = box("moov", cat({init.mvhd, init.traks[0].bytes, extra}));
        return errorOf([&] { MP4Init::parse(moov); });
    };
    EXPECT_EQ(withInMoov(box("pssh", Bytes(24, 0))),
              DASHSourceError::noPlayableRepresentation("a representation is encrypted (pssh)").what());
    Bytes encrypted = init.traks[0].bytes;
    for (size_t i = 0; i + 4 <= encrypted.size(); ++i)
        if (std::string(encrypted.begin() + i, encrypted.begin() + i + 4) == "avc1")
            std::copy_n("encv", 4, encrypted.begin() + i);
    EXPECT_EQ(errorOf([&] { MP4Init::parse(box("moov", cat({init.mvhd, encrypted}))); }),
              DASHSourceError::noPlayableRepresentation("a representation is encrypted (encv)").what());
    EXPECT_EQ(errorOf([&] { MP4Init::parse(box("moov", cat({box("mvhd", {}), init.traks[0].bytes}))); }),
              DASHSourceError::malformedInitialization("short mvhd").what());
    EXPECT_EQ(errorOf([&] { MP4Init::parse(box("moov", init.mvhd)); }),
              DASHSourceError::malformedInitialization("no trak").what());
}

// The whole virtual file, read through the reader in the demuxer's small reads.
Bytes readWhole(IOReader& reader)
{
    Bytes out;
    uint8_t buffer[32768];
    for (;;) {
        const int32_t got = reader.read(buffer, sizeof buffer);
        if (got <= 0) {
            EXPECT_EQ(got, 0);
            return out;
        }
        out.insert(out.end(), buffer, buffer + got);
    }
}

std::vector<std::shared_ptr<IOReader>> memoryReaders(const Sources& s)
{
    return {std::make_shared<DataIOReader>(s.files[0]), std::make_shared<DataIOReader>(s.files[1])};
}

TEST(DASHVirtualLayout, HeaderRenumbersTracksAndInterleavesPieces)
{
    const auto s = fixtureSources();
    auto layout = std::make_shared<const DASHVirtualLayout>(s.sources, 4.0);
    EXPECT_EQ(layout->trackIDMaps(), (std::vector<std::map<uint32_t, uint32_t>>{{{1, 1}}, {{1, 2}}}));
    const Bytes& header = layout->header();
    const auto top = MP4Box::children(header, 0, static_cast<int64_t>(header.size()));
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(top[0].type, "ftyp");
    EXPECT_EQ(top[1].type, "moov");
    const auto mvhd = MP4Box::first("mvhd", header, top[1].contentStart(), top[1].end);
    EXPECT_EQ(read32(header, mvhd->end - 4), 3u); // next_track_ID
    const auto mvex = MP4Box::first("mvex", header, top[1].contentStart(), top[1].end);
    const auto mehd = MP4Box::first("mehd", header, mvex->contentStart(), mvex->end);
    EXPECT_EQ(MP4Box::read64(header, mehd->contentStart() + 4), 4000u);
    // The audio sidx first, the lead (video, first at 0 s) last with first_offset 0.
    EXPECT_EQ(read32(header, top[2].start + 12), 2u);
    EXPECT_EQ(read32(header, top[3].start + 12), 1u);
    EXPECT_EQ(MP4Box::read64(header, top[3].start + 28), 0u);

    int64_t expectedTotal = static_cast<int64_t>(header.size());
    double lastStart = -1;
    for (const auto& piece : layout->pieces()) {
        EXPECT_EQ(piece.virtualOffset, expectedTotal);
        EXPECT_GE(piece.startSeconds, lastStart);
        lastStart = piece.startSeconds;
        expectedTotal += piece.size;
    }
    EXPECT_EQ(layout->totalSize(), expectedTotal);
    EXPECT_EQ(layout->pieces()[0].source, 0u);
}

TEST(DASHVirtualLayout, OutsideReaderSeesTheRenumberedTracksAndTheLanguage)
{
    const auto s = fixtureSources("en-US");
    auto layout = std::make_shared<const DASHVirtualLayout>(s.sources, std::nullopt);
    DASHVirtualMP4Reader reader(layout, memoryReaders(s));
    const Bytes whole = readWhole(reader);
    ASSERT_EQ(static_cast<int64_t>(whole.size()), layout->totalSize());
    const auto path = dashtest::processFolder() / "virtual.mp4";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(whole.data()),
                                                static_cast<std::streamsize>(whole.size()));
    const auto probe = nlohmann::json::parse(orvane::testing::ffprobeJson(path));
    std::filesystem::remove(path);
    ASSERT_EQ(probe["streams"].size(), 2u);
    EXPECT_EQ(probe["streams"][0]["codec_type"], "video");
    EXPECT_EQ(probe["streams"][0]["id"], "0x1");
    EXPECT_EQ(probe["streams"][1]["codec_type"], "audio");
    EXPECT_EQ(probe["streams"][1]["id"], "0x2");
    EXPECT_EQ(probe["streams"][1]["tags"]["language"], "eng");
    EXPECT_NEAR(std::stod(probe["format"]["duration"].get<std::string>()), 4.0, 0.1);

    // Every fragment of the audio source now names track 2.
    for (const auto& piece : layout->pieces()) {
        const Bytes bytes(whole.begin() + piece.virtualOffset, whole.begin() + piece.virtualOffset + piece.size);
        for (const auto& top : MP4Box::children(bytes, 0, piece.size))
            if (top.type == "moof")
                for (const auto& traf : MP4Box::children(bytes, top.contentStart(), top.end))
                    if (traf.type == "traf") {
                        const auto tfhd = MP4Box::first("tfhd", bytes, traf.contentStart(), traf.end);
                        EXPECT_EQ(read32(bytes, tfhd->contentStart() + 4), piece.source + 1);
                    }
    }
}

TEST(DASHVirtualMP4Reader, ReadsStopAtHeaderAndPieceEndsAndSeeksFollowTheRules)
{
    const auto s = fixtureSources();
    auto layout = std::make_shared<const DASHVirtualLayout>(s.sources, 4.0);
    DASHVirtualMP4Reader reader(layout, memoryReaders(s));
    std::vector<uint8_t> buffer(65536);
    const int64_t headerSize = static_cast<int64_t>(layout->header().size());
    EXPECT_EQ(reader.read(buffer.data(), 65536), headerSize);
    const auto& first = layout->pieces()[0];
    EXPECT_EQ(reader.seek(first.virtualOffset + first.size - 10, IOReader::seekSet), first.virtualOffset + first.size - 10);
    EXPECT_EQ(reader.read(buffer.data(), 65536), 10);
    // The bytes after the moof are the source's own.
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 10,
                           s.files[0].begin() + first.sourceOffset + first.size - 10));

    EXPECT_EQ(reader.seek(0, IOReader::seekSize), layout->totalSize());
    EXPECT_EQ(reader.seek(0, IOReader::seekCurrent), first.virtualOffset + first.size);
    EXPECT_EQ(reader.seek(-1, IOReader::seekSet), -1);
    EXPECT_EQ(reader.seek(0, 7), -1);
    EXPECT_EQ(reader.seek(10, IOReader::seekEnd), layout->totalSize() + 10);
    EXPECT_EQ(reader.read(buffer.data(), 100), 0);

    // A read that starts inside a patch (the audio tfhd's track id) gets the patched bytes.
    size_t audioPiece = 0;
    while (layout->pieces()[audioPiece].source != 1)
        ++audioPiece;
    const auto& piece = layout->pieces()[audioPiece];
    const Bytes original(s.files[1].begin() + piece.sourceOffset, s.files[1].begin() + piece.sourceOffset + 256);
    int64_t trackIDAt = -1;
    for (int64_t i = 0; i + 4 <= 256 && trackIDAt < 0; ++i)
        if (std::string(original.begin() + i, original.begin() + i + 4) == "tfhd")
            trackIDAt = i + 8;
    ASSERT_GT(trackIDAt, 0);
    reader.seek(piece.virtualOffset + trackIDAt + 2, IOReader::seekSet);
    ASSERT_EQ(reader.read(buffer.data(), 2), 2);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], 2);
}

// An index that claims more bytes than the file holds: the layout is built, and the read that
// reaches past the file's end fails instead of waiting or inventing bytes.
TEST(DASHVirtualMP4Reader, SubsegmentPastTheFileEndFailsTheRead)
{
    auto s = fixtureSources();
    Bytes& index = s.sources[0].index;
    const int64_t c = 8;
    const int64_t q = c + (index[c] == 0 ? 20 : 28);
    const int64_t count = (index[q + 2] << 8) | index[q + 3];
    const int64_t last = q + 4 + 12 * (count - 1);
    MP4Box::put32(index, last, read32(index, last) + 3000000);
    auto layout = std::make_shared<const DASHVirtualLayout>(s.sources, 4.0);
    DASHVirtualMP4Reader reader(layout, memoryReaders(s));
    std::vector<uint8_t> buffer(65536);
    int32_t got = 0;
    int64_t total = 0;
    while ((got = reader.read(buffer.data(), static_cast<int32_t>(buffer.size()))) > 0)
        total += got;
    EXPECT_EQ(got, -1);
    EXPECT_LT(total, layout->totalSize());
}

// A memory reader that counts its reads and its copies' closes, for the block cache and the
// independent readers.
class CountingReader : public DataIOReader {
public:
    explicit CountingReader(Bytes bytes, std::shared_ptr<std::atomic<int>> closes = std::make_shared<std::atomic<int>>(0))
        : DataIOReader(bytes), _bytes(std::move(bytes)), _closes(std::move(closes))
    {
    }
    int32_t read(uint8_t* destination, int32_t size) override
    {
        ++reads;
        return DataIOReader::read(destination, size);
    }
    std::shared_ptr<IOReader> makeIndependentReader() override
    {
        return independent ? std::make_shared<CountingReader>(_bytes, _closes) : nullptr;
    }
    void close() override { ++*_closes; }
    int closes() const { return _closes->load(); }

    std::atomic<int> reads{0};
    bool independent = true;

private:
    Bytes _bytes;
    std::shared_ptr<std::atomic<int>> _closes;
};

TEST(DASHVirtualMP4Reader, BlockCacheReadsWholeBlocksAndEvictsTheOldest)
{
    auto small = std::make_shared<CountingReader>(Bytes(2500000, 7));
    DASHVirtualMP4Reader::BlockCache cache(small);
    EXPECT_EQ(cache.block(0)->size(), 1048576u);
    EXPECT_EQ(cache.block(1048576)->size(), 1048576u);
    EXPECT_EQ(cache.block(2097152)->size(), 402848u);
    EXPECT_EQ(cache.block(3145728), nullptr);

    auto big = std::make_shared<CountingReader>(Bytes(10 * 1048576, 1));
    DASHVirtualMP4Reader::BlockCache blocks(big);
    uint8_t byte = 0;
    for (int64_t i = 0; i < 8; ++i)
        EXPECT_EQ(blocks.read(i * 1048576, &byte, 1), 1);
    EXPECT_EQ(blocks.read(0, &byte, 1), 1); // block 0 becomes the most recent
    const int before = big->reads.load();
    EXPECT_EQ(blocks.read(8 * 1048576, &byte, 1), 1); // the ninth evicts block 1
    EXPECT_EQ(blocks.read(0, &byte, 1), 1);
    EXPECT_EQ(big->reads.load(), before + 1);
    EXPECT_EQ(blocks.read(1048576, &byte, 1), 1);
    EXPECT_EQ(big->reads.load(), before + 2);
}

TEST(DASHVirtualMP4Reader, IndependentReaderNeedsEverySourceToCopy)
{
    const auto s = fixtureSources();
    auto layout = std::make_shared<const DASHVirtualLayout>(s.sources, 4.0);
    auto video = std::make_shared<CountingReader>(s.files[0]);
    auto audio = std::make_shared<CountingReader>(s.files[1]);
    DASHVirtualMP4Reader reader(layout, {video, audio});
    auto copy = reader.makeIndependentReader();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(readWhole(*copy).size(), static_cast<size_t>(layout->totalSize()));
    audio->independent = false;
    const int closedBefore = video->closes();
    EXPECT_EQ(reader.makeIndependentReader(), nullptr);
    EXPECT_EQ(video->closes(), closedBefore + 1); // the video copy made before the refusal
}

} // namespace
} // namespace nimbra
