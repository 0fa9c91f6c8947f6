// Session behaviour driven through a scripted fake core.
#include "test_support.h"

#include <gtest/gtest.h>
#include <libretro-common/libretro.h>

#include <cstring>
#include <filesystem>

using namespace retro_test;

namespace {

constexpr uint16_t kA = 1u << 8;

class FakeCoreSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        rom = dir.file("game.bin");
        writeAll(rom, std::vector<uint8_t>(1000, 0x42));
        saves = dir.file("saves");
        std::filesystem::create_directory(saves);
    }
    void TearDown() override
    {
        if (host)
            lh_destroy(host);
    }

    int32_t load(const fake_core::Script &s, const char *gameId = "game-1", std::vector<const char *> keys = {},
                 std::vector<const char *> values = {}, lh_av_info *info = nullptr, int pixelLayout = 1)
    {
        core.script(s);
        if (!host)
            host = lh_create(pixelLayout, recorder.callbacks());
        return lh_load(host, FakeCore::path(), rom.c_str(), dir.path().c_str(), saves.c_str(), gameId, keys.data(),
                       values.data(), static_cast<int32_t>(keys.size()), info);
    }
    bool runFrames(int count)
    {
        const int target = core.record().frames.load() + count;
        return pollUntil([&] { return core.record().frames.load() >= target; });
    }

    FakeCore core;
    TempDir dir;
    Recorder recorder;
    std::string rom;
    std::string saves;
    lh_host *host = nullptr;
};

TEST_F(FakeCoreSession, LoadRunStopAndFrames)
{
    lh_av_info info{};
    std::memset(&info, 0xAB, sizeof info);
    ASSERT_EQ(load({}, "game-1", {}, {}, &info), 0);
    EXPECT_EQ(info.width, 64u);
    EXPECT_EQ(info.height, 48u);
    EXPECT_DOUBLE_EQ(info.aspect, 64.0 / 48.0);
    EXPECT_DOUBLE_EQ(info.fps, 60.0);
    EXPECT_DOUBLE_EQ(info.sample_rate, 48000.0);
    EXPECT_EQ(info.rotation, 0u);
    EXPECT_EQ(info.reserved, 0u);
    EXPECT_EQ(core.record().loaded_data_size.load(), 1000) << "the whole file is handed over in memory";

    const uint32_t *pixels = nullptr;
    int32_t w = 0, h = 0, stride = 0;
    EXPECT_EQ(lh_get_frame(host, &pixels, &w, &h, &stride), 0) << "held: no frame before start";
    EXPECT_EQ(core.record().frames.load(), 0);

    // A second session in the same process is refused while this one is current.
    Recorder other;
    lh_host *second = lh_create(1, other.callbacks());
    EXPECT_EQ(lh_load(second, FakeCore::path(), rom.c_str(), dir.path().c_str(), saves.c_str(), "g2", nullptr,
                      nullptr, 0, nullptr),
              LH_ERR_REFUSED);
    lh_destroy(second);

    ASSERT_EQ(lh_start(host), 0);
    EXPECT_EQ(lh_start(host), 0) << "already running";
    ASSERT_TRUE(runFrames(3));
    ASSERT_EQ(lh_get_frame(host, &pixels, &w, &h, &stride), 1);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    EXPECT_EQ(stride, 64 * 4);
    EXPECT_EQ(pixels[1], 0xFF0000FFu) << "RGB565 blue as 0xAARRGGBB";

    int16_t audio[2 * 512];
    ASSERT_TRUE(pollUntil([&] { return lh_read_audio(host, audio, 1) == 1; }));

    lh_stop(host);
    const int framesAtStop = core.record().frames.load();
    EXPECT_EQ(core.record().unloads.load(), 1);
    EXPECT_EQ(core.record().deinits.load(), 1);
    lh_stop(host); // harmless
    EXPECT_EQ(core.record().frames.load(), framesAtStop);
    EXPECT_EQ(lh_start(host), LH_ERR_REFUSED) << "no thread after stop";

    // The process is free for the next session.
    lh_destroy(host);
    host = nullptr;
    ASSERT_EQ(load({}), 0);
}

