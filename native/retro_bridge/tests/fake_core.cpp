// A libretro core of our own, scripted per test through fake_core_script().
#include "fake_core_script.h"

#include <libretro-common/libretro.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

fake_core::Script g_script;
fake_core::Record g_record;

retro_environment_t env;
retro_video_refresh_t video;
retro_audio_sample_batch_t audio_batch;
retro_input_poll_t input_poll;
retro_input_state_t input_state;
retro_log_printf_t log_cb;

std::vector<uint8_t> sram;
std::vector<uint16_t> pixels;
std::vector<uint32_t> pixels32;
std::vector<int16_t> samples;
unsigned frame_counter = 0;
std::string big_option_decl;

void declare_options()
{
    std::vector<retro_variable> vars;
    vars.push_back({"fake_speed", "Speed; normal|fast|slow"});
    vars.push_back({"fake_flag", "no separator here"});
    if (g_script.declare_big_option) {
        big_option_decl = "Big option; ";
        for (int i = 0; i < 70; ++i)
            big_option_decl += (i ? "|v" : "v") + std::to_string(i);
        vars.push_back({"fake_big", big_option_decl.c_str()});
    }
    vars.push_back({nullptr, nullptr});
    env(RETRO_ENVIRONMENT_SET_VARIABLES, vars.data());
}

void read_speed()
{
    retro_variable var{"fake_speed", nullptr};
    if (env(RETRO_ENVIRONMENT_GET_VARIABLE, &var) && var.value)
        std::snprintf(g_record.speed_value, sizeof g_record.speed_value, "%s", var.value);
}

void exercise_vfs()
{
    retro_vfs_interface_info info{3, nullptr};
    if (!env(RETRO_ENVIRONMENT_GET_VFS_INTERFACE, &info) || !info.iface)
        return;
    const retro_vfs_interface *vfs = info.iface;
    const std::string base = g_script.vfs_dir;
    const std::string sub = base + "/sub";
    const std::string file = base + "/data.bin";
    if (vfs->mkdir(sub.c_str()) != 0)
        return;
    g_record.vfs_mkdir_again = vfs->mkdir(sub.c_str());

    retro_vfs_file_handle *f = vfs->open(file.c_str(), RETRO_VFS_FILE_ACCESS_WRITE, 0);
    if (!f)
        return;
    const char payload[] = "0123456789";
    const bool wrote = vfs->write(f, payload, 10) == 10 && vfs->flush(f) == 0 && vfs->size(f) == 10 &&
                       vfs->seek(f, 2, RETRO_VFS_SEEK_POSITION_START) == 0 && vfs->tell(f) == 2 &&
                       std::strcmp(vfs->get_path(f), file.c_str()) == 0;
    g_record.vfs_truncate = static_cast<int>(vfs->truncate(f, 0));
    vfs->close(f);

    f = vfs->open(file.c_str(), RETRO_VFS_FILE_ACCESS_READ, 0);
    char back[16] = {};
    const bool read = f && vfs->seek(f, -4, RETRO_VFS_SEEK_POSITION_END) == 0 && vfs->read(f, back, 16) == 4 &&
                      std::memcmp(back, "6789", 4) == 0;
    if (f)
        vfs->close(f);

    int32_t size = 0;
    g_record.vfs_stat_file = vfs->stat(file.c_str(), &size);
    g_record.vfs_stat_size = size;
    g_record.vfs_stat_dir = vfs->stat(sub.c_str(), nullptr);
    g_record.vfs_stat_missing = vfs->stat((base + "/missing").c_str(), nullptr);

    // Mode 6 (write, update existing) keeps the contents; mode 3 (read-write) truncates.
    f = vfs->open(file.c_str(), RETRO_VFS_FILE_ACCESS_WRITE | RETRO_VFS_FILE_ACCESS_UPDATE_EXISTING, 0);
    g_record.vfs_size_after_mode6 = f ? static_cast<int>(vfs->size(f)) : -1;
    if (f)
        vfs->close(f);
    f = vfs->open(file.c_str(), RETRO_VFS_FILE_ACCESS_READ_WRITE, 0);
    g_record.vfs_size_after_mode3 = f ? static_cast<int>(vfs->size(f)) : -1;
    if (f)
        vfs->close(f);

    retro_vfs_dir_handle *dir = vfs->opendir(base.c_str(), false);
    int entries = 0;
    while (dir && vfs->readdir(dir)) {
        ++entries;
        if (std::strcmp(vfs->dirent_get_name(dir), "sub") == 0 && vfs->dirent_is_dir(dir))
            g_record.vfs_saw_subdir = 1;
    }
    if (dir)
        vfs->closedir(dir);
    g_record.vfs_entries = entries;

    const std::string renamed = base + "/renamed.bin";
    const bool moved = vfs->rename(file.c_str(), renamed.c_str()) == 0 && vfs->remove(renamed.c_str()) == 0 &&
                       vfs->stat(renamed.c_str(), nullptr) == 0;
    g_record.vfs_ok = wrote && read && moved;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void fake_core_script(const fake_core::Script *script)
{
    g_script = script ? *script : fake_core::Script{};
    g_record.~Record();
    new (&g_record) fake_core::Record();
}

__attribute__((visibility("default"))) fake_core::Record *fake_core_record() { return &g_record; }

RETRO_API void retro_set_environment(retro_environment_t cb)
{
    env = cb;
    retro_log_callback log{};
    log_cb = cb(RETRO_ENVIRONMENT_GET_LOG_INTERFACE, &log) ? log.log : nullptr;
}
RETRO_API void retro_set_video_refresh(retro_video_refresh_t cb) { video = cb; }
RETRO_API void retro_set_audio_sample(retro_audio_sample_t) {}
RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t cb) { audio_batch = cb; }
RETRO_API void retro_set_input_poll(retro_input_poll_t cb) { input_poll = cb; }
RETRO_API void retro_set_input_state(retro_input_state_t cb) { input_state = cb; }

