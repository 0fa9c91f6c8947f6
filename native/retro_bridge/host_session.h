// Internal layout of one emulator session and the functions the library's parts share.
#pragma once

#include "retro_bridge/retro_bridge.h"

#include <libretro-common/libretro.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

static_assert(sizeof(lh_callbacks) == 7 * sizeof(void *), "lh_callbacks is seven pointer-sized words");
static_assert(sizeof(lh_av_info) == 40, "lh_av_info is 40 bytes");
static_assert(offsetof(lh_av_info, aspect) == 8 && offsetof(lh_av_info, fps) == 16 &&
              offsetof(lh_av_info, sample_rate) == 24 && offsetof(lh_av_info, rotation) == 32);
static_assert(sizeof(lh_option) == 8708, "lh_option is 8708 bytes");
static_assert(offsetof(lh_option, description) == 128 && offsetof(lh_option, current_value) == 384 &&
              offsetof(lh_option, values) == 512 && offsetof(lh_option, value_count) == 8704);
static_assert(sizeof(lh_controller_type) == 260, "lh_controller_type is 260 bytes");
static_assert(sizeof(lh_input_descriptor) == 272, "lh_input_descriptor is 272 bytes");
static_assert(offsetof(lh_input_descriptor, description) == 16);
static_assert(sizeof(lh_hw_context_request) == 36, "lh_hw_context_request is 36 bytes");
static_assert(offsetof(lh_hw_backend, can_provide) == 8 && offsetof(lh_hw_backend, present) == 64);
static_assert(sizeof(lh_hw_framebuffer) == 2 * sizeof(void *));

namespace retro_bridge {

constexpr int kPorts = 4;
constexpr int kMaxJobs = 16;
constexpr int kMaxUnserved = 48;
constexpr uint32_t kMaxFrameSide = 8192;

enum JobType : int32_t { JobReset = 0, JobRestart = 1, JobStateSize = 2, JobSave = 3, JobLoad = 4, JobDevice = 5 };

// The core's libretro entry points, looked up in this order.
struct CoreApi {
    void (*set_environment)(retro_environment_t) = nullptr;
    void (*set_video_refresh)(retro_video_refresh_t) = nullptr;
    void (*set_audio_sample)(retro_audio_sample_t) = nullptr;
    void (*set_audio_sample_batch)(retro_audio_sample_batch_t) = nullptr;
    void (*set_input_poll)(retro_input_poll_t) = nullptr;
    void (*set_input_state)(retro_input_state_t) = nullptr;
    void (*init)() = nullptr;
    void (*deinit)() = nullptr;
    void (*get_system_info)(retro_system_info *) = nullptr;
    void (*get_system_av_info)(retro_system_av_info *) = nullptr;
    bool (*load_game)(const retro_game_info *) = nullptr;
    void (*unload_game)() = nullptr;
    void (*run)() = nullptr;
    void (*reset)() = nullptr;
    size_t (*serialize_size)() = nullptr;
    bool (*serialize)(void *, size_t) = nullptr;
    bool (*unserialize)(const void *, size_t) = nullptr;
    void *(*get_memory_data)(unsigned) = nullptr;
    size_t (*get_memory_size)(unsigned) = nullptr;
    void (*set_controller_port_device)(unsigned, unsigned) = nullptr; // optional
};

struct OptionDefinition {
    std::string key;
    std::string description;
    std::vector<std::string> values;
};

// A value handed to the core stays at a stable address until the session stops.
struct Variable {
    std::string key;
    std::unique_ptr<char[]> value;
};

struct FrameBuffer {
    std::unique_ptr<uint32_t[]> pixels;
    int32_t width = 0;
    int32_t height = 0;
    size_t capacity = 0; // bytes
};

struct InputPort {
    std::atomic<uint32_t> current{0};   // caller's mask, bits 0-15
    std::atomic<uint32_t> edges{0};     // press edges 0-15, release edges 16-31
    std::atomic<uint32_t> latched{0};   // buttons 0-15, unobserved-change bits 16-31
    uint8_t hold[16] = {};
    std::atomic<uint32_t> left_stick{0}, right_stick{0}, triggers{0};
    std::atomic<uint32_t> left_stick_latched{0}, right_stick_latched{0}, triggers_latched{0};
    std::atomic<uint32_t> pointer_pos{0};
    std::atomic<int32_t> pointer_pressed{0};
    std::atomic<uint32_t> pointer_pos_latched{0};
    std::atomic<int32_t> pointer_pressed_latched{0};
    std::atomic<int32_t> tap_pending{0};
    std::atomic<int32_t> tap_latch{0};
};

} // namespace retro_bridge