TEST_F(FakeCoreSession, PixelLayoutZeroSwapsRedAndBlue)
{
    ASSERT_EQ(load({}, "game-1", {}, {}, nullptr, 0), 0);
    ASSERT_EQ(lh_start(host), 0);
    ASSERT_TRUE(runFrames(2));
    const uint32_t *pixels = nullptr;
    int32_t w, h, stride;
    ASSERT_EQ(lh_get_frame(host, &pixels, &w, &h, &stride), 1);
    EXPECT_EQ(pixels[1], 0xFFFF0000u) << "RGB565 blue as bytes red, green, blue, alpha";
}

TEST_F(FakeCoreSession, PixelFormatsConvertToThirtyTwoBitWords)
{
    struct Case {
        const char *name;
        int format;
        uint32_t pixel;
        int layout;
        uint32_t expected;
    };
    const std::vector<Case> cases = {
        {"RGB565 white", RETRO_PIXEL_FORMAT_RGB565, 0xFFFF, 1, 0xFFFFFFFFu},
        {"RGB565 red, ARGB words", RETRO_PIXEL_FORMAT_RGB565, 0xF800, 1, 0xFFFF0000u},
        {"RGB565 red, ABGR words", RETRO_PIXEL_FORMAT_RGB565, 0xF800, 0, 0xFF0000FFu},
        {"RGB565 mid green expands its top bits", RETRO_PIXEL_FORMAT_RGB565, 0x0400, 1, 0xFF008200u},
        {"0RGB1555 red ignores bit 15", RETRO_PIXEL_FORMAT_0RGB1555, 0xFC00, 1, 0xFFFF0000u},
        {"0RGB1555 green", RETRO_PIXEL_FORMAT_0RGB1555, 0x03E0, 1, 0xFF00FF00u},
        {"XRGB8888 ignores the top byte", RETRO_PIXEL_FORMAT_XRGB8888, 0xAB123456u, 1, 0xFF123456u},
        {"XRGB8888, ABGR words", RETRO_PIXEL_FORMAT_XRGB8888, 0x00123456u, 0, 0xFF563412u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fake_core::Script s;
        s.pixel_format = c.format;
        s.fill_pixel = c.pixel;
        ASSERT_EQ(load(s, "game-1", {}, {}, nullptr, c.layout), 0);
        ASSERT_EQ(lh_start(host), 0);
        ASSERT_TRUE(runFrames(2));
        const uint32_t *pixels = nullptr;
        int32_t w = 0, h = 0, stride = 0;
        ASSERT_EQ(lh_get_frame(host, &pixels, &w, &h, &stride), 1);
        EXPECT_EQ(stride, 64 * 4) << "output rows are packed";
        EXPECT_EQ(pixels[1], c.expected);
        EXPECT_EQ(pixels[static_cast<size_t>(h) * w - 1], c.expected) << "the padded pitch is honoured";
        lh_stop(host);
        lh_destroy(host);
        host = nullptr;
    }
}

TEST_F(FakeCoreSession, DefaultsAndRotation)
{
    fake_core::Script s;
    s.fps = 0;
    s.sample_rate = 0;
    s.base_width = s.max_width = 320;
    s.base_height = s.max_height = 240;
    s.rotation_in_load = 1;
    lh_av_info info{};
    ASSERT_EQ(load(s, "game-1", {}, {}, &info), 0);
    EXPECT_DOUBLE_EQ(info.fps, 60.0);
    EXPECT_DOUBLE_EQ(info.sample_rate, 44100.0);
    EXPECT_EQ(info.width, 240u);
    EXPECT_EQ(info.height, 320u);
    EXPECT_DOUBLE_EQ(info.aspect, 0.75);
    EXPECT_EQ(info.rotation, 1u);

    ASSERT_EQ(lh_start(host), 0);
    ASSERT_TRUE(runFrames(2));
    const uint32_t *pixels = nullptr;
    int32_t w, h, stride;
    ASSERT_EQ(lh_get_frame(host, &pixels, &w, &h, &stride), 1);
    EXPECT_EQ(w, 240);
    EXPECT_EQ(h, 320);
    // The source's top-left pixel (the frame counter, not blue) lands at column 0 of the last row.
    EXPECT_NE(pixels[static_cast<size_t>(h - 1) * w], 0xFF0000FFu);
    EXPECT_EQ(pixels[0], 0xFF0000FFu);
}

TEST_F(FakeCoreSession, GeometryChangesAreReportedOnce)
{
    fake_core::Script s;
    s.geometry_at_frame = 2;
    ASSERT_EQ(load(s), 0);
    ASSERT_EQ(lh_start(host), 0);
    ASSERT_TRUE(runFrames(5));
    lh_stop(host);
    std::lock_guard g(recorder.lock);
    ASSERT_EQ(recorder.geometries.size(), 1u);
    EXPECT_EQ(std::get<0>(recorder.geometries[0]), 80);
    EXPECT_EQ(std::get<1>(recorder.geometries[0]), 60);
    EXPECT_DOUBLE_EQ(std::get<2>(recorder.geometries[0]), 80.0 / 60.0);
}

TEST_F(FakeCoreSession, GameIdMustBeASafeFileName)
{
    core.script({});
    host = lh_create(1, recorder.callbacks());
    for (const char *bad : {static_cast<const char *>(nullptr), "", "a/b", "a\\b", "..", "x/../y", "a..b"}) {
        SCOPED_TRACE(bad ? bad : "(null)");
        EXPECT_EQ(lh_load(host, FakeCore::path(), rom.c_str(), dir.path().c_str(), saves.c_str(), bad, nullptr,
                          nullptr, 0, nullptr),
                  LH_ERR_BAD_GAME_ID);
    }
    EXPECT_EQ(core.record().inits.load(), 0) << "refused before the core is touched";
    EXPECT_EQ(lh_load(host, FakeCore::path(), rom.c_str(), dir.path().c_str(), saves.c_str(), "game.v1.2", nullptr,
                      nullptr, 0, nullptr),
              0);
}

TEST_F(FakeCoreSession, LoadFailuresReportAndLeaveNoSession)
{
    struct Case {
        const char *name;
        std::string corePath;
        std::string romPath;
        fake_core::Script script;
        int32_t status;
        std::string message;
    };
    const std::string empty = dir.file("empty.bin");
    writeAll(empty, {});
    fake_core::Script rejectWarn;
    rejectWarn.reject_load = true;
    rejectWarn.log_level_before_reject = RETRO_LOG_WARN;
    fake_core::Script rejectInfo = rejectWarn;
    rejectInfo.log_level_before_reject = RETRO_LOG_INFO;
    fake_core::Script rejectSilent;
    rejectSilent.reject_load = true;
    fake_core::Script shutdown;
    shutdown.shutdown_in_load = true;
    const std::vector<Case> cases = {
        {"missing core", dir.file("nope.so"), rom, {}, LH_ERR_CORE_OPEN, "Failed to load core '" + dir.file("nope.so")},
        {"not a core", "libm.so.6", rom, {}, LH_ERR_CORE_SYMBOL, ""},
        {"missing content", FakeCore::path(), dir.file("none.bin"), {}, LH_ERR_CONTENT_READ, ""},
        {"empty content", FakeCore::path(), empty, {}, LH_ERR_CONTENT_READ, ""},
        {"rejected after a warning", FakeCore::path(), rom, rejectWarn, LH_ERR_CONTENT_REJECTED,
         "retro_load_game rejected '" + rom + "': fake: header check failed"},
        {"rejected after an info line", FakeCore::path(), rom, rejectInfo, LH_ERR_CONTENT_REJECTED,
         "retro_load_game rejected '" + rom + "': fake: header check failed"},
        {"rejected silently", FakeCore::path(), rom, rejectSilent, LH_ERR_CONTENT_REJECTED,
         "retro_load_game rejected '" + rom + "' without a core diagnostic"},
        {"shutdown while loading", FakeCore::path(), rom, shutdown, LH_ERR_SHUTDOWN_OR_AUDIO, ""},
    };
    host = lh_create(1, recorder.callbacks());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        core.script(c.script);
        {
            std::lock_guard g(recorder.lock);
            recorder.messages.clear();
        }
        EXPECT_EQ(lh_load(host, c.corePath.c_str(), c.romPath.c_str(), dir.path().c_str(), saves.c_str(), "g",
                          nullptr, nullptr, 0, nullptr),
                  c.status);
        if (!c.message.empty()) {
            EXPECT_TRUE(recorder.hasMessage(c.message));
        }
        if (c.status == LH_ERR_CONTENT_READ) {
            EXPECT_EQ(core.record().loads.load(), 0) << "the core never sees unreadable content";
        }
        EXPECT_EQ(lh_start(host), LH_ERR_REFUSED);
    }
    core.script({});
    EXPECT_EQ(lh_load(host, FakeCore::path(), rom.c_str(), dir.path().c_str(), saves.c_str(), "g", nullptr, nullptr,
                      0, nullptr),
              0)
        << "every failure released the process's session";
}

