// Battery save memory (".srm"), save-state jobs and the file-system table handed to cores.
#include "host_session.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

struct retro_vfs_file_handle {
    FILE *stream;
    std::string path;
};

struct retro_vfs_dir_handle {
    DIR *dir;
    dirent *entry;
};

namespace retro_bridge {

void sram_load(lh_host *h)
{
    const size_t size = h->api.get_memory_size(RETRO_MEMORY_SAVE_RAM);
    void *data = h->api.get_memory_data(RETRO_MEMORY_SAVE_RAM);
    if (size == 0 || !data || !h->sram_path)
        return;
    FILE *file = std::fopen(h->sram_path->c_str(), "rb");
    if (!file)
        return;
    const size_t read = std::fread(data, 1, size, file);
    std::fclose(file);
    if (read < size)
        host_log(h, "sram_load: read %zu of %zu expected bytes from %s", read, size, h->sram_path->c_str());
}

// Writes the save memory to a temporary file in the same folder, flushes it to disk and
// renames it over the old file, so a crash mid-write never leaves a truncated save.
void sram_flush(lh_host *h)
{
    h->last_sram_write_ns = monotonic_ns();
    if (!h->sram_path || !h->library)
        return;
    const size_t size = h->api.get_memory_size(RETRO_MEMORY_SAVE_RAM);
    const void *data = h->api.get_memory_data(RETRO_MEMORY_SAVE_RAM);
    if (size == 0 || !data)
        return;
    std::string temp = *h->sram_path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return;
    const auto *bytes = static_cast<const unsigned char *>(data);
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, bytes + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    const bool ok = written == size && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !ok || std::rename(temp.c_str(), h->sram_path->c_str()) != 0) {
        ::unlink(temp.c_str());
        return;
    }
    // Make the rename itself durable.
    const std::string folder = h->save_dir ? *h->save_dir : std::string(".");
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

namespace {

const char *vfs_get_path(retro_vfs_file_handle *handle) { return handle ? handle->path.c_str() : nullptr; }

retro_vfs_file_handle *vfs_open(const char *path, unsigned mode, unsigned)
{
    if (!path)
        return nullptr;
    const char *fmode = "rb";
    if (mode & RETRO_VFS_FILE_ACCESS_WRITE)
        fmode = (mode & RETRO_VFS_FILE_ACCESS_UPDATE_EXISTING) ? "r+b" : "w+b";
    auto *handle = new (std::nothrow) retro_vfs_file_handle{nullptr, {}};
    if (!handle)
        return nullptr;
    try {
        handle->path = path;
    } catch (const std::bad_alloc &) {
        delete handle;
        return nullptr;
    }
    handle->stream = std::fopen(path, fmode);
    if (!handle->stream) {
        delete handle;
        return nullptr;
    }
    return handle;
}

int vfs_close(retro_vfs_file_handle *handle)
{
    if (!handle)
        return -1;
    const int rc = std::fclose(handle->stream);
    delete handle;
    return rc == 0 ? 0 : -1;
}

int64_t vfs_size(retro_vfs_file_handle *handle)
{
    if (!handle)
        return -1;
    const long position = std::ftell(handle->stream);
    if (position < 0 || std::fseek(handle->stream, 0, SEEK_END) != 0)
        return -1;
    const long size = std::ftell(handle->stream);
    if (std::fseek(handle->stream, position, SEEK_SET) != 0 || size < 0)
        return -1;
    return size;
}

int64_t vfs_tell(retro_vfs_file_handle *handle)
{
    if (!handle)
        return -1;
    const long position = std::ftell(handle->stream);
    return position < 0 ? -1 : position;
}

int64_t vfs_seek(retro_vfs_file_handle *handle, int64_t offset, int position)
{
    if (!handle)
        return -1;
    const int whence = position == RETRO_VFS_SEEK_POSITION_CURRENT ? SEEK_CUR
                       : position == RETRO_VFS_SEEK_POSITION_END   ? SEEK_END
                                                                   : SEEK_SET;
    return fseeko(handle->stream, static_cast<off_t>(offset), whence) == 0 ? 0 : -1;
}

int64_t vfs_read(retro_vfs_file_handle *handle, void *buffer, uint64_t length)
{
    if (!handle)
        return -1;
    return static_cast<int64_t>(std::fread(buffer, 1, static_cast<size_t>(length), handle->stream));
}

int64_t vfs_write(retro_vfs_file_handle *handle, const void *buffer, uint64_t length)
{
    if (!handle)
        return -1;
    return static_cast<int64_t>(std::fwrite(buffer, 1, static_cast<size_t>(length), handle->stream));
}

int vfs_flush(retro_vfs_file_handle *handle) { return handle && std::fflush(handle->stream) == 0 ? 0 : -1; }

int vfs_remove(const char *path) { return path && std::remove(path) == 0 ? 0 : -1; }

int vfs_rename(const char *old_path, const char *new_path)
{
    return old_path && new_path && std::rename(old_path, new_path) == 0 ? 0 : -1;
}

int64_t vfs_truncate(retro_vfs_file_handle *, int64_t) { return -1; }

int vfs_stat(const char *path, int32_t *size)
{
    struct stat st {};
    if (!path || ::stat(path, &st) != 0)
        return 0;
    if (size)
        *size = static_cast<int32_t>(static_cast<uint32_t>(st.st_size & 0xFFFFFFFF));
    return RETRO_VFS_STAT_IS_VALID | (S_ISDIR(st.st_mode) ? RETRO_VFS_STAT_IS_DIRECTORY : 0);
}

int vfs_mkdir(const char *dir)
{
    if (!dir)
        return -1;
    if (::mkdir(dir, 0755) == 0)
        return 0;
    return errno == EEXIST ? -2 : -1;
}

retro_vfs_dir_handle *vfs_opendir(const char *dir, bool)
{
    if (!dir)
        return nullptr;
    DIR *stream = ::opendir(dir);
    if (!stream)
        return nullptr;
    auto *handle = new (std::nothrow) retro_vfs_dir_handle{stream, nullptr};
    if (!handle)
        ::closedir(stream);
    return handle;
}

bool vfs_readdir(retro_vfs_dir_handle *handle)
{
    if (!handle)
        return false;
    handle->entry = ::readdir(handle->dir);
    return handle->entry != nullptr;
}

const char *vfs_dirent_get_name(retro_vfs_dir_handle *handle)
{
    return handle && handle->entry ? handle->entry->d_name : nullptr;
}

bool vfs_dirent_is_dir(retro_vfs_dir_handle *handle)
{
    return handle && handle->entry && handle->entry->d_type == DT_DIR;
}

int vfs_closedir(retro_vfs_dir_handle *handle)
{
    if (!handle)
        return -1;
    ::closedir(handle->dir);
    delete handle;
    return 0;
}

const retro_vfs_interface g_vfs_interface = {
    vfs_get_path, vfs_open,     vfs_close,   vfs_size,    vfs_tell,    vfs_seek,    vfs_read,
    vfs_write,    vfs_flush,    vfs_remove,  vfs_rename,  vfs_truncate, vfs_stat,   vfs_mkdir,
    vfs_opendir,  vfs_readdir,  vfs_dirent_get_name, vfs_dirent_is_dir, vfs_closedir,
};

bool game_loaded(lh_host *h)
{
    std::lock_guard lock(h->session_lock);
    return h->game_loaded != 0;
}

} // namespace

const retro_vfs_interface *vfs_interface() { return &g_vfs_interface; }

} // namespace retro_bridge

using namespace retro_bridge;

extern "C" {

LH_API size_t lh_serialize_size(lh_host *h)
{
    if (!game_loaded(h))
        return 0;
    lh_job job;
    job.type = JobStateSize;
    if (!submit_job(h, job) || !job.result)
        return 0;
    return job.size_result;
}

LH_API int32_t lh_serialize(lh_host *h, void *buffer, size_t size)
{
    if (!buffer || !game_loaded(h))
        return -1;
    lh_job job;
    job.type = JobSave;
    job.buffer = buffer;
    job.size = size;
    return submit_job(h, job) && job.result ? 0 : -1;
}

LH_API int32_t lh_unserialize(lh_host *h, const void *data, size_t size)
{
    if (!data || !game_loaded(h))
        return -1;
    lh_job job;
    job.type = JobLoad;
    job.data = data;
    job.size = size;
    return submit_job(h, job) && job.result ? 0 : -1;
}

} // extern "C"
