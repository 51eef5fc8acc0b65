#pragma once
// Giving a node pool's empty slabs back to the system.
//
// A pool keeps its slabs for the life of the process, so the memory of
// freed nodes serves later nodes of the same size only. Where a phase frees
// most nodes of a type and then grows other records (a traced picture's
// outline points, freed as the outlines become a layer of objects), the
// slabs whose every block is free can go back instead.
#include <cstddef>

#include "UtyNodePool.h"

namespace lumitra {

// Frees every slab of aPool whose blocks are all free, either in the
// pool's shared store or in the calling thread's own cache; blocks other
// threads hold free keep their slabs. Safe while other threads use the
// pool. Returns the bytes freed (0 where the type's nodes bypass the pool,
// as under AddressSanitizer).
std::size_t ReleaseEmptySlabs(TNodePool& aPool);

}  // namespace lumitra