TEST_F(FakeCoreSession, CoreNeedingFullPathGetsNoData)
{
    fake_core::Script s;
    s.need_fullpath = true;
    ASSERT_EQ(load(s), 0);
    EXPECT_EQ(core.record().loaded_data_size.load(), 0);
}

TEST_F(FakeCoreSession, OptionsDeclaredSetAndReadByTheCore)
{
    fake_core::Script s;
    s.declare_big_option = true;
    ASSERT_EQ(load(s, "game-1", {"fake_speed"}, {"fast"}), 0);
    EXPECT_STREQ(core.record().speed_value, "fast") << "the caller's value wins over the declared default";

    ASSERT_EQ(lh_option_count(host), 3);
    auto option = std::make_unique<lh_option>();
    ASSERT_EQ(lh_get_option(host, 0, option.get()), 0);
    EXPECT_STREQ(option->key, "fake_speed");
    EXPECT_STREQ(option->description, "Speed");
    EXPECT_STREQ(option->current_value, "fast");
    ASSERT_EQ(option->value_count, 3);
    EXPECT_STREQ(option->values[0], "normal");
    EXPECT_STREQ(option->values[2], "slow");

    *option = lh_option{};
    ASSERT_EQ(lh_get_option(host, 1, option.get()), 0);
    EXPECT_STREQ(option->description, "fake_flag") << "no '; ': the key is the description";
    EXPECT_EQ(option->value_count, 0);
    EXPECT_STREQ(option->current_value, "");

    *option = lh_option{};
    ASSERT_EQ(lh_get_option(host, 2, option.get()), 0);
    EXPECT_EQ(option->value_count, 64) << "70 values are cut to 64";
    EXPECT_STREQ(option->values[63], "v63");
    EXPECT_STREQ(option->current_value, "v0");

    EXPECT_EQ(lh_get_option(host, 3, option.get()), -1);
    EXPECT_EQ(lh_get_option(host, -1, option.get()), -1);
    EXPECT_EQ(lh_get_option(host, 0, nullptr), -1);

    ASSERT_EQ(lh_start(host), 0);
    ASSERT_TRUE(runFrames(2));
    const int seen = core.record().option_changes_seen.load();
    lh_set_option(host, "fake_speed", "slow");
    ASSERT_TRUE(pollUntil([&] { return core.record().option_changes_seen.load() > seen; }));
    lh_stop(host);
    EXPECT_STREQ(core.record().speed_value, "slow");
}

