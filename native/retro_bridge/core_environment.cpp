// Opening a core, loading content, and the libretro environment callback.
#include "host_session.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace retro_bridge {

namespace {

constexpr unsigned kExperimental = RETRO_ENVIRONMENT_EXPERIMENTAL;
constexpr unsigned kClearThreadWaits = 0x800003;

bool clear_all_thread_waits_cb(unsigned, void *) { return true; }

template <typename T> bool bind(void *library, const char *name, T &slot)
{
    slot = reinterpret_cast<T>(dlsym(library, name));
    return slot != nullptr;
}

void record_unserved(lh_host *h, unsigned cmd)
{
    const int32_t count = h->unserved_count.load();
    for (int32_t i = 0; i < count; ++i)
        if (h->unserved[i].load() == cmd)
            return;
    if (count < kMaxUnserved) {
        h->unserved[count].store(cmd);
        h->unserved_count.store(count + 1);
    }
    diagnostic_log("Environment command %u (0x%x) is not served by this host", cmd, cmd);
}

void pass_message(lh_host *h, const char *text)
{
    if (text && *text && h->cb.message)
        h->cb.message(h->cb.user, text);
}

bool set_rotation(lh_host *h, const unsigned *data)
{
    if (!data || *data > 3)
        return false;
    const uint32_t old_rotation = h->rotation;
    h->rotation = *data;
    diagnostic_log("SET_ROTATION rot=%u", *data);
    if ((old_rotation & 1) != (h->rotation & 1) && h->width > 0) {
        std::swap(h->width, h->height);
        h->last_width = h->width;
        h->last_height = h->height;
        h->last_aspect = h->aspect;
        if (h->cb.geometry)
            h->cb.geometry(h->cb.user, static_cast<int32_t>(h->width), static_cast<int32_t>(h->height), h->aspect);
    }
    return true;
}

// Reads the whole content file; -4 when it is missing, empty or unreadable.
int32_t read_content(const char *path, std::unique_ptr<unsigned char[]> &buffer, size_t &size)
{
    FILE *file = std::fopen(path, "rb");
    if (!file)
        return LH_ERR_CONTENT_READ;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        length = std::ftell(file);
    if (length <= 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return LH_ERR_CONTENT_READ;
    }
    buffer.reset(new (std::nothrow) unsigned char[static_cast<size_t>(length)]);
    if (!buffer || std::fread(buffer.get(), 1, static_cast<size_t>(length), file) != static_cast<size_t>(length)) {
        buffer.reset();
        std::fclose(file);
        return LH_ERR_CONTENT_READ;
    }
    std::fclose(file);
    size = static_cast<size_t>(length);
    return 0;
}

} // namespace

int32_t open_core(lh_host *h)
{
    void *library = dlopen(h->core_path->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char *error = dlerror();
        host_log(h, "Failed to load core '%s': %s", h->core_path->c_str(), error ? error : "unknown dlopen failure");
        return LH_ERR_CORE_OPEN;
    }
    CoreApi api;
    const bool ok = bind(library, "retro_set_environment", api.set_environment) &&
                    bind(library, "retro_set_video_refresh", api.set_video_refresh) &&
                    bind(library, "retro_set_audio_sample", api.set_audio_sample) &&
                    bind(library, "retro_set_audio_sample_batch", api.set_audio_sample_batch) &&
                    bind(library, "retro_set_input_poll", api.set_input_poll) &&
                    bind(library, "retro_set_input_state", api.set_input_state) &&
                    bind(library, "retro_init", api.init) && bind(library, "retro_deinit", api.deinit) &&
                    bind(library, "retro_get_system_info", api.get_system_info) &&
                    bind(library, "retro_get_system_av_info", api.get_system_av_info) &&
                    bind(library, "retro_load_game", api.load_game) &&
                    bind(library, "retro_unload_game", api.unload_game) && bind(library, "retro_run", api.run) &&
                    bind(library, "retro_reset", api.reset) &&
                    bind(library, "retro_serialize_size", api.serialize_size) &&
                    bind(library, "retro_serialize", api.serialize) &&
                    bind(library, "retro_unserialize", api.unserialize) &&
                    bind(library, "retro_get_memory_data", api.get_memory_data) &&
                    bind(library, "retro_get_memory_size", api.get_memory_size);
    if (!ok) {
        dlclose(library);
        h->api = CoreApi{};
        return LH_ERR_CORE_SYMBOL;
    }
    bind(library, "retro_set_controller_port_device", api.set_controller_port_device);
    h->library = library;
    h->api = api;

    h->pixel_format = RETRO_PIXEL_FORMAT_0RGB1555;
    h->rotation = 0;
    discard_snapshots(h);
    h->alloc_failure = 0;

    h->api.set_environment(environment_cb);
    h->api.set_video_refresh(video_refresh_cb);
    h->api.set_audio_sample(audio_sample_cb);
    h->api.set_audio_sample_batch(audio_batch_cb);
    h->api.set_input_poll(input_poll_cb);
    h->api.set_input_state(input_state_cb);
    h->api.init();
    return 0;
}

