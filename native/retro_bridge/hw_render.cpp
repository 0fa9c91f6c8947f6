// Hardware-rendering negotiation through an optional backend installed by the embedding
// program. Without a backend every hardware-render request is refused.
#include "host_session.h"

#include <cstring>

namespace retro_bridge {

namespace {

uintptr_t hw_get_current_framebuffer()
{
    lh_host *h = g_session.load();
    if (!h || !h->hw_installed || !h->hw_created)
        return 0;
    const lh_hw_framebuffer fb = h->hw_backend.get_framebuffer(h->hw_user);
    return fb.status == 1 ? fb.id : 0;
}

retro_proc_address_t hw_get_proc_address(const char *name)
{
    lh_host *h = g_session.load();
    if (!h || !name || !h->hw_installed)
        return nullptr;
    return reinterpret_cast<retro_proc_address_t>(h->hw_backend.get_proc_address(h->hw_user, name));
}

int32_t api_for_context(unsigned type)
{
    switch (type) {
    case RETRO_HW_CONTEXT_OPENGL: return 3;
    case RETRO_HW_CONTEXT_OPENGLES2: return 1;
    case RETRO_HW_CONTEXT_OPENGL_CORE: return 4;
    default: return 2; // OPENGLES3, OPENGLES_VERSION
    }
}

void framebuffer_size(const retro_system_av_info &av, uint32_t &width, uint32_t &height)
{
    width = av.geometry.max_width ? av.geometry.max_width : av.geometry.base_width;
    height = av.geometry.max_height ? av.geometry.max_height : av.geometry.base_height;
}

} // namespace

bool env_set_hw_render(lh_host *h, retro_hw_render_callback *record)
{
    if (!record || !h->hw_installed)
        return false;
    const unsigned type = record->context_type;
    if (type < RETRO_HW_CONTEXT_OPENGL || type > RETRO_HW_CONTEXT_OPENGLES_VERSION) {
        host_log(h, "Core asked for hardware context type %u, which this host does not provide", type);
        return false;
    }
    lh_hw_context_request request{};
    request.api = api_for_context(type);
    request.version_major = record->version_major;
    request.version_minor = record->version_minor;
    request.depth = record->depth ? 1 : 0;
    request.stencil = (record->depth && record->stencil) ? 1 : 0;
    request.bottom_left_origin = record->bottom_left_origin ? 1 : 0;
    request.debug_context = record->debug_context ? 1 : 0;

    retro_system_av_info av{};
    h->api.get_system_av_info(&av);
    framebuffer_size(av, request.width, request.height);
    if (request.width > kMaxFrameSide || request.height > kMaxFrameSide) {
        host_log(h, "Core declared an unusable hardware framebuffer size %ux%u", av.geometry.max_width,
                 av.geometry.max_height);
        return false;
    }
    if (!h->hw_backend.can_provide(h->hw_user, &request)) {
        host_log(h, "Platform cannot provide the requested hardware context (api %d, %d.%d)", request.api,
                 static_cast<int>(request.version_major), static_cast<int>(request.version_minor));
        return false;
    }
    record->get_current_framebuffer = hw_get_current_framebuffer;
    record->get_proc_address = hw_get_proc_address;
    h->hw_core = *record;
    h->hw_request = request;
    h->hw_requested = 1;
    host_log(h, "Hardware rendering requested: api %d %d.%d, target %dx%d, depth %d stencil %d, bottom_left_origin %d",
             request.api, static_cast<int>(request.version_major), static_cast<int>(request.version_minor),
             static_cast<int>(request.width), static_cast<int>(request.height), request.depth, request.stencil,
             request.bottom_left_origin);
    return true;
}

bool env_get_preferred_hw_render(lh_host *h, unsigned *out)
{
    if (!out)
        return false;
    if (!h->hw_installed) {
        *out = RETRO_HW_CONTEXT_NONE;
        return false;
    }
    if (!h->hw_preferred_known) {
        lh_hw_context_request gles3{2, 3, 0, 0, 0, 0, 0, 640, 480};
        lh_hw_context_request gles2{1, 0, 0, 0, 0, 0, 0, 0, 0};
        if (h->hw_backend.can_provide(h->hw_user, &gles3))
            h->hw_preferred = RETRO_HW_CONTEXT_OPENGLES3;
        else if (h->hw_backend.can_provide(h->hw_user, &gles2))
            h->hw_preferred = RETRO_HW_CONTEXT_OPENGLES2;
        else
            h->hw_preferred = RETRO_HW_CONTEXT_NONE;
        h->hw_preferred_known = 1;
    }
    *out = h->hw_preferred;
    return false;
}

bool hw_check_framebuffer_size(lh_host *h, const retro_system_av_info &av)
{
    uint32_t width, height;
    framebuffer_size(av, width, height);
    if (width == 0 || height == 0 || width > kMaxFrameSide || height > kMaxFrameSide) {
        host_log(h, "Core declared an unusable hardware framebuffer size %ux%u", av.geometry.max_width,
                 av.geometry.max_height);
        return false;
    }
    h->hw_request.width = width;
    h->hw_request.height = height;
    return true;
}

bool hw_create_context(lh_host *h)
{
    if (!h->hw_requested || h->hw_created || !h->hw_installed)
        return true;
    bool ok = false;
    if (h->hw_backend.create_context(h->hw_user, &h->hw_request) != 0) {
        host_log(h, "Hardware context creation failed");
    } else {
        h->hw_created = 1;
        if (h->hw_backend.make_current(h->hw_user) != 0) {
            host_log(h, "Hardware context could not be made current");
            h->hw_backend.destroy_context(h->hw_user);
            h->hw_created = 0;
        } else {
            ok = true;
        }
    }
    if (ok) {
        h->hw_active.store(1);
        if (h->hw_core.context_reset)
            h->hw_core.context_reset();
        return true;
    }
    h->hw_requested = 0;
    return false;
}

void hw_handle_loss(lh_host *h)
{
    if (!h->hw_lost.exchange(0) || !h->hw_created)
        return;
    host_log(h, "Hardware context lost; re-issuing context_reset");
    if (h->hw_backend.make_current(h->hw_user) != 0) {
        host_log(h, "Could not make the hardware context current after a loss");
        return;
    }
    if (h->hw_core.context_reset)
        h->hw_core.context_reset();
}

void hw_teardown(lh_host *h)
{
    if (!h->hw_created) {
        h->hw_active.store(0);
        h->hw_requested = 0;
        return;
    }
    if (h->hw_core.context_destroy)
        h->hw_core.context_destroy();
    h->hw_backend.release_context(h->hw_user);
    h->hw_backend.destroy_context(h->hw_user);
    h->hw_requested = 0;
    h->hw_created = 0;
    h->hw_active.store(0);
    h->hw_lost.store(0);
    h->hw_core = retro_hw_render_callback{};
}

void hw_present(lh_host *h, unsigned width, unsigned height)
{
    h->hw_backend.present(h->hw_user, width, height, h->rotation);
}

} // namespace retro_bridge

