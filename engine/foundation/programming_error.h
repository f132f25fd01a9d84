#pragma once
// Checks for mistakes of the engine's own code (never for bad input, which
// gets an engine error): in test builds a failed check stops the program
// with the place and the condition, elsewhere it costs nothing.

#include <cstdio>
#include <cstdlib>

#if defined(KURA_CHECKS)
#define KURA_ASSERT(condition)                                                        \
  do {                                                                                \
    if (!(condition)) {                                                               \
      std::fprintf(stderr, "%s:%d: programming error: %s\n", __FILE__, __LINE__,     \
                   #condition);                                                       \
      std::abort();                                                                   \
    }                                                                                 \
  } while (false)
#else
#define KURA_ASSERT(condition) \
  do {                         \
  } while (false)
#endif
