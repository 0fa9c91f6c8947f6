// Session life cycle, the emulation thread with its frame pacing, and the job queue.
#include "host_session.h"

#include <pthread.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <system_error>

extern "C" {
const double retro_bridgeVersionNumber = 1.0;
const unsigned char retro_bridgeVersionString[] = "retro_bridge 1.0";
}

namespace retro_bridge {

std::atomic<lh_host *> g_session{nullptr};

namespace {

constexpr int64_t kSramIntervalNs = 30'000'000'000LL;
constexpr int64_t kPausedSleepNs = 16'000'000LL;

void sleep_until_ns(int64_t deadline)
{
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(deadline / 1'000'000'000LL);
    ts.tv_nsec = static_cast<long>(deadline % 1'000'000'000LL);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

void free_paths(lh_host *h)
{
    h->system_dir.reset();
    h->save_dir.reset();
    h->sram_path.reset();
    h->core_path.reset();
    h->rom_path.reset();
}

bool game_id_is_safe(const char *id)
{
    // An empty id would make every such game share the file "<saveDir>/.srm".
    if (!id || !*id)
        return false;
    return !std::strchr(id, '/') && !std::strchr(id, '\\') && !std::strstr(id, "..");
}

// Tear-down after a failed content load or at the end of a probe.
void unload_after_failure(lh_host *h)
{
    hw_teardown(h);
    if (h->game_loaded) {
        if (h->api.unload_game)
            h->api.unload_game();
        h->game_loaded = 0;
    }
    close_core(h);
    discard_snapshots(h);
}

// Next deadline of the run loop (step "pace").
int64_t next_deadline(lh_host *h, int64_t base, int64_t period)
{
    if (!h->audio_paced.load())
        return base + period;
    int32_t fill;
    {
        std::lock_guard lock(h->audio_lock);
        fill = h->ring_fill;
    }
    const double rate = h->sample_rate;
    const double buffered = rate > 0 ? static_cast<double>(fill / 2) / rate : 0.0;
    if (rate <= 0 || buffered < 0.025)
        return monotonic_ns();
    double x = (buffered - 0.05) / 0.05;
    x = std::fmax(-0.25, std::fmin(0.25, x));
    return base + static_cast<int64_t>(static_cast<double>(period) * (1.0 + 0.1 * x));
}

void exit_sequence(lh_host *h)
{
    {
        std::lock_guard lock(h->session_lock);
        h->accepting_jobs = 0;
        h->game_loaded = 0;
        for (int i = 0; i < h->job_count; ++i)
            h->jobs[i]->done = 1;
        h->job_count = 0;
        h->session_cv.notify_all();
    }
    const bool core_shutdown = h->shutdown_request.load() != 0;
    if (!core_shutdown && h->library)
        sram_flush(h);
    hw_teardown(h);
    if (h->library) {
        h->api.unload_game();
        close_core(h);
    }
    discard_snapshots(h);
    if (core_shutdown && h->cb.shutdown)
        h->cb.shutdown(h->cb.user);
}

} // namespace

void emu_thread(lh_host *h)
{
    pthread_setname_np(pthread_self(), h->probe ? "retro_probe" : "retro_emu");

    int32_t rc = open_core(h);
    if (h->probe) {
        // The declared options, controller types and descriptors stay readable after a probe.
        if (rc == 0) {
            hw_teardown(h);
            if (h->game_loaded.exchange(0))
                h->api.unload_game();
            close_core(h);
        }
        std::lock_guard lock(h->session_lock);
        h->load_status = rc;
        h->session_cv.notify_all();
        return;
    }
    if (rc == 0) {
        rc = load_content(h);
        if (rc != 0)
            unload_after_failure(h);
    }
    {
        std::lock_guard lock(h->session_lock);
        h->load_status = rc;
        h->accepting_jobs = rc == 0;
        h->held = rc == 0;
        h->session_cv.notify_all();
    }
    if (rc != 0)
        return;

    // Held: content is loaded; jobs run (a state may be loaded before the first frame).
    {
        std::unique_lock lock(h->session_lock);
        while (h->held) {
            if (h->job_count > 0) {
                lock.unlock();
                drain_jobs(h);
                lock.lock();
            } else {
                h->session_cv.wait(lock);
            }
        }
    }

    const double fps = h->fps;
    const double period_d = fps > 0 ? 1'000'000'000.0 / fps : 16'666'666.67;
    const int64_t period = static_cast<int64_t>(period_d);
    int64_t base = monotonic_ns();
    if (h->running.load() && h->hw_requested && !h->hw_created && !hw_create_context(h) && h->cb.error) {
        h->running.store(0);
        h->cb.error(h->cb.user, "The graphics context for this core could not be created.");
    }

    while (h->running.load()) {
        hw_handle_loss(h);
        if (h->restart_request.exchange(0)) {
            if (restart_core(h) != 0)
                report_restart_failure(h);
            continue;
        }
        if (h->resume_reset.exchange(0))
            input_resume_reset(h);
        if (h->paused.load()) {
            sleep_until_ns(monotonic_ns() + kPausedSleepNs);
            drain_jobs(h);
            continue;
        }
        const int32_t factor = h->fast_forward.load();
        for (int32_t i = 0; i < factor && h->running.load(); ++i) {
            latch_input(h);
            h->api.run();
        }
        drain_jobs(h);
        if (!h->running.load())
            break;
        if (monotonic_ns() - h->last_sram_write_ns > kSramIntervalNs)
            sram_flush(h);

        const int64_t deadline = next_deadline(h, base, period);
        const int64_t now = monotonic_ns();
        if (deadline > now) {
            sleep_until_ns(deadline);
            base = deadline;
        } else {
            base = now;
        }
    }
    exit_sequence(h);
}

namespace {

int32_t start_thread(lh_host *h)
{
    std::lock_guard lock(h->session_lock);
    try {
        h->thread = std::thread(emu_thread, h);
    } catch (const std::system_error &) {
        return LH_ERR_NO_MEMORY;
    } catch (const std::bad_alloc &) {
        return LH_ERR_NO_MEMORY;
    }
    h->joinable = 1;
    return 0;
}

void join_thread(lh_host *h)
{
    {
        std::lock_guard lock(h->session_lock);
        if (!h->joinable)
            return;
    }
    h->thread.join();
    std::lock_guard lock(h->session_lock);
    h->joinable = 0;
}

} // namespace

int64_t monotonic_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

void diagnostic_log(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

void host_log(lh_host *host, const char *format, ...)
{
    if (!host || !host->cb.message)
        return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    host->cb.message(host->cb.user, buffer);
}

void copy_text(char *dst, size_t size, const char *src)
{
    if (size == 0)
        return;
    if (!src)
        src = "";
    size_t n = std::strlen(src);
    if (n > size - 1)
        n = size - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

void report_restart_failure(lh_host *h)
{
    static const char kText[] = "Failed to restart libretro core";
    if (h->cb.message)
        h->cb.message(h->cb.user, kText);
    if (h->cb.error)
        h->cb.error(h->cb.user, kText);
}

bool submit_job(lh_host *h, lh_job &job)
{
    std::unique_lock lock(h->session_lock);
    if (!h->accepting_jobs || h->job_count >= kMaxJobs)
        return false;
    h->jobs[h->job_count++] = &job;
    h->session_cv.notify_all();
    h->session_cv.wait(lock, [&] { return job.done != 0; });
    return true;
}

void drain_jobs(lh_host *h)
{
    lh_job *pending[kMaxJobs];
    int32_t count;
    {
        std::lock_guard lock(h->session_lock);
        count = h->job_count;
        for (int32_t i = 0; i < count; ++i)
            pending[i] = h->jobs[i];
        h->job_count = 0;
    }
    for (int32_t i = 0; i < count; ++i) {
        lh_job *job = pending[i];
        switch (job->type) {
        case JobReset:
            h->api.reset();
            job->result = 1;
            break;
        case JobRestart:
            job->result = restart_core(h) == 0;
            if (!job->result)
                report_restart_failure(h);
            break;
        case JobStateSize:
            job->size_result = h->api.serialize_size();
            job->result = 1;
            break;
        case JobSave:
            job->result = h->api.serialize(job->buffer, job->size) ? 1 : 0;
            break;
        case JobLoad:
            job->result = h->api.unserialize(job->data, job->size) ? 1 : 0;
            break;
        case JobDevice:
            job->result = run_device_job(h, job->port, job->device) ? 1 : 0;
            break;
        default:
            break;
        }
        std::lock_guard lock(h->session_lock);
        job->done = 1;
        h->session_cv.notify_all();
    }
}

} // namespace retro_bridge

using namespace retro_bridge;

extern "C" {

LH_API lh_host *lh_create(int32_t pixel_layout, lh_callbacks callbacks)
{
    lh_host *h = new (std::nothrow) lh_host();
    if (!h)
        return nullptr;
    h->pixel_layout = pixel_layout;
    h->cb = callbacks;
    h->fast_forward.store(1);
    h->pixel_format = RETRO_PIXEL_FORMAT_0RGB1555;
    h->variables_changed = 1;
    for (auto &device : h->port_device)
        device.store(RETRO_DEVICE_JOYPAD);
    return h;
}

LH_API int32_t lh_load(lh_host *h, const char *corePath, const char *romPath, const char *systemDir,
                       const char *saveDir, const char *gameId, const char *const *optionKeys,
                       const char *const *optionValues, int32_t optionCount, lh_av_info *out)
{
    if (!h || g_session.load())
        return LH_ERR_REFUSED;
    {
        std::lock_guard lock(h->session_lock);
        if (h->joinable)
            return LH_ERR_REFUSED; // a run of this session is still alive
    }
    input_load_reset(h);
    h->shutdown_request.store(0);
    h->resume_reset.store(0);
    for (auto &device : h->port_device)
        device.store(RETRO_DEVICE_JOYPAD);

    if (!game_id_is_safe(gameId))
        return LH_ERR_BAD_GAME_ID;
    if (!corePath || !romPath || !systemDir || !saveDir)
        return LH_ERR_REFUSED;
    if (optionCount > 0 && (!optionKeys || !optionValues))
        return LH_ERR_REFUSED;

    try {
        h->system_dir = systemDir;
        h->save_dir = saveDir;
        h->core_path = corePath;
        h->rom_path = romPath;
        std::string sram(saveDir);
        sram += '/';
        sram += gameId;
        sram += ".srm";
        h->sram_path = std::move(sram);
    } catch (const std::bad_alloc &) {
        free_paths(h);
        return LH_ERR_NO_MEMORY;
    }
    for (int32_t i = 0; i < optionCount; ++i) {
        if (!optionKeys[i] || !optionValues[i])
            continue;
        int32_t rc;
        {
            std::lock_guard lock(h->options_lock);
            rc = vars_set(h, optionKeys[i], optionValues[i]);
        }
        if (rc != 0) {
            free_paths(h);
            return LH_ERR_NO_MEMORY;
        }
    }

    lh_host *expected = nullptr;
    if (!g_session.compare_exchange_strong(expected, h)) {
        free_paths(h);
        return LH_ERR_REFUSED;
    }
    {
        std::lock_guard lock(h->session_lock);
        h->load_status = 1;
    }
    if (start_thread(h) != 0) {
        free_paths(h);
        g_session.store(nullptr);
        return LH_ERR_NO_MEMORY;
    }
    int32_t status;
    {
        std::unique_lock lock(h->session_lock);
        h->session_cv.wait(lock, [&] { return h->load_status != 1; });
        status = h->load_status;
    }
    if (status == 0) {
        if (out) {
            lh_av_info info{};
            info.width = h->width;
            info.height = h->height;
            info.aspect = h->aspect;
            info.fps = h->fps;
            info.sample_rate = h->sample_rate;
            info.rotation = h->rotation;
            std::memcpy(out, &info, sizeof info);
        }
        return 0;
    }
    join_thread(h);
    free_paths(h);
    g_session.store(nullptr);
    return status;
}

LH_API int32_t lh_start(lh_host *h)
{
    std::lock_guard lock(h->session_lock);
    if (h->held && !h->shutdown_request.load()) {
        h->held = 0;
        h->running.store(1);
        h->paused.store(0);
        h->session_cv.notify_all();
        return 0;
    }
    return (h->joinable && !h->held) ? 0 : LH_ERR_REFUSED;
}

LH_API int32_t lh_pause(lh_host *h) { return h->paused.exchange(1); }

LH_API int32_t lh_resume(lh_host *h)
{
    h->resume_reset.store(1);
    return h->paused.exchange(0);
}

LH_API int32_t lh_set_fast_forward(lh_host *h, int32_t factor)
{
    const int32_t requested = factor < 2 ? 1 : factor;
    h->fast_forward.exchange(requested > 8 ? 8 : requested);
    return requested;
}

LH_API int32_t lh_set_audio_paced(lh_host *h, int32_t paced) { return h->audio_paced.exchange(paced ? 1 : 0); }

LH_API void lh_stop(lh_host *h)
{
    {
        std::lock_guard lock(h->session_lock);
        h->running.store(0);
        h->held = 0;
        h->session_cv.notify_all();
    }
    join_thread(h);
    {
        std::lock_guard lock(h->options_lock);
        free_retired_values(h);
    }
    discard_snapshots(h);
    for (auto &device : h->port_device)
        device.store(RETRO_DEVICE_JOYPAD);
    lh_host *expected = h;
    g_session.compare_exchange_strong(expected, nullptr);
    free_paths(h);
}

LH_API void lh_destroy(lh_host *h)
{
    if (!h)
        return;
    bool joinable;
    {
        std::lock_guard lock(h->session_lock);
        joinable = h->joinable != 0;
    }
    if (joinable)
        lh_stop(h);
    delete h; // definitions, variables, snapshots, buffers and the ring go with the record
}

} // extern "C"