void close_core(lh_host *h)
{
    if (!h->library)
        return;
    if (h->api.deinit)
        h->api.deinit();
    dlclose(h->library);
    h->library = nullptr;
    h->api = CoreApi{};
}

int32_t load_content(lh_host *h)
{
    retro_system_info system{};
    h->api.get_system_info(&system);

    retro_game_info game{};
    game.path = h->rom_path->c_str();
    std::unique_ptr<unsigned char[]> content;
    if (!system.need_fullpath) {
        size_t size = 0;
        if (const int32_t rc = read_content(h->rom_path->c_str(), content, size); rc != 0)
            return rc;
        game.data = content.get();
        game.size = size;
    }

    {
        std::lock_guard lock(h->log_lock);
        h->last_log_line[0] = '\0';
        h->last_warning_line[0] = '\0';
        h->log_capture = 1;
    }
    const bool accepted = h->api.load_game(&game);
    char captured[256];
    {
        std::lock_guard lock(h->log_lock);
        h->log_capture = 0;
        copy_text(captured, sizeof captured, h->last_warning_line[0] ? h->last_warning_line : h->last_log_line);
    }
    content.reset();

    if (!accepted) {
        if (captured[0])
            host_log(h, "retro_load_game rejected '%s': %s", h->rom_path->c_str(), captured);
        else
            host_log(h, "retro_load_game rejected '%s' without a core diagnostic", h->rom_path->c_str());
        return LH_ERR_CONTENT_REJECTED;
    }
    if (h->shutdown_request.load()) {
        h->api.unload_game();
        return LH_ERR_SHUTDOWN_OR_AUDIO;
    }

    // libretro's stated default is a joypad on every port, but some cores read no input
    // until a device has been set, so set it explicitly after every load.
    if (h->api.set_controller_port_device)
        for (unsigned port = 0; port < kPorts; ++port)
            h->api.set_controller_port_device(port, RETRO_DEVICE_JOYPAD);

    retro_system_av_info av{};
    h->api.get_system_av_info(&av);
    if (h->hw_requested && !hw_check_framebuffer_size(h, av)) {
        h->api.unload_game();
        return LH_ERR_CONTENT_REJECTED;
    }

    h->width = av.geometry.base_width;
    h->height = av.geometry.base_height;
    if (av.geometry.aspect_ratio > 0)
        h->aspect = av.geometry.aspect_ratio;
    if (h->rotation == 1 || h->rotation == 3)
        std::swap(h->width, h->height);
    if (!(av.geometry.aspect_ratio > 0))
        h->aspect = static_cast<double>(h->width) / (h->height > 0 ? static_cast<double>(h->height) : 1.0);
    h->last_width = 0xFFFFFFFFu;
    h->last_height = 0xFFFFFFFFu;
    h->last_aspect = -1.0;
    h->fps = av.timing.fps > 0 ? av.timing.fps : 60.0;
    h->sample_rate = av.timing.sample_rate > 0 ? av.timing.sample_rate : 44100.0;

    if (const int32_t rc = install_audio_ring(h); rc != 0) {
        h->api.unload_game();
        return rc;
    }
    sram_load(h);
    h->game_loaded = 1;
    h->last_sram_write_ns = monotonic_ns();
    return h->alloc_failure ? LH_ERR_NO_MEMORY : 0;
}

void notify_geometry(lh_host *h, uint32_t width, uint32_t height, float aspect)
{
    if (width < 1 || width > kMaxFrameSide || height < 1 || height > kMaxFrameSide) {
        diagnostic_log("Rejected geometry %ux%u (out of bounds)", width, height);
        return;
    }
    h->width = width;
    h->height = height;
    if (aspect > 0)
        h->aspect = aspect;
    if (h->rotation == 1 || h->rotation == 3)
        std::swap(h->width, h->height);
    if (!(aspect > 0))
        h->aspect = static_cast<double>(h->width) / static_cast<double>(h->height);
    if (h->width == h->last_width && h->height == h->last_height && h->aspect == h->last_aspect)
        return;
    h->last_width = h->width;
    h->last_height = h->height;
    h->last_aspect = h->aspect;
    if (h->cb.geometry)
        h->cb.geometry(h->cb.user, static_cast<int32_t>(h->width), static_cast<int32_t>(h->height), h->aspect);
}

