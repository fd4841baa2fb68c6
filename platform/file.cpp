#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

DataFile::DataFile(const std::string& name)
{
    int fd;
    do {
        fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        failure_ = std::strerror(errno);
        return;
    }
    // fstat on the open descriptor, not stat on the name: the file read is
    // the file checked. A symbolic link was followed by open().
    struct stat st { };
    const bool known = ::fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        failure_ = known ? "not a regular file" : std::strerror(errno);
        ::close(fd);
        return;
    }
    fd_ = fd;
    size_ = std::uint64_t(st.st_size);
}

DataFile::~DataFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::size_t DataFile::read(std::uint8_t* into, std::size_t cap)
{
    // Reads of a regular file never block, O_NONBLOCK or not; the loop only
    // collects short reads and restarts interrupted ones.
    constexpr std::size_t kChunk = std::size_t(1) << 30;
    std::size_t got = 0;
    while (fd_ >= 0 && got < cap) {
        const std::size_t want = cap - got < kChunk ? cap - got : kChunk;
        const ssize_t n = ::read(fd_, into + got, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failure_ = std::strerror(errno);
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    return got;
}

}  // namespace platform
