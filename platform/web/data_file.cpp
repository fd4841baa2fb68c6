// The browser build's data files: the pictures and sounds of the site's
// archive, which the page unpacked and holds by name (page/files.js). The
// program reads them as the desktop reads its folder, with no file system
// in between: Emscripten's would cost the start a long task to set up
// (its devices and folders) and the page a few dozen kilobytes of script.
// Before each file, start-up may rest in the browser (startUpSlice), so the
// reading comes in slices.
#include "platform/file.h"

#include "platform/web/page.h"
#include "platform/web/web_application.h"

namespace platform {

DataFile::DataFile(const std::string& name)
{
    web::startUpSlice();
    fd_ = web::page::openFile(name);
    if (fd_ < 0) {
        failure_ = "No such file or directory";
        return;
    }
    size_ = web::page::fileSize(fd_);
}

DataFile::~DataFile()
{
    if (fd_ >= 0)
        web::page::closeFile(fd_);
}

std::size_t DataFile::read(std::uint8_t* into, std::size_t cap)
{
    return fd_ >= 0 ? web::page::readFile(fd_, into, cap) : 0;
}

}  // namespace platform
