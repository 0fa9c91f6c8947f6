#pragma once

#include "demux/io_reader_capabilities.h"

#include <mutex>
#include <string>

namespace nimbra {

// An IOReader over a local file. The handle stays open for the reader's life; its own file
// offset is the read position.
class FileIOReader : public IOReader {
public:
    // None when the file cannot be opened. `path` is a file path or a "file://" URL.
    static std::shared_ptr<FileIOReader> open(const std::string& path);
    ~FileIOReader() override;

    int32_t read(uint8_t* destination, int32_t size) override;
    int64_t seek(int64_t offset, int32_t whence) override;
    void close() override;
    std::shared_ptr<IOReader> makeIndependentReader() override;

    const std::string& path() const { return _path; }
    int64_t size() const { return _size; }

private:
    FileIOReader(int fd, std::string path, int64_t size);

    std::mutex _lock;
    int _fd;
    const std::string _path;
    const int64_t _size;
};

// The file path of a "file://" URL (percent-decoded), or the text itself when it has no scheme.
std::string filePathFromURL(const std::string& url);

} // namespace nimbra
