#pragma once
// Memory the C library keeps of freed objects. After a large transaction's
// commit empties caches of hundreds of megabytes, the library would hold
// on to most of it (freed objects lie between live ones and below the top
// of its heap) until the program ends.

namespace platform {

// Gives the free pages the C library holds back to the system. It walks the
// library's heaps: for after a large release, not for every free.
void ReturnFreedMemory();

// Keeps freed blocks of up to tens of megabytes in the C library's heap for
// the next job instead of giving them back to the system at once. A
// consolidation or a breakdown takes and frees buffers of several megabytes
// at every run; given back, each run faults their pages in afresh, which on
// a virtual machine cost more than the work done in them. Called once, at
// the program's start.
void KeepFreedMemoryForReuse();

}  // namespace platform
