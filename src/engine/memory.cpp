#include "engine/memory.h"

#include <cstdlib>  // tells which C library this is, before it is asked

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace koordel::engine {

void returnLargeBlocksToTheSystem() {
#if defined(__GLIBC__)
  // A fixed threshold also stops the library from raising it after each large free.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

void returnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace koordel::engine
