#include "demux/file_io_reader.h"

#include <cctype>
#include <cerrno>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbra {

std::string filePathFromURL(const std::string& url)
{
    static const std::string scheme = "file://";
    if (url.compare(0, scheme.size(), scheme) != 0)
        return url;
    std::string rest = url.substr(scheme.size());
    // "file://localhost/path" and "file:///path".
    const auto slash = rest.find('/');
    if (slash == std::string::npos)
        return std::string();
    rest.erase(0, slash);
    std::string out;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
            out += static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else if (rest[i] == '?' || rest[i] == '#') {
            break;
        } else {
            out += rest[i];
        }
    }
    return out;
}

std::shared_ptr<FileIOReader> FileIOReader::open(const std::string& path)
{
    const std::string file = filePathFromURL(path);
    if (file.empty())
        return nullptr;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    int64_t size = 0;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        size = static_cast<int64_t>(info.st_size);
    return std::shared_ptr<FileIOReader>(new FileIOReader(fd, file, size));
}

FileIOReader::FileIOReader(int fd, std::string path, int64_t size) : _fd(fd), _path(std::move(path)), _size(size) {}

FileIOReader::~FileIOReader() { close(); }

int32_t FileIOReader::read(uint8_t* destination, int32_t size)
{
    if (!destination || size <= 0)
        return -1;
    std::lock_guard lock(_lock);
    if (_fd < 0)
        return -1;
    for (;;) {
        const ssize_t n = ::read(_fd, destination, static_cast<std::size_t>(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        return static_cast<int32_t>(n);
    }
}

int64_t FileIOReader::seek(int64_t offset, int32_t whence)
{
    if (whence == IOReader::seekSize)
        return _size;
    std::lock_guard lock(_lock);
    if (_fd < 0)
        return -1;
    int64_t target = 0;
    switch (whence) {
    case IOReader::seekSet:
        target = offset;
        break;
    case IOReader::seekCurrent: {
        const off_t current = ::lseek(_fd, 0, SEEK_CUR);
        target = offset + (current < 0 ? 0 : static_cast<int64_t>(current));
        break;
    }
    case IOReader::seekEnd:
        target = offset + _size;
        break;
    default:
        return -1;
    }
    if (target < 0)
        return -1;
    if (::lseek(_fd, static_cast<off_t>(target), SEEK_SET) < 0)
        return -1;
    return target;
}

void FileIOReader::close()
{
    std::lock_guard lock(_lock);
    if (_fd >= 0) {
        ::close(_fd);
        _fd = -1;
    }
}

std::shared_ptr<IOReader> FileIOReader::makeIndependentReader() { return FileIOReader::open(_path); }

} // namespace nimbra