RETRO_API void retro_init()
{
    ++g_record.inits;
    declare_options();
    retro_controller_description port0[] = {{"Joypad", RETRO_DEVICE_JOYPAD},
                                            {"Special pad", RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_JOYPAD, 4)}};
    retro_controller_description port1[] = {{"Joypad", RETRO_DEVICE_JOYPAD}};
    retro_controller_info info[] = {{port0, g_script.advertise_special_pad ? 2u : 1u}, {port1, 1}, {nullptr, 0}};
    env(RETRO_ENVIRONMENT_SET_CONTROLLER_INFO, info);
}

RETRO_API void retro_deinit() { ++g_record.deinits; }
RETRO_API unsigned retro_api_version() { return RETRO_API_VERSION; }

RETRO_API void retro_get_system_info(retro_system_info *info)
{
    info->library_name = "fake";
    info->library_version = "1";
    info->valid_extensions = "bin";
    info->need_fullpath = g_script.need_fullpath;
    info->block_extract = false;
}

RETRO_API void retro_get_system_av_info(retro_system_av_info *info)
{
    info->geometry = {g_script.base_width, g_script.base_height, g_script.max_width, g_script.max_height,
                      g_script.aspect};
    info->timing = {g_script.fps, g_script.sample_rate};
}

RETRO_API void retro_set_controller_port_device(unsigned port, unsigned device)
{
    ++g_record.device_calls;
    if (port < 4)
        g_record.device_per_port[port] = device;
}

RETRO_API void retro_reset() { ++g_record.resets; }

RETRO_API bool retro_load_game(const retro_game_info *game)
{
    const int load_number = ++g_record.loads;
    g_record.loaded_data_size = game && game->data ? static_cast<int>(game->size) : 0;
    if (g_script.log_level_before_reject >= 0 && log_cb)
        log_cb(static_cast<retro_log_level>(g_script.log_level_before_reject), "fake: header check failed\n");
    if (g_script.reject_load || g_script.reject_at_load == load_number)
        return false;
    retro_pixel_format format = static_cast<retro_pixel_format>(g_script.pixel_format);
    env(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format);
    retro_input_descriptor descriptors[13] = {};
    for (unsigned i = 0; i < 12; ++i)
        descriptors[i] = {0, RETRO_DEVICE_JOYPAD, 0, i, "Button"};
    descriptors[11] = {1, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X, "Stick X"};
    env(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, descriptors);
    if (g_script.rotation_in_load >= 0) {
        unsigned rotation = static_cast<unsigned>(g_script.rotation_in_load);
        env(RETRO_ENVIRONMENT_SET_ROTATION, &rotation);
    }
    if (g_script.hw_context_type) {
        retro_hw_render_callback hw{};
        hw.context_type = static_cast<retro_hw_context_type>(g_script.hw_context_type);
        hw.version_major = 3;
        g_record.hw_render_answer = env(RETRO_ENVIRONMENT_SET_HW_RENDER, &hw) ? 1 : 0;
        unsigned preferred = 99;
        g_record.preferred_hw_answer = env(RETRO_ENVIRONMENT_GET_PREFERRED_HW_RENDER, &preferred) ? 1 : 0;
        g_record.preferred_hw_value = preferred;
    }
    if (g_script.issue_unserved_command) {
        env(0x4242, nullptr);
        env(0x4242, nullptr);
    }
    if (g_script.use_vfs)
        exercise_vfs();
    if (g_script.shutdown_in_load)
        env(RETRO_ENVIRONMENT_SHUTDOWN, nullptr);
    read_speed();
    sram.assign(g_script.sram_size, 0);
    frame_counter = 0;
    return true;
}