using namespace retro_bridge;

extern "C" {

LH_API int32_t lh_set_hw_backend(lh_host *h, const lh_hw_backend *table, void *user)
{
    if (!h)
        return -1;
    if (!table) {
        h->hw_backend = lh_hw_backend{};
        h->hw_user = nullptr;
        h->hw_installed = 0;
        return 0;
    }
    if (table->struct_version != 1) {
        diagnostic_log("Rejected hw backend: struct_version %u, host speaks %u", table->struct_version, 1u);
        return -1;
    }
    if (!table->can_provide || !table->create_context || !table->destroy_context || !table->make_current ||
        !table->release_context || !table->get_framebuffer || !table->get_proc_address || !table->present) {
        diagnostic_log("Rejected hw backend: incomplete entry-point table");
        return -1;
    }
    h->hw_backend = *table;
    h->hw_user = user;
    h->hw_installed = 1;
    return 0;
}

LH_API int32_t lh_hw_active(lh_host *h) { return h ? h->hw_active.load() : 0; }

LH_API int32_t lh_hw_render_size(lh_host *h, int32_t *width, int32_t *height)
{
    if (!h || !h->hw_requested)
        return 0;
    if (width)
        *width = static_cast<int32_t>(h->hw_request.width);
    if (height)
        *height = static_cast<int32_t>(h->hw_request.height);
    return 1;
}

LH_API void lh_notify_hw_context_lost(lh_host *h)
{
    if (h)
        h->hw_lost.store(1);
}

} // extern "C"