struct lh_job {
    int32_t type = 0;
    void *buffer = nullptr;
    const void *data = nullptr;
    size_t size = 0;
    size_t size_result = 0;
    int32_t result = 0;
    uint32_t port = 0;
    uint32_t device = 0;
    int32_t done = 0;
};

struct lh_host {
    // Creation values
    int32_t pixel_layout = 0;
    lh_callbacks cb{};

    // Core binding
    void *library = nullptr;
    retro_bridge::CoreApi api{};
    std::atomic<int32_t> game_loaded{0};

    // Presentation values
    uint32_t width = 0, height = 0;
    double aspect = 0, fps = 0, sample_rate = 0;
    uint32_t rotation = 0;
    uint32_t last_width = 0, last_height = 0;
    double last_aspect = 0;

    // Owned path copies (all five set and freed together)
    std::optional<std::string> system_dir, save_dir, sram_path, core_path, rom_path;

    // Log capture
    std::mutex log_lock;
    int32_t log_capture = 0;
    char last_log_line[256] = {};
    char last_warning_line[256] = {};

    uint32_t pixel_format = RETRO_PIXEL_FORMAT_0RGB1555;
    int32_t alloc_failure = 0;

    // Unserved environment commands
    std::atomic<uint32_t> unserved[retro_bridge::kMaxUnserved] = {};
    std::atomic<int32_t> unserved_count{0};

    // Options
    std::mutex options_lock;
    std::vector<retro_bridge::OptionDefinition> option_defs;
    std::vector<retro_bridge::Variable> variables;
    std::vector<std::unique_ptr<char[]>> retired_values;
    int32_t variables_changed = 1;

    // Controller information and descriptors
    std::mutex controller_lock;
    std::array<std::vector<lh_controller_type>, retro_bridge::kPorts> controller_types;
    int32_t controller_port_count = 0;
    std::mutex descriptor_lock;
    std::vector<lh_input_descriptor> descriptors;
    std::atomic<uint32_t> port_device[retro_bridge::kPorts] = {};

    // Frames
    std::mutex frame_lock;
    retro_bridge::FrameBuffer front, back;
    int32_t new_frame = 0;

    // Hardware rendering
    lh_hw_backend hw_backend{};
    void *hw_user = nullptr;
    int32_t hw_installed = 0;
    retro_hw_render_callback hw_core{};
    lh_hw_context_request hw_request{};
    int32_t hw_requested = 0;
    int32_t hw_created = 0;
    std::atomic<int32_t> hw_active{0};
    std::atomic<int32_t> hw_lost{0};
    int32_t hw_preferred_known = 0;
    uint32_t hw_preferred = 0;

    // Audio ring
    std::mutex audio_lock;
    std::unique_ptr<int16_t[]> ring;
    int32_t ring_capacity = 0; // samples, even
    int32_t ring_read = 0, ring_write = 0, ring_fill = 0;
    std::atomic<int32_t> audio_paced{0};

