// Four input ports published lock-free by the caller and latched once per emulated frame,
// so that every button change is shown to the core for at least one frame.
#include "host_session.h"

#include <pthread.h>

namespace retro_bridge {

namespace {

constexpr uint32_t kButtons = 0xFFFFu;

inline uint32_t pack(int16_t high, int16_t low)
{
    return (static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16) | static_cast<uint16_t>(low);
}
inline int16_t high_half(uint32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v >> 16)); }
inline int16_t low_half(uint32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF)); }

uint64_t this_thread_id() { return static_cast<uint64_t>(pthread_self()); }

void clear_unobserved(InputPort &port, uint32_t buttons)
{
    uint32_t word = port.latched.load();
    while ((word >> 16) & buttons) {
        const uint32_t next = word & ~(buttons << 16);
        if (port.latched.compare_exchange_weak(word, next))
            break;
    }
}

void copy_published(lh_host *h)
{
    for (InputPort &port : h->ports) {
        port.left_stick_latched.store(port.left_stick.load());
        port.right_stick_latched.store(port.right_stick.load());
        port.triggers_latched.store(port.triggers.load());
        port.pointer_pos_latched.store(port.pointer_pos.load());
        port.pointer_pressed_latched.store(port.pointer_pressed.load() | port.tap_latch.load());
    }
}

void publish_mask(InputPort &port, uint16_t mask)
{
    const uint32_t old = port.current.exchange(mask);
    if (old != mask) {
        const uint32_t released = old & ~static_cast<uint32_t>(mask) & kButtons;
        const uint32_t pressed = ~old & mask & kButtons;
        port.edges.fetch_or((released << 16) | pressed);
    }
}

int16_t read_button(InputPort &port, unsigned id)
{
    clear_unobserved(port, 1u << id);
    return static_cast<int16_t>((port.latched.load() >> id) & 1u);
}

void latch_port(InputPort &port)
{
    const uint32_t edges = port.edges.exchange(0);
    const uint32_t P = edges & kButtons;
    const uint32_t R = edges >> 16;
    const uint32_t C = port.current.load() & kButtons;
    const uint32_t word = port.latched.load();
    const uint32_t L = word & kButtons;
    const uint32_t U = word >> 16;

    const uint32_t new_press = P & ~L & ~U & kButtons;
    const uint32_t new_release = R & L & ~U & kButtons;
    const uint32_t keep_press = ((new_press & R & C) | (((L & R) | U) & P)) & kButtons;
    const uint32_t keep_release = ((new_release & ~C & P) | (((~L & P) | U) & R)) & kButtons;
    if (keep_press | keep_release)
        port.edges.fetch_or((keep_release << 16) | keep_press);

    const uint32_t changed = new_press | new_release;
    if (changed) {
        uint32_t current = port.latched.load();
        while (true) {
            const uint32_t buttons = ((current & kButtons) | new_press) & ~new_release & kButtons;
            const uint32_t unobserved = (current >> 16) | changed;
            if (port.latched.compare_exchange_weak(current, (unobserved << 16) | buttons))
                break;
        }
    }

    const uint32_t unobserved = port.latched.load() >> 16;
    for (unsigned b = 0; b < 16; ++b) {
        if (!(unobserved & (1u << b)))
            continue;
        if (changed & (1u << b)) {
            port.hold[b] = 1;
        } else if (++port.hold[b] >= 5) {
            // A change the core never reads blocks later changes of the button for at most four frames.
            port.hold[b] = 0;
            clear_unobserved(port, 1u << b);
        }
    }
    port.tap_latch.store(port.tap_pending.exchange(0));
}

} // namespace

void latch_input(lh_host *h)
{
    for (InputPort &port : h->ports)
        latch_port(port);
    copy_published(h);
    if (h->core_read_input.exchange(0) && h->latch_count.load() < 2)
        h->latch_count.fetch_add(1);
}