TEST_F(FakeCoreSession, ControllerTypesDescriptorsAndDefaultDevice)
{
    lh_host *unloaded = lh_create(1, lh_callbacks{});
    EXPECT_EQ(lh_set_controller_type(unloaded, 0, 1), -1) << "no session accepts jobs before load";
    lh_destroy(unloaded);
    ASSERT_EQ(load({}), 0);
    // Every port gets the joypad after loading, so cores that wait for a device read input.
    for (int port = 0; port < 4; ++port)
        EXPECT_EQ(core.record().device_per_port[port].load(), unsigned(RETRO_DEVICE_JOYPAD)) << port;
    EXPECT_GE(core.record().device_calls.load(), 4);

    ASSERT_EQ(lh_controller_type_count(host, 0), 2);
    EXPECT_EQ(lh_controller_type_count(host, 1), 1);
    EXPECT_EQ(lh_controller_type_count(host, 2), 0);
    EXPECT_EQ(lh_controller_type_count(host, -1), 0);
    lh_controller_type type{};
    ASSERT_EQ(lh_get_controller_type(host, 0, 1, &type), 0);
    const unsigned special = RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_JOYPAD, 4);
    EXPECT_EQ(type.id, special);
    EXPECT_STREQ(type.description, "Special pad");
    EXPECT_EQ(lh_get_controller_type(host, 0, 2, &type), -1);

    EXPECT_EQ(lh_set_controller_type(host, 0, special), 0);
    EXPECT_EQ(core.record().device_per_port[0].load(), special);
    EXPECT_EQ(lh_set_controller_type(host, 0, 513), 1) << "not advertised: the joypad is applied";
    EXPECT_EQ(core.record().device_per_port[0].load(), unsigned(RETRO_DEVICE_JOYPAD));
    EXPECT_EQ(lh_set_controller_type(host, 4, 1), -1);

    EXPECT_EQ(lh_input_descriptor_count(host), 12);
    lh_input_descriptor descriptor{};
    ASSERT_EQ(lh_get_input_descriptor(host, 11, &descriptor), 0);
    EXPECT_EQ(descriptor.port, 1u);
    EXPECT_EQ(descriptor.device, unsigned(RETRO_DEVICE_ANALOG));
    EXPECT_STREQ(descriptor.description, "Stick X");
    EXPECT_EQ(lh_get_input_descriptor(host, 12, &descriptor), -1);

    EXPECT_EQ(lh_analog_stick_ports(host), 2) << "declared stick on port 1";
    ASSERT_EQ(lh_start(host), 0);
    ASSERT_TRUE(runFrames(4));
    EXPECT_EQ(lh_analog_stick_ports(host), 0) << "the core reads only digital input";

    lh_stop(host);
    EXPECT_EQ(lh_controller_type_count(host, 0), 0) << "snapshots are released at stop";
    EXPECT_EQ(lh_input_descriptor_count(host), 0);
}