    // Thread state
    std::thread thread;
    int32_t joinable = 0;
    int32_t held = 0;
    int32_t load_status = 0;
    int32_t probe = 0;
    std::atomic<int32_t> running{0}, paused{0}, fast_forward{1}, restart_request{0}, resume_reset{0},
        restart_generation{0}, shutdown_request{0};
    int64_t last_sram_write_ns = 0;

    // Job queue
    lh_job *jobs[retro_bridge::kMaxJobs] = {};
    int32_t job_count = 0;
    int32_t accepting_jobs = 0;
    std::mutex session_lock;
    std::condition_variable session_cv;

    // Input
    retro_bridge::InputPort ports[retro_bridge::kPorts];
    std::atomic<uint64_t> latch_thread{0};
    std::atomic<int32_t> latch_thread_known{0};
    std::atomic<int32_t> thread_mismatch{0};
    std::atomic<uint32_t> analog_read_mask{0};
    std::atomic<int32_t> core_read_input{0};
    std::atomic<int32_t> latch_count{0};
};

namespace retro_bridge {

// The process-wide current session; libretro callbacks carry no context.
extern std::atomic<lh_host *> g_session;

// Logging
void diagnostic_log(const char *format, ...) __attribute__((format(printf, 1, 2)));
void host_log(lh_host *host, const char *format, ...) __attribute__((format(printf, 2, 3)));
void copy_text(char *dst, size_t size, const char *src);
int64_t monotonic_ns();

// Session and thread
void emu_thread(lh_host *host); // also runs the option probe
bool submit_job(lh_host *host, lh_job &job);
void drain_jobs(lh_host *host);
void report_restart_failure(lh_host *host);

// Core loading and environment
int32_t open_core(lh_host *host);
int32_t load_content(lh_host *host);
void close_core(lh_host *host); // retro_deinit, dlclose, clear the table
bool environment_cb(unsigned cmd, void *data);
void notify_geometry(lh_host *host, uint32_t width, uint32_t height, float aspect);
void log_printf_cb(enum retro_log_level level, const char *format, ...);

// Frames and audio
void video_refresh_cb(const void *data, unsigned width, unsigned height, size_t pitch);
void audio_sample_cb(int16_t left, int16_t right);
size_t audio_batch_cb(const int16_t *data, size_t frames);
int32_t install_audio_ring(lh_host *host);

// Options and controller information
int32_t vars_set(lh_host *host, const char *key, const char *value);
const char *vars_get(lh_host *host, const char *key);
void free_option_definitions(lh_host *host);
void free_retired_values(lh_host *host);
bool env_set_variables(lh_host *host, const retro_variable *vars);
bool env_get_variable(lh_host *host, retro_variable *var);
bool env_get_variable_update(lh_host *host, bool *changed);
bool copy_controller_info(lh_host *host, const retro_controller_info *list);
bool copy_input_descriptors(lh_host *host, const retro_input_descriptor *list);
void discard_snapshots(lh_host *host);
bool controller_type_listed(lh_host *host, uint32_t port, uint32_t device);
bool run_device_job(lh_host *host, uint32_t port, uint32_t device);

// Save memory, save states, file system
void sram_load(lh_host *host);
void sram_flush(lh_host *host);
const retro_vfs_interface *vfs_interface();

// Hardware rendering
bool env_set_hw_render(lh_host *host, retro_hw_render_callback *record);
bool env_get_preferred_hw_render(lh_host *host, unsigned *out);
bool hw_check_framebuffer_size(lh_host *host, const retro_system_av_info &av);
bool hw_create_context(lh_host *host);
void hw_handle_loss(lh_host *host);
void hw_teardown(lh_host *host);
void hw_present(lh_host *host, unsigned width, unsigned height);

// Restart
int32_t restart_core(lh_host *host);

// Input
void input_poll_cb();
int16_t input_state_cb(unsigned port, unsigned device, unsigned index, unsigned id);
void latch_input(lh_host *host);
void input_resume_reset(lh_host *host);
void input_load_reset(lh_host *host);

} // namespace retro_bridge
