#include "segment_cache/segment_body.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbra {

std::shared_ptr<const MappedFile> MappedFile::map(const std::filesystem::path& path, std::error_code& error)
{
    error.clear();
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = std::error_code(errno, std::generic_category());
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = std::error_code(errno, std::generic_category());
        ::close(fd);
        return nullptr;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    void* address = nullptr;
    if (size > 0) {
        address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (address == MAP_FAILED) {
            error = std::error_code(errno, std::generic_category());
            ::close(fd);
            return nullptr;
        }
        // Served once, front to back: read ahead, and do not keep the pages around for us.
        ::madvise(address, size, MADV_SEQUENTIAL);
    }
    ::close(fd);
    return std::shared_ptr<const MappedFile>(new MappedFile(address, size));
}

MappedFile::~MappedFile()
{
    if (_address && _size > 0)
        ::munmap(_address, _size);
}

} // namespace nimbra