TEST_F(FakeCoreSession, TapBetweenTwoFramesIsSeenForOneFrame)
{
    ASSERT_EQ(load({}), 0);
    std::atomic<int> tappedAfter{-1};
    recorder.onFrame = [&] {
        const int frame = core.record().frames.load() - 1; // the frame that was just shown
        if (frame == 5) {
            lh_set_input(host, 0, kA);
            lh_set_input(host, 0, 0);
            tappedAfter = frame;
        }
    };
    ASSERT_EQ(lh_start(host), 0);
    ASSERT_TRUE(runFrames(12));
    lh_stop(host);
    ASSERT_EQ(tappedAfter.load(), 5);
    for (int frame = 0; frame < 12; ++frame)
        EXPECT_EQ(core.record().a_pressed[frame], frame == 6 ? 1 : 0) << "frame " << frame;
}

TEST_F(FakeCoreSession, SaveStatesRoundTripAndNeedALoadedGame)
{
    host = lh_create(1, recorder.callbacks());
    EXPECT_EQ(lh_serialize_size(host), 0u) << "before load";
    char buffer[8] = {};
    EXPECT_EQ(lh_serialize(host, buffer, sizeof buffer), -1);

    ASSERT_EQ(load({}), 0);
    ASSERT_EQ(lh_serialize_size(host), 8u);
    std::vector<char> state(8);
    ASSERT_EQ(lh_serialize(host, state.data(), state.size()), 0);
    ASSERT_EQ(lh_unserialize(host, state.data(), state.size()), 0) << "works while held, before start";
    EXPECT_EQ(lh_unserialize(host, "garbage!", 8), -1) << "the core's refusal is reported";

    ASSERT_EQ(lh_start(host), 0);
    ASSERT_TRUE(runFrames(3));
    lh_pause(host);
    ASSERT_EQ(lh_serialize(host, state.data(), state.size()), 0) << "jobs run while paused";
    lh_stop(host);
    EXPECT_EQ(lh_serialize_size(host), 0u) << "after the thread ended";
    EXPECT_EQ(lh_unserialize(host, state.data(), state.size()), -1);
}

