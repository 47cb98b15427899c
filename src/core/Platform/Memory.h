#pragma once

#include <cstddef>

// The memory a cold catalog read writes is mostly fresh: a document's body, the parser's buffers, then the records.
// The first touch of each fresh page is what such a read pays most for, more than the parse itself, so large
// short-lived buffers are asked for in huge pages, and what is freed is reused before more is asked of the system.
namespace Velmora::Platform::Memory {

// Allocator settings for the whole process, set once at start: large buffers come from the heap, where the memory
// of a body freed after its parse is reused by the records built next instead of being unmapped; what stays free
// is handed back by ReturnFreeMemory. All threads share one heap, so that what one thread frees another reuses,
// and the heap is kept in huge pages (on glibc and Linux).
void TuneAllocator() noexcept;

// Asks the system to back the whole huge pages inside [data, data + size) with huge pages where it offers them
// (transparent huge pages on request). Only a hint: nothing changes where it is not offered.
void AdviseHugePages(void* data, std::size_t size) noexcept;

// Faults [data, data + size) in on a thread of its own, ahead of a writer that is about to fill it (a parser's
// output buffers): the first touch of fresh memory, zeroing it, is then paid on a spare core. Writes nothing; a
// region smaller than a few megabytes is left alone.
void PrefaultInBackground(void* data, std::size_t size) noexcept;

// Hands the memory the allocator holds free back to the system.
void ReturnFreeMemory() noexcept;

} // namespace Velmora::Platform::Memory
