// The benchmarks measure the program's work with the program's own heap
// settings, set before anything runs as the program's start sets them.
#include "platform/os/freed_memory.h"

namespace {

const bool kHeapSet = (platform::KeepFreedMemoryForReuse(), true);

}  // namespace
