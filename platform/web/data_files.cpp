// The browser build opens files through here: the link wraps open()
// (-Wl,--wrap=open, site.cmake), and the program, which opens nothing but
// its pictures and sounds, reads them as it starts. Before each file it may
// rest in the browser (startUpSlice), so the reading comes in slices; the
// file is then opened as ever.
#include <fcntl.h>

#include <cstdarg>

#include "platform/web/web_application.h"

extern "C" int __real_open(const char* path, int flags, ...);

extern "C" int __wrap_open(const char* path, int flags, ...)
{
    platform::web::startUpSlice();
    int mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list more;
        va_start(more, flags);
        mode = va_arg(more, int);
        va_end(more);
    }
    return __real_open(path, flags, mode);
}