TEST_F(FakeCoreSession, StopWritesTheBatterySaveAtomicallyAndLoadReadsIt)
{
    ASSERT_EQ(load({}, "42"), 0);
    ASSERT_EQ(lh_start(host), 0);
    ASSERT_TRUE(runFrames(3));
    lh_stop(host);
    const std::string srm = saves + "/42.srm";
    const std::vector<uint8_t> saved = readAll(srm);
    ASSERT_EQ(saved.size(), 64u);
    int files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(saves)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1) << "no temporary file is left behind";

    // A short file loads what it has and says so. The next write replaces the file instead of
    // rewriting it in place: a hard link to the old file keeps the old bytes.
    writeAll(srm, std::vector<uint8_t>(10, 7));
    const std::string link = dir.file("previous.srm");
    std::filesystem::create_hard_link(srm, link);
    lh_destroy(host);
    host = nullptr;
    ASSERT_EQ(load({}, "42"), 0);
    EXPECT_TRUE(recorder.hasMessage("sram_load: read 10 of 64 expected bytes from " + srm));
    lh_stop(host);
    EXPECT_EQ(readAll(srm).size(), 64u);
    EXPECT_EQ(readAll(link), std::vector<uint8_t>(10, 7));

    // A core without save memory never creates a file.
    lh_destroy(host);
    host = nullptr;
    fake_core::Script noSram;
    noSram.sram_size = 0;
    ASSERT_EQ(load(noSram, "7"), 0);
    lh_stop(host);
    EXPECT_FALSE(std::filesystem::exists(saves + "/7.srm"));
}

TEST_F(FakeCoreSession, CoreShutdownEndsTheRunWithoutFinalSave)
{
    fake_core::Script s;
    s.shutdown_at_frame = 3;
    ASSERT_EQ(load(s, "shut"), 0);
    ASSERT_EQ(lh_start(host), 0);
    ASSERT_TRUE(pollUntil([&] { return recorder.shutdowns.load() == 1; }));
    EXPECT_EQ(core.record().unloads.load(), 1);
    EXPECT_FALSE(std::filesystem::exists(saves + "/shut.srm"));
    size_t size = lh_serialize_size(host);
    EXPECT_EQ(size, 0u) << "jobs fail at once after the core shut down";
    lh_stop(host);
    lh_stop(host);
    EXPECT_EQ(recorder.shutdowns.load(), 1);
}

TEST_F(FakeCoreSession, StopWhilePausedOrHeldJoinsTheThread)
{
    ASSERT_EQ(load({}, "held"), 0);
    lh_stop(host); // never started
    EXPECT_EQ(core.record().unloads.load(), 1);
    EXPECT_TRUE(std::filesystem::exists(saves + "/held.srm")) << "a held session writes its save memory";

    lh_destroy(host);
    host = nullptr;
    ASSERT_EQ(load({}, "paused"), 0);
    ASSERT_EQ(lh_start(host), 0);
    ASSERT_TRUE(runFrames(2));
    EXPECT_EQ(lh_pause(host), 0);
    EXPECT_EQ(lh_pause(host), 1);
    lh_stop(host);
    EXPECT_EQ(core.record().unloads.load(), 1);
    EXPECT_EQ(core.record().deinits.load(), 1);
}

TEST_F(FakeCoreSession, FastForwardAndAudioPacingFlags)
{
    host = lh_create(1, recorder.callbacks());
    const std::vector<std::pair<int32_t, int32_t>> table = {{0, 1}, {1, 1}, {5, 5}, {8, 8}, {100, 100}, {-3, 1}};
    for (const auto &[asked, answer] : table)
        EXPECT_EQ(lh_set_fast_forward(host, asked), answer) << asked;
    EXPECT_EQ(lh_set_audio_paced(host, 7), 0);
    EXPECT_EQ(lh_set_audio_paced(host, 0), 1);

    lh_set_fast_forward(host, 1);
    lh_set_audio_paced(host, 1);
    ASSERT_EQ(load({}), 0);
    ASSERT_EQ(lh_start(host), 0);
    ASSERT_TRUE(runFrames(3));
    lh_set_fast_forward(host, 4);
    int16_t drain[2 * 4096];
    ASSERT_TRUE(runFrames(8));
    while (lh_read_audio(host, drain, 4096) > 0) {
    }
    ASSERT_TRUE(runFrames(8));
    EXPECT_EQ(lh_read_audio(host, drain, 4096), 0) << "audio is discarded while fast-forwarding";
    EXPECT_EQ(drain[0], 0) << "silence fills what the ring lacks";
}

TEST_F(FakeCoreSession, UnservedCommandsAreRecordedOnce)
{
    fake_core::Script s;
    s.issue_unserved_command = true;
    ASSERT_EQ(load(s), 0);
    EXPECT_EQ(lh_test_unhandled_env_count(host), 1);
}

