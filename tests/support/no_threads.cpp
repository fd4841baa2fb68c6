// Preloaded into the real program: a process that can start no thread, as
// one whose per-user process limit is used up (a limit root is exempt from,
// so a test cannot set it).
#include <pthread.h>

#include <cerrno>

extern "C" int pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; }
