#include "platform/os/freed_memory.h"

#include <malloc.h>

namespace platform {

void ReturnFreedMemory() { malloc_trim(0); }

}  // namespace platform