TEST_F(FakeCoreSession, VirtualFileSystem)
{
    fake_core::Script s;
    s.use_vfs = true;
    std::snprintf(s.vfs_dir, sizeof s.vfs_dir, "%s", dir.path().c_str());
    ASSERT_EQ(load(s), 0);
    const fake_core::Record &r = core.record();
    EXPECT_EQ(r.vfs_ok.load(), 1);
    EXPECT_EQ(r.vfs_mkdir_again.load(), -2);
    EXPECT_EQ(r.vfs_stat_file.load(), RETRO_VFS_STAT_IS_VALID);
    EXPECT_EQ(r.vfs_stat_size.load(), 10);
    EXPECT_EQ(r.vfs_stat_dir.load(), RETRO_VFS_STAT_IS_VALID | RETRO_VFS_STAT_IS_DIRECTORY);
    EXPECT_EQ(r.vfs_stat_missing.load(), 0);
    EXPECT_EQ(r.vfs_size_after_mode6.load(), 10) << "write + update existing keeps the file";
    EXPECT_EQ(r.vfs_size_after_mode3.load(), 0) << "read-write truncates";
    EXPECT_EQ(r.vfs_truncate.load(), -1);
    EXPECT_TRUE(r.vfs_saw_subdir.load());
    EXPECT_GE(r.vfs_entries.load(), 4) << "'.', '..', the folder and the files are listed";
}

// Records what a hardware backend was asked to do.
struct FakeBackend {
    int canProvide = 1;
    int createResult = 0;
    int creates = 0;
    static lh_hw_backend table()
    {
        lh_hw_backend t{};
        t.struct_version = 1;
        t.can_provide = [](void *u, const lh_hw_context_request *) { return static_cast<FakeBackend *>(u)->canProvide; };
        t.create_context = [](void *u, const lh_hw_context_request *) {
            auto *b = static_cast<FakeBackend *>(u);
            ++b->creates;
            return b->createResult;
        };
        t.destroy_context = [](void *) {};
        t.make_current = [](void *) { return 0; };
        t.release_context = [](void *) {};
        t.get_framebuffer = [](void *) { return lh_hw_framebuffer{1, 0}; };
        t.get_proc_address = [](void *, const char *) -> void * { return nullptr; };
        t.present = [](void *, uint32_t, uint32_t, uint32_t) {};
        return t;
    }
};

TEST_F(FakeCoreSession, HardwareRenderingIsRefusedWithoutABackend)
{
    fake_core::Script s;
    s.hw_context_type = RETRO_HW_CONTEXT_OPENGL_CORE;
    ASSERT_EQ(load(s), 0) << "the core falls back to software";
    EXPECT_EQ(core.record().hw_render_answer.load(), 0);
    EXPECT_EQ(core.record().preferred_hw_answer.load(), 0);
    EXPECT_EQ(core.record().preferred_hw_value.load(), unsigned(RETRO_HW_CONTEXT_NONE));
    EXPECT_EQ(lh_hw_active(host), 0);
    int32_t w = -1, h = -1;
    EXPECT_EQ(lh_hw_render_size(host, &w, &h), 0);
    EXPECT_EQ(w, -1);
}

