// Script and record shared between the fake libretro core and the tests that drive it.
#pragma once

#include <atomic>
#include <cstdint>

namespace fake_core {

struct Script {
    unsigned base_width = 64;
    unsigned base_height = 48;
    unsigned max_width = 64;
    unsigned max_height = 48;
    float aspect = 0.0f;
    double fps = 60.0;
    double sample_rate = 48000.0;
    bool need_fullpath = false;
    int pixel_format = 2;          // RGB565
    uint32_t fill_pixel = 0;       // raw pixel in pixel_format; 0: blue, red while A is held
    int rotation_in_load = -1;     // SET_ROTATION during retro_load_game
    bool shutdown_in_load = false;
    int shutdown_at_frame = -1;    // SHUTDOWN from retro_run at this frame
    bool declare_big_option = false; // an option with 70 values
    bool reject_load = false;
    int reject_at_load = -1;       // reject the n-th load (1-based): a restart that fails
    int log_level_before_reject = -1; // -1 none, else the level of the line logged before rejecting
    bool use_vfs = false;
    char vfs_dir[512] = {};        // folder the VFS exercise works in
    int hw_context_type = 0;       // SET_HW_RENDER with this context type
    unsigned sram_size = 64;
    unsigned audio_frames_per_run = 800;
    bool read_input = true;
    bool advertise_special_pad = true; // port 0 lists the joypad and a joypad subclass; port 1 the joypad only
    bool issue_unserved_command = false;
    int geometry_at_frame = -1;    // SET_GEOMETRY to 80x60 at this frame
};

struct Record {
    std::atomic<int> inits{0};
    std::atomic<int> deinits{0};
    std::atomic<int> loads{0};
    std::atomic<int> unloads{0};
    std::atomic<int> frames{0};
    std::atomic<int> resets{0};
    std::atomic<int> device_calls{0};
    std::atomic<unsigned> device_per_port[4] = {};
    std::atomic<int> loaded_data_size{-1};   // -1 until loaded; 0 when the core received only the path
    int8_t a_pressed[1024] = {};             // per frame, button A as the core read it
    std::atomic<int> option_changes_seen{0};
    char speed_value[64] = {};
    std::atomic<int> hw_render_answer{-1};
    std::atomic<int> preferred_hw_answer{-1};
    std::atomic<unsigned> preferred_hw_value{99};
    // VFS exercise results
    std::atomic<int> vfs_ok{0};
    std::atomic<int> vfs_mkdir_again{0};
    std::atomic<int> vfs_stat_dir{0};
    std::atomic<int> vfs_stat_file{0};
    std::atomic<int> vfs_stat_size{0};
    std::atomic<int> vfs_stat_missing{-1};
    std::atomic<int> vfs_size_after_mode3{-1};
    std::atomic<int> vfs_size_after_mode6{-1};
    std::atomic<int> vfs_truncate{0};
    std::atomic<int> vfs_entries{0};
    std::atomic<int> vfs_saw_subdir{0};
};

using ScriptFn = void (*)(const Script *);
using RecordFn = Record *(*)();

} // namespace fake_core