void input_resume_reset(lh_host *h)
{
    for (InputPort &port : h->ports) {
        port.edges.store(0);
        port.latched.store(port.current.load() & kButtons);
        for (auto &counter : port.hold)
            counter = 0;
    }
}

void input_load_reset(lh_host *h)
{
    input_resume_reset(h);
    for (InputPort &port : h->ports) {
        for (auto *value : {&port.left_stick, &port.right_stick, &port.triggers, &port.left_stick_latched,
                            &port.right_stick_latched, &port.triggers_latched, &port.pointer_pos,
                            &port.pointer_pos_latched})
            value->store(0);
        port.pointer_pressed.store(0);
        port.pointer_pressed_latched.store(0);
        port.tap_pending.store(0);
        port.tap_latch.store(0);
    }
    h->analog_read_mask.store(0);
    h->core_read_input.store(0);
    h->latch_count.store(0);
}

void input_poll_cb()
{
    lh_host *h = g_session.load();
    if (!h)
        return;
    h->latch_thread.store(this_thread_id());
    h->latch_thread_known.store(1);
    copy_published(h);
}

int16_t input_state_cb(unsigned port_index, unsigned device, unsigned index, unsigned id)
{
    lh_host *h = g_session.load();
    if (!h || port_index >= kPorts)
        return 0;
    if (h->latch_thread_known.load()) {
        const uint64_t latched_on = h->latch_thread.load();
        const uint64_t self = this_thread_id();
        if (self != latched_on && h->thread_mismatch.fetch_add(1) == 0)
            diagnostic_log("Core reads input on thread %llu but it was latched on %llu; the published frame is "
                           "atomic, so this is safe - noted because any non-atomic state added alongside it would "
                           "not be",
                           static_cast<unsigned long long>(self), static_cast<unsigned long long>(latched_on));
    }
    h->core_read_input.store(1);
    InputPort &port = h->ports[port_index];

    switch (device & RETRO_DEVICE_MASK) {
    case RETRO_DEVICE_JOYPAD:
        if (id < 16)
            return read_button(port, id);
        if (id == RETRO_DEVICE_ID_JOYPAD_MASK) {
            clear_unobserved(port, kButtons);
            return static_cast<int16_t>(port.latched.load() & kButtons);
        }
        return 0;
    case RETRO_DEVICE_ANALOG:
        if (index == RETRO_DEVICE_INDEX_ANALOG_LEFT || index == RETRO_DEVICE_INDEX_ANALOG_RIGHT) {
            const uint32_t bit = 1u << port_index;
            if (!(h->analog_read_mask.load() & bit))
                h->analog_read_mask.fetch_or(bit);
            const uint32_t stick = index == RETRO_DEVICE_INDEX_ANALOG_LEFT ? port.left_stick_latched.load()
                                                                           : port.right_stick_latched.load();
            if (id == RETRO_DEVICE_ID_ANALOG_X)
                return high_half(stick);
            if (id == RETRO_DEVICE_ID_ANALOG_Y)
                return low_half(stick);
            return 0;
        }
        if (index == RETRO_DEVICE_INDEX_ANALOG_BUTTON) {
            if (id == RETRO_DEVICE_ID_JOYPAD_L2)
                return high_half(port.triggers_latched.load());
            if (id == RETRO_DEVICE_ID_JOYPAD_R2)
                return low_half(port.triggers_latched.load());
            if (id < 16)
                return read_button(port, id) ? 0x7FFF : 0;
        }
        return 0;
    case RETRO_DEVICE_POINTER:
        if (index != 0)
            return 0;
        switch (id) {
        case RETRO_DEVICE_ID_POINTER_X: return high_half(port.pointer_pos_latched.load());
        case RETRO_DEVICE_ID_POINTER_Y: return low_half(port.pointer_pos_latched.load());
        case RETRO_DEVICE_ID_POINTER_PRESSED:
        case RETRO_DEVICE_ID_POINTER_COUNT: return port.pointer_pressed_latched.load() ? 1 : 0;
        default: return 0;
        }
    default:
        return 0;
    }
}

} // namespace retro_bridge

