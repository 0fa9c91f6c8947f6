/* retro_bridge: hosts one libretro core per process behind a plain C interface.
 *
 * Every function takes the session handle first. Status codes: 0 success, negative failure
 * (see LH_STATUS_*). Texts copied into records are NUL-terminated and cut to the field size
 * minus one. The library never frees what the caller passed. */
#ifndef RETRO_BRIDGE_RETRO_BRIDGE_H
#define RETRO_BRIDGE_RETRO_BRIDGE_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define LH_API __attribute__((visibility("default")))
#else
#define LH_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
    LH_OK = 0,
    LH_ERR_REFUSED = -1,          /* another session is current, missing argument, wrong state */
    LH_ERR_CORE_OPEN = -2,        /* the core library could not be opened */
    LH_ERR_CORE_SYMBOL = -3,      /* the core lacks a required entry point */
    LH_ERR_CONTENT_READ = -4,     /* the content file could not be read */
    LH_ERR_CONTENT_REJECTED = -5, /* the core rejected the content or its hardware framebuffer size */
    LH_ERR_SHUTDOWN_OR_AUDIO = -6,/* shutdown while loading, or the audio ring could not be made */
    LH_ERR_NO_MEMORY = -7,        /* out of memory, thread creation failed, option declaration failed */
    LH_ERR_BAD_GAME_ID = -8       /* the game id is missing, empty or unsafe as a file name */
};

typedef struct lh_host lh_host;

/* Seven pointer-sized words, copied by lh_create. Any entry may be null. */
typedef struct lh_callbacks {
    void *user;
    void (*frame_ready)(void *user);
    int32_t (*controller_count)(void *user); /* never called by the library */
    void (*geometry)(void *user, int32_t width, int32_t height, double aspect);
    void (*message)(void *user, const char *text);
    void (*shutdown)(void *user);
    void (*error)(void *user, const char *text);
} lh_callbacks;

typedef struct lh_av_info {
    uint32_t width;
    uint32_t height;
    double aspect;
    double fps;
    double sample_rate;
    uint32_t rotation;
    uint32_t reserved; /* always 0 */
} lh_av_info;

typedef struct lh_option {
    char key[128];
    char description[256];
    char current_value[128];
    char values[64][128];
    int32_t value_count;
} lh_option;

typedef struct lh_controller_type {
    uint32_t id;
    char description[256];
} lh_controller_type;

typedef struct lh_input_descriptor {
    uint32_t port;
    uint32_t device;
    uint32_t index;
    uint32_t id;
    char description[256];
} lh_input_descriptor;

typedef struct lh_hw_context_request {
    int32_t api; /* 1 GLES2, 2 GLES3, 3 OpenGL, 4 OpenGL core */
    uint32_t version_major;
    uint32_t version_minor;
    int32_t depth;
    int32_t stencil;
    int32_t bottom_left_origin;
    int32_t debug_context;
    uint32_t width;
    uint32_t height;
} lh_hw_context_request;

typedef struct lh_hw_framebuffer {
    uintptr_t status; /* 1: id is valid */
    uintptr_t id;
} lh_hw_framebuffer;

typedef struct lh_hw_backend {
    uint32_t struct_version; /* must be 1 */
    int32_t (*can_provide)(void *user, const lh_hw_context_request *request);
    int32_t (*create_context)(void *user, const lh_hw_context_request *request);
    void (*destroy_context)(void *user);
    int32_t (*make_current)(void *user);
    void (*release_context)(void *user);
    lh_hw_framebuffer (*get_framebuffer)(void *user);
    void *(*get_proc_address)(void *user, const char *name);
    void (*present)(void *user, uint32_t width, uint32_t height, uint32_t rotation);
} lh_hw_backend;

LH_API extern const double retro_bridgeVersionNumber;
LH_API extern const unsigned char retro_bridgeVersionString[];

/* Session life cycle */
LH_API lh_host *lh_create(int32_t pixel_layout, lh_callbacks callbacks);
LH_API int32_t lh_load(lh_host *host, const char *corePath, const char *romPath, const char *systemDir,
                       const char *saveDir, const char *gameId, const char *const *optionKeys,
                       const char *const *optionValues, int32_t optionCount, lh_av_info *out);
