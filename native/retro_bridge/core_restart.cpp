// Soft reset and full restart of the core (unload, reopen, reload the same content).
#include "host_session.h"

namespace retro_bridge {

namespace {

void fail_restart(lh_host *h)
{
    hw_teardown(h);
    if (h->library) {
        if (h->game_loaded)
            h->api.unload_game();
        close_core(h);
    }
    h->game_loaded = 0;
    h->running.store(0);
    h->restart_generation.fetch_add(1);
}

void reapply_devices(lh_host *h)
{
    for (uint32_t port = 0; port < kPorts; ++port) {
        const uint32_t device = h->port_device[port].load();
        if (device == RETRO_DEVICE_JOYPAD) {
            if (h->api.set_controller_port_device)
                h->api.set_controller_port_device(port, RETRO_DEVICE_JOYPAD);
        } else if (controller_type_listed(h, port, device)) {
            if (h->api.set_controller_port_device) {
                h->api.set_controller_port_device(port, device);
            } else {
                diagnostic_log("Controller device port=%d id=%u could not be reapplied; core has no "
                               "controller-device entry point",
                               static_cast<int>(port), device);
                h->port_device[port].store(RETRO_DEVICE_JOYPAD);
            }
        } else {
            diagnostic_log("Controller device port=%d id=%u is no longer advertised after restart; using Auto (%u)",
                           static_cast<int>(port), device, RETRO_DEVICE_JOYPAD);
            h->port_device[port].store(RETRO_DEVICE_JOYPAD);
            if (h->api.set_controller_port_device)
                h->api.set_controller_port_device(port, RETRO_DEVICE_JOYPAD);
        }
    }
}

} // namespace

int32_t restart_core(lh_host *h)
{
    if (!h->game_loaded) {
        h->restart_generation.fetch_add(1);
        return LH_ERR_REFUSED;
    }
    input_resume_reset(h);
    sram_flush(h);
    hw_teardown(h);
    h->api.unload_game();
    close_core(h);
    h->game_loaded = 0;
    input_load_reset(h);
    {
        std::lock_guard lock(h->options_lock);
        free_option_definitions(h);
        free_retired_values(h);
        h->variables_changed = 1;
    }
    int32_t rc = open_core(h);
    if (rc == 0)
        rc = load_content(h);
    if (rc != 0) {
        fail_restart(h);
        return rc;
    }
    if (h->running.load() && h->hw_requested && h->hw_installed && !hw_create_context(h)) {
        fail_restart(h);
        return LH_ERR_REFUSED;
    }
    reapply_devices(h);
    h->restart_generation.fetch_add(1);
    return 0;
}

} // namespace retro_bridge

using namespace retro_bridge;

extern "C" {

LH_API void lh_reset(lh_host *h)
{
    if (!h->game_loaded)
        return;
    lh_job job;
    job.type = JobReset;
    submit_job(h, job);
}

LH_API int32_t lh_restart(lh_host *h)
{
    if (!h->game_loaded)
        return -1;
    lh_job job;
    job.type = JobRestart;
    return submit_job(h, job) && job.result ? 0 : -1;
}

LH_API int32_t lh_restart_async(lh_host *h)
{
    if (!h || !h->running.load())
        return -1;
    h->restart_request.store(1);
    return 0;
}

LH_API int32_t lh_restart_generation(lh_host *h) { return h->restart_generation.load(); }

} // extern "C"