using namespace retro_bridge;

extern "C" {

LH_API void lh_set_input(lh_host *h, uint32_t port, uint16_t mask)
{
    if (!h || port >= kPorts)
        return;
    publish_mask(h->ports[port], mask);
}

LH_API void lh_set_pad_state(lh_host *h, uint32_t port, uint16_t mask, int16_t left_x, int16_t left_y,
                             int16_t right_x, int16_t right_y, int16_t l2, int16_t r2)
{
    if (!h || port >= kPorts)
        return;
    InputPort &p = h->ports[port];
    p.left_stick.exchange(pack(left_x, left_y));
    p.right_stick.exchange(pack(right_x, right_y));
    p.triggers.exchange(pack(l2, r2));
    publish_mask(p, mask);
}

LH_API void lh_set_pointer(lh_host *h, uint32_t port, int32_t pressed, int16_t x, int16_t y)
{
    if (!h || port >= kPorts)
        return;
    InputPort &p = h->ports[port];
    if (pressed) {
        p.pointer_pos.store(pack(x, y));
        if (p.pointer_pressed.exchange(1) == 0)
            p.tap_pending.store(1);
    } else {
        p.pointer_pressed.store(0);
    }
}

LH_API int32_t lh_test_poll_input(lh_host *h)
{
    if (!h)
        return 0;
    if (h->resume_reset.exchange(0))
        input_resume_reset(h);
    latch_input(h);
    return 0;
}

LH_API int32_t lh_test_core_poll_input(lh_host *h)
{
    if (!h)
        return 0;
    copy_published(h);
    return 0;
}

LH_API uint16_t lh_test_read_input(lh_host *h, uint32_t port)
{
    if (!h || port >= kPorts)
        return 0;
    return static_cast<uint16_t>(h->ports[port].latched.load() & kButtons);
}

LH_API int16_t lh_test_read_analog(lh_host *h, uint32_t port, uint32_t index, uint32_t axis)
{
    if (!h || port >= kPorts || index > 1)
        return 0;
    const uint32_t stick = index == 0 ? h->ports[port].left_stick_latched.load() : h->ports[port].right_stick_latched.load();
    return axis == 0 ? high_half(stick) : low_half(stick);
}

LH_API uint16_t lh_test_read_trigger(lh_host *h, uint32_t port, int32_t which)
{
    if (!h || port >= kPorts)
        return 0;
    const uint32_t triggers = h->ports[port].triggers_latched.load();
    return static_cast<uint16_t>(which ? (triggers & 0xFFFF) : (triggers >> 16));
}

LH_API int16_t lh_test_read_pointer(lh_host *h, uint32_t port, int32_t which)
{
    if (!h || port >= kPorts)
        return 0;
    const InputPort &p = h->ports[port];
    if (which == 2)
        return static_cast<int16_t>(p.pointer_pressed_latched.load());
    return which == 1 ? low_half(p.pointer_pos_latched.load()) : high_half(p.pointer_pos_latched.load());
}

LH_API int32_t lh_test_observe_input_id(lh_host *h, uint32_t port, uint32_t id)
{
    if (!h || port >= kPorts || id >= 16)
        return 0;
    return read_button(h->ports[port], id);
}

LH_API uint16_t lh_test_observe_input(lh_host *h, uint32_t port)
{
    if (!h || port >= kPorts)
        return 0;
    clear_unobserved(h->ports[port], kButtons);
    return static_cast<uint16_t>(h->ports[port].latched.load() & kButtons);
}

LH_API int32_t lh_test_input_thread_mismatch(lh_host *h) { return h ? h->thread_mismatch.load() : 0; }

} // extern "C"