TEST_F(FakeCoreSession, HardwareBackendValidationAndRefusals)
{
    host = lh_create(1, recorder.callbacks());
    FakeBackend backend;
    lh_hw_backend table = FakeBackend::table();
    table.struct_version = 2;
    EXPECT_EQ(lh_set_hw_backend(host, &table, &backend), -1);
    table = FakeBackend::table();
    table.present = nullptr;
    EXPECT_EQ(lh_set_hw_backend(host, &table, &backend), -1);
    table = FakeBackend::table();
    ASSERT_EQ(lh_set_hw_backend(host, &table, &backend), 0);

    fake_core::Script vulkan;
    vulkan.hw_context_type = RETRO_HW_CONTEXT_VULKAN;
    ASSERT_EQ(load(vulkan), 0);
    EXPECT_EQ(core.record().hw_render_answer.load(), 0);
    EXPECT_TRUE(recorder.hasMessage("Core asked for hardware context type 6, which this host does not provide"));
    lh_stop(host);

    backend.canProvide = 0;
    fake_core::Script gl;
    gl.hw_context_type = RETRO_HW_CONTEXT_OPENGL;
    ASSERT_EQ(load(gl), 0);
    EXPECT_TRUE(recorder.hasMessage("Platform cannot provide the requested hardware context (api 3, 3.0)"));
    lh_stop(host);

    // Accepted, but the context cannot be created when the run starts: the run ends with an error.
    backend.canProvide = 1;
    backend.createResult = -1;
    ASSERT_EQ(load(gl), 0);
    EXPECT_EQ(core.record().hw_render_answer.load(), 1);
    int32_t w = 0, h = 0;
    EXPECT_EQ(lh_hw_render_size(host, &w, &h), 1);
    EXPECT_EQ(w, 64);
    ASSERT_EQ(lh_start(host), 0);
    ASSERT_TRUE(pollUntil([&] { return !recorder.errorsCopy().empty(); }));
    EXPECT_EQ(recorder.errorsCopy()[0], "The graphics context for this core could not be created.");
    lh_stop(host);
    EXPECT_EQ(core.record().frames.load(), 0);
}

TEST_F(FakeCoreSession, RestartKeepsOptionsAndCountsGenerations)
{
    ASSERT_EQ(load({}), 0);
    EXPECT_EQ(lh_restart_async(host), -1) << "held, not running";
    EXPECT_EQ(lh_restart_async(nullptr), -1);
    ASSERT_EQ(lh_start(host), 0);
    ASSERT_TRUE(runFrames(2));
    lh_set_option(host, "fake_speed", "slow");
    const int generation = lh_restart_generation(host);
    ASSERT_EQ(lh_restart_async(host), 0);
    ASSERT_TRUE(pollUntil([&] { return lh_restart_generation(host) == generation + 1; }));
    EXPECT_EQ(core.record().loads.load(), 2);
    EXPECT_EQ(lh_option_count(host), 2) << "definitions are declared afresh, not doubled";

    ASSERT_EQ(lh_restart(host), 0);
    EXPECT_EQ(lh_restart_generation(host), generation + 2);
    lh_reset(host);
    EXPECT_EQ(core.record().resets.load(), 1);
    ASSERT_TRUE(runFrames(2));
    lh_stop(host);
    EXPECT_STREQ(core.record().speed_value, "slow") << "the value set before the restarts reaches the new core";
}

TEST_F(FakeCoreSession, FailedRestartEndsTheRunAndReports)
{
    fake_core::Script s;
    s.reject_at_load = 2;
    ASSERT_EQ(load(s), 0);
    ASSERT_EQ(lh_start(host), 0);
    ASSERT_TRUE(runFrames(2));
    const int generation = lh_restart_generation(host);
    ASSERT_EQ(lh_restart_async(host), 0);
    ASSERT_TRUE(pollUntil([&] { return !recorder.errorsCopy().empty(); }));
    EXPECT_EQ(recorder.errorsCopy()[0], "Failed to restart libretro core");
    EXPECT_TRUE(recorder.hasMessage("Failed to restart libretro core"));
    EXPECT_EQ(lh_restart_generation(host), generation + 1);
    ASSERT_TRUE(pollUntil([&] { return lh_serialize_size(host) == 0; })) << "the run has ended";
    lh_stop(host);
    EXPECT_EQ(core.record().deinits.load(), 2);
}

TEST_F(FakeCoreSession, ProbeCollectsOptionsWithoutContent)
{
    fake_core::Script s;
    s.declare_big_option = true;
    core.script(s);
    host = lh_create(1, recorder.callbacks());
    ASSERT_EQ(lh_probe_options(host, FakeCore::path(), dir.path().c_str()), 0);
    EXPECT_EQ(lh_option_count(host), 3);
    EXPECT_EQ(lh_controller_type_count(host, 0), 2) << "types declared in retro_init stay readable";
    EXPECT_EQ(core.record().loads.load(), 0);
    EXPECT_EQ(core.record().deinits.load(), 1);
    EXPECT_EQ(lh_probe_options(host, dir.file("missing.so").c_str(), dir.path().c_str()), LH_ERR_CORE_OPEN);
}

} // namespace