RETRO_API bool retro_load_game_special(unsigned, const retro_game_info *, size_t) { return false; }
RETRO_API void retro_unload_game() { ++g_record.unloads; }
RETRO_API unsigned retro_get_region() { return RETRO_REGION_NTSC; }

RETRO_API void retro_run()
{
    const unsigned frame = frame_counter++;
    bool updated = false;
    if (env(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, &updated) && updated) {
        ++g_record.option_changes_seen;
        read_speed();
    }
    input_poll();
    int pressed = 0;
    if (g_script.read_input)
        pressed = input_state(0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_A) ? 1 : 0;
    if (frame < sizeof g_record.a_pressed)
        g_record.a_pressed[frame] = static_cast<int8_t>(pressed);
    if (!sram.empty())
        sram[0] = static_cast<uint8_t>(frame);

    if (static_cast<int>(frame) == g_script.geometry_at_frame) {
        retro_game_geometry geometry{80, 60, 80, 60, 0.0f};
        env(RETRO_ENVIRONMENT_SET_GEOMETRY, &geometry);
    }
    // Rows are padded by four pixels, so the pitch is wider than the picture.
    const unsigned w = g_script.base_width, h = g_script.base_height, stride = w + 4;
    ++g_record.frames; // counted before the frame is shown, so a test that sees a frame sees its count
    if (g_script.pixel_format == RETRO_PIXEL_FORMAT_XRGB8888) {
        const uint32_t fill = g_script.fill_pixel ? g_script.fill_pixel : (pressed ? 0xFF0000u : 0x0000FFu);
        pixels32.assign(static_cast<size_t>(stride) * h, fill);
        pixels32[0] = 0x80000000u | frame; // never the fill colour
        video(pixels32.data(), w, h, stride * 4);
    } else {
        const uint16_t blue = 0x001F;
        const uint16_t red = g_script.pixel_format == RETRO_PIXEL_FORMAT_RGB565 ? 0xF800 : 0x7C00;
        const uint16_t fill = g_script.fill_pixel ? static_cast<uint16_t>(g_script.fill_pixel) : (pressed ? red : blue);
        pixels.assign(static_cast<size_t>(stride) * h, fill);
        pixels[0] = static_cast<uint16_t>(0x8000 | (frame & 0x7FFF)); // never the fill colour
        video(pixels.data(), w, h, stride * 2);
    }

    samples.assign(static_cast<size_t>(g_script.audio_frames_per_run) * 2, static_cast<int16_t>(frame));
    if (!samples.empty())
        audio_batch(samples.data(), g_script.audio_frames_per_run);

    if (static_cast<int>(frame) == g_script.shutdown_at_frame)
        env(RETRO_ENVIRONMENT_SHUTDOWN, nullptr);
}

RETRO_API size_t retro_serialize_size() { return 8; }

RETRO_API bool retro_serialize(void *data, size_t size)
{
    if (size < 8)
        return false;
    std::memset(data, 0, size);
    std::memcpy(data, "FAKE", 4);
    std::memcpy(static_cast<char *>(data) + 4, &frame_counter, 4);
    return true;
}

RETRO_API bool retro_unserialize(const void *data, size_t size)
{
    if (size < 8 || std::memcmp(data, "FAKE", 4) != 0)
        return false;
    std::memcpy(&frame_counter, static_cast<const char *>(data) + 4, 4);
    return true;
}

RETRO_API void *retro_get_memory_data(unsigned id) { return id == RETRO_MEMORY_SAVE_RAM && !sram.empty() ? sram.data() : nullptr; }
RETRO_API size_t retro_get_memory_size(unsigned id) { return id == RETRO_MEMORY_SAVE_RAM ? sram.size() : 0; }
RETRO_API void retro_cheat_reset() {}
RETRO_API void retro_cheat_set(unsigned, bool, const char *) {}

} // extern "C"
