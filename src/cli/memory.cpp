#include "cli/memory.h"

#include <malloc.h>

namespace sorvane {

void KeepFreedMemoryForReuse()
{
    // Blocks up to this size come from the heap rather than a mapping of their own.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    // Free space at the heap's top is kept up to this much.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

}  // namespace sorvane
