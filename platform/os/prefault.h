#pragma once
// Makes pages of a map present and writable in one request, as storing into
// each would, instead of one fault per page at its first store. Only a hint:
// a kernel without the request (before Linux 5.14), or a page it cannot give,
// leaves the pages to fault as before; no signal is raised either way.

#include <sys/mman.h>

#include <cstddef>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace platform {

inline void PrefaultForWriting(void* begin, std::size_t bytes) {
  (void)madvise(begin, bytes, MADV_POPULATE_WRITE);
}

}  // namespace platform