LH_API int32_t lh_start(lh_host *host);
LH_API int32_t lh_pause(lh_host *host);
LH_API int32_t lh_resume(lh_host *host);
LH_API int32_t lh_set_fast_forward(lh_host *host, int32_t factor);
LH_API int32_t lh_set_audio_paced(lh_host *host, int32_t paced);
LH_API void lh_stop(lh_host *host);
LH_API void lh_destroy(lh_host *host);

/* Frames and audio */
LH_API int32_t lh_get_frame(lh_host *host, const uint32_t **pixels, int32_t *width, int32_t *height,
                            int32_t *stride_bytes);
LH_API int32_t lh_read_audio(lh_host *host, int16_t *out, int32_t frames);

/* Options, controller types, input descriptors */
LH_API int32_t lh_option_count(lh_host *host);
LH_API int32_t lh_get_option(lh_host *host, int32_t index, lh_option *out);
LH_API void lh_set_option(lh_host *host, const char *key, const char *value);
LH_API int32_t lh_probe_options(lh_host *host, const char *corePath, const char *systemDir);
LH_API int32_t lh_controller_type_count(lh_host *host, int32_t port);
LH_API int32_t lh_get_controller_type(lh_host *host, int32_t port, int32_t index, lh_controller_type *out);
LH_API int32_t lh_set_controller_type(lh_host *host, uint32_t port, uint32_t device);
LH_API int32_t lh_input_descriptor_count(lh_host *host);
LH_API int32_t lh_get_input_descriptor(lh_host *host, int32_t index, lh_input_descriptor *out);
LH_API int32_t lh_analog_stick_ports(lh_host *host);

/* Save states */
LH_API size_t lh_serialize_size(lh_host *host);
LH_API int32_t lh_serialize(lh_host *host, void *buffer, size_t size);
LH_API int32_t lh_unserialize(lh_host *host, const void *data, size_t size);

/* Hardware rendering */
LH_API int32_t lh_set_hw_backend(lh_host *host, const lh_hw_backend *table, void *user);
LH_API int32_t lh_hw_active(lh_host *host);
LH_API int32_t lh_hw_render_size(lh_host *host, int32_t *width, int32_t *height);
LH_API void lh_notify_hw_context_lost(lh_host *host);

/* Reset and restart */
LH_API void lh_reset(lh_host *host);
LH_API int32_t lh_restart(lh_host *host);
LH_API int32_t lh_restart_async(lh_host *host);
LH_API int32_t lh_restart_generation(lh_host *host);

/* Input */
LH_API void lh_set_input(lh_host *host, uint32_t port, uint16_t mask);
LH_API void lh_set_pad_state(lh_host *host, uint32_t port, uint16_t mask, int16_t left_x, int16_t left_y,
                             int16_t right_x, int16_t right_y, int16_t l2, int16_t r2);
LH_API void lh_set_pointer(lh_host *host, uint32_t port, int32_t pressed, int16_t x, int16_t y);

/* Test hooks for the library's own tests */
LH_API int32_t lh_test_unhandled_env_count(lh_host *host);
LH_API int32_t lh_test_poll_input(lh_host *host);
LH_API int32_t lh_test_core_poll_input(lh_host *host);
LH_API uint16_t lh_test_read_input(lh_host *host, uint32_t port);
LH_API int16_t lh_test_read_analog(lh_host *host, uint32_t port, uint32_t index, uint32_t axis);
LH_API uint16_t lh_test_read_trigger(lh_host *host, uint32_t port, int32_t which);
LH_API int16_t lh_test_read_pointer(lh_host *host, uint32_t port, int32_t which);
LH_API int32_t lh_test_observe_input_id(lh_host *host, uint32_t port, uint32_t id);
LH_API uint16_t lh_test_observe_input(lh_host *host, uint32_t port);
LH_API int32_t lh_test_input_thread_mismatch(lh_host *host);

#ifdef __cplusplus
}
#endif

#endif
