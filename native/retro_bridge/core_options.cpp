// Core options, the option probe, controller types per port and input descriptors.
#include "host_session.h"

#include <cstring>
#include <new>
#include <system_error>

namespace retro_bridge {

namespace {

std::unique_ptr<char[]> dup_text(const char *text)
{
    const size_t n = std::strlen(text);
    std::unique_ptr<char[]> copy(new (std::nothrow) char[n + 1]);
    if (copy)
        std::memcpy(copy.get(), text, n + 1);
    return copy;
}

// Splits "Description; a|b|c" into its description and non-empty values.
OptionDefinition parse_declaration(const char *key, const char *value)
{
    OptionDefinition def;
    def.key = key;
    const char *separator = std::strstr(value, "; ");
    if (!separator) {
        def.description = key;
        return def;
    }
    def.description.assign(value, separator);
    const char *cursor = separator + 2;
    while (true) {
        const char *bar = std::strchr(cursor, '|');
        const char *end = bar ? bar : cursor + std::strlen(cursor);
        if (end > cursor)
            def.values.emplace_back(cursor, end);
        if (!bar)
            break;
        cursor = bar + 1;
    }
    return def;
}

} // namespace

int32_t vars_set(lh_host *h, const char *key, const char *value)
{
    for (Variable &var : h->variables) {
        if (var.key == key) {
            std::unique_ptr<char[]> copy = dup_text(value);
            if (!copy)
                return -1;
            try {
                h->retired_values.push_back(std::move(var.value));
            } catch (const std::bad_alloc &) {
                h->alloc_failure = 1; // the old value leaks rather than dangle under the core
                (void)var.value.release();
            }
            var.value = std::move(copy);
            return 0;
        }
    }
    try {
        Variable var;
        var.key = key;
        var.value = dup_text(value);
        if (!var.value)
            return -1;
        h->variables.push_back(std::move(var));
    } catch (const std::bad_alloc &) {
        return -1;
    }
    return 0;
}

const char *vars_get(lh_host *h, const char *key)
{
    for (const Variable &var : h->variables)
        if (var.key == key)
            return var.value.get();
    return nullptr;
}

void free_option_definitions(lh_host *h) { h->option_defs.clear(); }

void free_retired_values(lh_host *h) { h->retired_values.clear(); }

bool env_set_variables(lh_host *h, const retro_variable *vars)
{
    std::lock_guard lock(h->options_lock);
    for (const retro_variable *v = vars; v->key && v->value; ++v) {
        try {
            OptionDefinition def = parse_declaration(v->key, v->value);
            const bool has_default = !def.values.empty();
            std::string first = has_default ? def.values.front() : std::string();
            h->option_defs.push_back(std::move(def));
            if (has_default && !vars_get(h, v->key) && vars_set(h, v->key, first.c_str()) != 0)
                h->alloc_failure = 1;
        } catch (const std::bad_alloc &) {
            h->alloc_failure = 1;
        }
    }
    h->variables_changed = 1;
    return true;
}

bool env_get_variable(lh_host *h, retro_variable *var)
{
    if (!var || !var->key)
        return false;
    std::lock_guard lock(h->options_lock);
    var->value = vars_get(h, var->key);
    return var->value != nullptr;
}

bool env_get_variable_update(lh_host *h, bool *changed)
{
    std::lock_guard lock(h->options_lock);
    const bool flag = h->variables_changed != 0;
    h->variables_changed = 0;
    if (changed)
        *changed = flag;
    return true;
}

bool copy_controller_info(lh_host *h, const retro_controller_info *list)
{
    std::array<std::vector<lh_controller_type>, kPorts> table;
    int64_t entries = 0;
    try {
        for (const retro_controller_info *entry = list; entry->types; ++entry, ++entries) {
            if (entries >= INT32_MAX) {
                diagnostic_log("Rejected controller info with too many ports");
                return false;
            }
            const int port = static_cast<int>(entries);
            const bool supported = port < kPorts;
            const char *suffix = supported ? "" : " (unsupported port)";
            if (supported && entry->num_types > 0) {
                try {
                    table[port].resize(entry->num_types);
                } catch (const std::bad_alloc &) {
                    diagnostic_log("Failed to copy controller info for port %d", port);
                    return false;
                }
            }
            for (unsigned i = 0; i < entry->num_types; ++i) {
                const retro_controller_description &type = entry->types[i];
                if (supported) {
                    table[port][i].id = type.id;
                    copy_text(table[port][i].description, sizeof table[port][i].description, type.desc);
                }
                diagnostic_log("Controller capability port=%d id=%u label='%s'%s", port, type.id,
                               (type.desc && *type.desc) ? type.desc : "(unnamed)", suffix);
            }
        }
    } catch (const std::bad_alloc &) {
        diagnostic_log("Failed to allocate controller info snapshot");
        return false;
    }
    {
        std::lock_guard lock(h->controller_lock);
        std::swap(h->controller_types, table);
        h->controller_port_count = static_cast<int32_t>(entries < kPorts ? entries : kPorts);
    }
    return true; // the old table goes with `table`, after the lock
}

bool copy_input_descriptors(lh_host *h, const retro_input_descriptor *list)
{
    int64_t count = 0;
    while (list[count].description) {
        if (++count >= INT32_MAX) {
            diagnostic_log("Rejected input descriptors with too many entries");
            return false;
        }
    }
    std::vector<lh_input_descriptor> snapshot;
    try {
        snapshot.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc &) {
        diagnostic_log("Failed to allocate input descriptor snapshot");
        return false;
    }
    for (int64_t i = 0; i < count; ++i) {
        snapshot[i] = lh_input_descriptor{list[i].port, list[i].device, list[i].index, list[i].id, {}};
        copy_text(snapshot[i].description, sizeof snapshot[i].description, list[i].description);
    }
    diagnostic_log("SET_INPUT_DESCRIPTORS: %d entries", static_cast<int>(count));
    for (int64_t i = 0; i < count && i < 8; ++i)
        diagnostic_log("  descriptor port=%u device=%u index=%u id=%u '%s'", snapshot[i].port, snapshot[i].device,
                       snapshot[i].index, snapshot[i].id, snapshot[i].description);
    {
        std::lock_guard lock(h->descriptor_lock);
        std::swap(h->descriptors, snapshot);
    }
    return true;
}

void discard_snapshots(lh_host *h)
{
    std::array<std::vector<lh_controller_type>, kPorts> old_types;
    std::vector<lh_input_descriptor> old_descriptors;
    {
        std::lock_guard lock(h->controller_lock);
        std::swap(old_types, h->controller_types);
        h->controller_port_count = 0;
    }
    {
        std::lock_guard lock(h->descriptor_lock);
        std::swap(old_descriptors, h->descriptors);
    }
}

bool controller_type_listed(lh_host *h, uint32_t port, uint32_t device)
{
    if (port >= kPorts)
        return false;
    std::lock_guard lock(h->controller_lock);
    for (const lh_controller_type &type : h->controller_types[port])
        if (type.id == device)
            return true;
    return false;
}

bool run_device_job(lh_host *h, uint32_t port, uint32_t device)
{
    if (!h->api.set_controller_port_device || port >= kPorts)
        return false;
    h->api.set_controller_port_device(port, device);
    h->port_device[port].store(device);
    h->analog_read_mask.store(0);
    h->core_read_input.store(0);
    h->latch_count.store(0);
    return true;
}

} // namespace retro_bridge

