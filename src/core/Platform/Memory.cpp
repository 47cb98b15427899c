#include "Memory.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Velmora::Platform::Memory {

namespace {

constexpr std::size_t HugePage = std::size_t(2) << 20;

} // namespace

void TuneAllocator() noexcept
{
#if defined(__GLIBC__)
    // Blocks up to 32 MiB (glibc's largest threshold) come from the heap, not from a mapping of their own that
    // is unmapped when freed; and freed memory at the top of the heap is kept for what is allocated next.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    // One heap for every thread, instead of one per thread. An index is parsed on a thread of its own while its
    // body was read on the interface thread: with a heap per thread, the records would be built in fresh memory
    // of the reader's heap while the body's freed memory sat unused in the main one (about the body's size more
    // at the peak, every page faulted in anew, and a cold read measurably slower). The threads that allocate at
    // once are few, and each keeps a small cache of its own.
    mallopt(M_ARENA_MAX, 1);
#endif
}

void AdviseHugePages(void* data, std::size_t size) noexcept
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + HugePage - 1) & ~(HugePage - 1);
    const std::uintptr_t last = (start + size) & ~(HugePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

void ReturnFreeMemory() noexcept
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace Velmora::Platform::Memory
