#pragma once
// How a short-lived program asks the allocator to keep what it frees.

namespace sorvane {

// Buffers the size of whole files, freed and taken again file after file,
// come from the heap and stay there once freed instead of going back to the
// system: taken again, they need no fresh pages, each of which the system
// must find and clear (a cost that dominates on virtual machines). For a
// program that ends when its one job is done; memory is not given back
// before it ends.
void KeepFreedMemoryForReuse();

}  // namespace sorvane