using namespace retro_bridge;

extern "C" {

LH_API int32_t lh_option_count(lh_host *h)
{
    std::lock_guard lock(h->options_lock);
    return static_cast<int32_t>(h->option_defs.size());
}

LH_API int32_t lh_get_option(lh_host *h, int32_t index, lh_option *out)
{
    if (!h || !out || index < 0)
        return -1;
    std::lock_guard lock(h->options_lock);
    if (static_cast<size_t>(index) >= h->option_defs.size())
        return -1;
    const OptionDefinition &def = h->option_defs[static_cast<size_t>(index)];
    const char *current = vars_get(h, def.key.c_str());
    if (!current)
        current = def.values.empty() ? "" : def.values.front().c_str();
    copy_text(out->key, sizeof out->key, def.key.c_str());
    copy_text(out->description, sizeof out->description, def.description.c_str());
    copy_text(out->current_value, sizeof out->current_value, current);
    const size_t n = def.values.size() < 64 ? def.values.size() : 64;
    for (size_t i = 0; i < n; ++i)
        copy_text(out->values[i], sizeof out->values[i], def.values[i].c_str());
    out->value_count = static_cast<int32_t>(n);
    return 0;
}

LH_API void lh_set_option(lh_host *h, const char *key, const char *value)
{
    if (!h || !key || !value)
        return;
    std::lock_guard lock(h->options_lock);
    if (vars_set(h, key, value) == 0)
        h->variables_changed = 1;
    else
        host_log(h, "Failed to set option %s (allocation failure)", key);
}

LH_API int32_t lh_probe_options(lh_host *h, const char *corePath, const char *systemDir)
{
    if (!h || !corePath || !systemDir || g_session.load())
        return LH_ERR_REFUSED;
    {
        std::lock_guard lock(h->options_lock);
        free_option_definitions(h);
    }
    try {
        h->system_dir = systemDir;
        h->core_path = corePath;
    } catch (const std::bad_alloc &) {
        h->system_dir.reset();
        h->core_path.reset();
        return LH_ERR_NO_MEMORY;
    }
    lh_host *expected = nullptr;
    if (!g_session.compare_exchange_strong(expected, h)) {
        h->system_dir.reset();
        h->core_path.reset();
        return LH_ERR_REFUSED;
    }
    h->probe = 1;
    int32_t result;
    try {
        std::thread probe(emu_thread, h);
        probe.join();
        std::lock_guard lock(h->session_lock);
        result = h->load_status;
    } catch (const std::system_error &) {
        result = LH_ERR_NO_MEMORY;
    }
    h->probe = 0;
    h->system_dir.reset();
    h->core_path.reset();
    g_session.store(nullptr);
    return result;
}

LH_API int32_t lh_controller_type_count(lh_host *h, int32_t port)
{
    if (!h || port < 0 || port >= kPorts)
        return 0;
    std::lock_guard lock(h->controller_lock);
    if (port >= h->controller_port_count)
        return 0;
    return static_cast<int32_t>(h->controller_types[static_cast<size_t>(port)].size());
}

LH_API int32_t lh_get_controller_type(lh_host *h, int32_t port, int32_t index, lh_controller_type *out)
{
    if (!h || !out || port < 0 || index < 0 || port >= kPorts)
        return -1;
    std::lock_guard lock(h->controller_lock);
    const auto &types = h->controller_types[static_cast<size_t>(port)];
    if (port >= h->controller_port_count || static_cast<size_t>(index) >= types.size())
        return -1;
    *out = types[static_cast<size_t>(index)];
    return 0;
}

LH_API int32_t lh_set_controller_type(lh_host *h, uint32_t port, uint32_t device)
{
    if (!h || port >= kPorts)
        return -1;
    int32_t replaced = 0;
    if (device != RETRO_DEVICE_JOYPAD && !controller_type_listed(h, port, device)) {
        diagnostic_log("Controller device port=%d id=%u was not advertised; using Auto (%u)", static_cast<int>(port),
                       device, RETRO_DEVICE_JOYPAD);
        device = RETRO_DEVICE_JOYPAD;
        replaced = 1;
    }
    lh_job job;
    job.type = JobDevice;
    job.port = port;
    job.device = device;
    if (!submit_job(h, job) || !job.result)
        return -1;
    return replaced;
}

LH_API int32_t lh_input_descriptor_count(lh_host *h)
{
    if (!h)
        return 0;
    std::lock_guard lock(h->descriptor_lock);
    return static_cast<int32_t>(h->descriptors.size());
}

LH_API int32_t lh_get_input_descriptor(lh_host *h, int32_t index, lh_input_descriptor *out)
{
    if (!h || !out || index < 0)
        return -1;
    std::lock_guard lock(h->descriptor_lock);
    if (static_cast<size_t>(index) >= h->descriptors.size())
        return -1;
    *out = h->descriptors[static_cast<size_t>(index)];
    return 0;
}

LH_API int32_t lh_analog_stick_ports(lh_host *h)
{
    if (!h)
        return 0;
    uint32_t mask = 0;
    {
        std::lock_guard lock(h->descriptor_lock);
        for (const lh_input_descriptor &d : h->descriptors)
            if (d.device == RETRO_DEVICE_ANALOG && d.port <= 3 && d.index <= 1)
                mask |= 1u << d.port;
    }
    if (h->latch_count.load() >= 2)
        mask &= h->analog_read_mask.load();
    return static_cast<int32_t>(mask);
}

} // extern "C"
