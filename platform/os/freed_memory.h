#pragma once
// Memory the C library keeps of freed objects. After a large transaction's
// commit empties caches of hundreds of megabytes, the library would hold
// on to most of it (freed objects lie between live ones and below the top
// of its heap) until the program ends.

namespace platform {

// Gives the free pages the C library holds back to the system. It walks the
// library's heaps: for after a large release, not for every free.
void ReturnFreedMemory();

}  // namespace platform
