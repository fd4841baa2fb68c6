// Reading the game's data files (pictures and sounds, by bare name from the
// current folder). Only a regular file is read, and opening never waits: a
// FIFO in place of a data file used to block start-up in open() for ever,
// where not even SIGTERM could end it.
//
// Plain POSIX, no toolkit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class DataFile {
public:
    // Opens name read-only without blocking (a FIFO, a terminal, a device
    // never holds the open up) and keeps it only if it is a regular file: a
    // FIFO, directory, socket or device, or a symbolic link to one, counts
    // as a file that cannot be opened.
    explicit DataFile(const std::string& name);
    ~DataFile();
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    bool opened() const { return fd_ >= 0; }
    // Why it was not opened ("No such file or directory", "Too many open
    // files", "not a regular file"), or why the last read stopped short;
    // empty when nothing went wrong.
    const std::string& failure() const { return failure_; }
    // The file's length when it was opened (0 for one that was not).
    std::uint64_t size() const { return size_; }
    // Reads at most cap bytes from where the last read ended into `into`;
    // returns how many it read (fewer at the end of the file or on an error,
    // none for a file that was not opened).
    std::size_t read(std::uint8_t* into, std::size_t cap);

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::string failure_;
};

}  // namespace platform