void log_printf_cb(enum retro_log_level level, const char *format, ...)
{
    if (!format)
        return;
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (lh_host *h = g_session.load()) {
        std::lock_guard lock(h->log_lock);
        if (h->log_capture) {
            copy_text(h->last_log_line, sizeof h->last_log_line, line);
            size_t n = std::strlen(h->last_log_line);
            while (n > 0 && (h->last_log_line[n - 1] == '\n' || h->last_log_line[n - 1] == '\r'))
                h->last_log_line[--n] = '\0';
            if (level >= RETRO_LOG_WARN)
                copy_text(h->last_warning_line, sizeof h->last_warning_line, h->last_log_line);
        }
    }
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

bool environment_cb(unsigned cmd, void *data)
{
    lh_host *h = g_session.load();
    if (!h)
        return false;
    switch (cmd) {
    case RETRO_ENVIRONMENT_SET_ROTATION:
        return set_rotation(h, static_cast<const unsigned *>(data));
    case RETRO_ENVIRONMENT_GET_CAN_DUPE:
        if (data)
            *static_cast<bool *>(data) = true;
        return true;
    case RETRO_ENVIRONMENT_SET_MESSAGE:
        if (data)
            pass_message(h, static_cast<const retro_message *>(data)->msg);
        return true;
    case RETRO_ENVIRONMENT_SHUTDOWN:
        h->shutdown_request.store(1);
        h->running.store(0);
        return true;
    case RETRO_ENVIRONMENT_SET_PERFORMANCE_LEVEL:
        return true;
    case RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY:
        if (!data || !h->system_dir)
            return false;
        *static_cast<const char **>(data) = h->system_dir->c_str();
        return true;
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT: {
        if (!data)
            return false;
        const auto format = *static_cast<const retro_pixel_format *>(data);
        if (format != RETRO_PIXEL_FORMAT_0RGB1555 && format != RETRO_PIXEL_FORMAT_XRGB8888 &&
            format != RETRO_PIXEL_FORMAT_RGB565)
            return false;
        h->pixel_format = static_cast<uint32_t>(format);
        return true;
    }
    case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
        if (!data)
            return false;
        return copy_input_descriptors(h, static_cast<const retro_input_descriptor *>(data));
    case RETRO_ENVIRONMENT_SET_HW_RENDER:
        return env_set_hw_render(h, static_cast<retro_hw_render_callback *>(data));
    case RETRO_ENVIRONMENT_GET_VARIABLE:
        return env_get_variable(h, static_cast<retro_variable *>(data));
    case RETRO_ENVIRONMENT_SET_VARIABLES:
        if (!data)
            return false;
        return env_set_variables(h, static_cast<const retro_variable *>(data));
    case RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE:
        return env_get_variable_update(h, static_cast<bool *>(data));
    case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
        if (!data)
            return false;
        static_cast<retro_log_callback *>(data)->log = log_printf_cb;
        return true;
    case RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY:
        if (!data || !h->save_dir)
            return false;
        *static_cast<const char **>(data) = h->save_dir->c_str();
        return true;
    case RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO: {
        if (!data)
            return false;
        const auto *av = static_cast<const retro_system_av_info *>(data);
        notify_geometry(h, av->geometry.base_width, av->geometry.base_height, av->geometry.aspect_ratio);
        return true;
    }
    case RETRO_ENVIRONMENT_SET_CONTROLLER_INFO:
        if (!data)
            return false;
        return copy_controller_info(h, static_cast<const retro_controller_info *>(data));
    case RETRO_ENVIRONMENT_SET_GEOMETRY: {
        if (!data)
            return false;
        const auto *geometry = static_cast<const retro_game_geometry *>(data);
        notify_geometry(h, geometry->base_width, geometry->base_height, geometry->aspect_ratio);
        return true;
    }
    case RETRO_ENVIRONMENT_GET_LANGUAGE:
        if (data)
            *static_cast<unsigned *>(data) = RETRO_LANGUAGE_ENGLISH;
        return true;
    case RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION:
        if (data)
            *static_cast<unsigned *>(data) = 0;
        return true;
    case RETRO_ENVIRONMENT_GET_PREFERRED_HW_RENDER:
        return env_get_preferred_hw_render(h, static_cast<unsigned *>(data));
    case RETRO_ENVIRONMENT_GET_MESSAGE_INTERFACE_VERSION:
        if (data)
            *static_cast<unsigned *>(data) = 1;
        return true;
    case RETRO_ENVIRONMENT_SET_MESSAGE_EXT: {
        if (!data)
            return false;
        const auto *message = static_cast<const retro_message_ext *>(data);
        if (message->target != RETRO_MESSAGE_TARGET_LOG)
            pass_message(h, message->msg);
        return true;
    }
    case RETRO_ENVIRONMENT_GET_VFS_INTERFACE: {
        auto *info = static_cast<retro_vfs_interface_info *>(data);
        if (!info || info->required_interface_version > 3)
            return false;
        info->required_interface_version = 3;
        info->iface = const_cast<retro_vfs_interface *>(vfs_interface());
        return true;
    }
    case RETRO_ENVIRONMENT_GET_AUDIO_VIDEO_ENABLE:
        if (data)
            *static_cast<int *>(data) = 3;
        return true;
    case RETRO_ENVIRONMENT_GET_FASTFORWARDING:
        if (data)
            *static_cast<bool *>(data) = h->fast_forward.load() >= 2;
        return true;
    case RETRO_ENVIRONMENT_GET_INPUT_BITMASKS:
        return true;
    case kClearThreadWaits:
        if (!data)
            return false;
        *reinterpret_cast<bool (**)(unsigned, void *)>(data) = clear_all_thread_waits_cb;
        return true;
    default:
        (void)kExperimental;
        record_unserved(h, cmd);
        return false;
    }
}

} // namespace retro_bridge

extern "C" LH_API int32_t lh_test_unhandled_env_count(lh_host *h) { return h ? h->unserved_count.load() : 0; }
