#include "Memory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <thread>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Under AddressSanitizer the allocator is the sanitizer's own: glibc's settings and its heap mean nothing there.
#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_OWN_ALLOCATOR 1
#endif
#endif
#if defined(__GLIBC__) && defined(__linux__) && defined(MADV_HUGEPAGE) && !defined(VELMORA_OWN_ALLOCATOR)
#define VELMORA_HUGE_HEAP 1
#endif

namespace Velmora::Platform::Memory {

namespace {

constexpr std::size_t HugePage = std::size_t(2) << 20;
// Below this, a thread costs more than the faults it would take over.
constexpr std::size_t MinimumPrefault = std::size_t(4) << 20;

#if defined(VELMORA_HUGE_HEAP)
// How far ahead of its use the heap is grown and advised, and what every growth of the heap asks for beyond the
// request. Address space only: nothing is touched, so the resident memory does not change; a catalog read of a
// 30 MB index uses about a third of it. Free memory at the top of the heap is kept up to this size until
// ReturnFreeMemory hands it back (the catalog calls it a second after large reads).
constexpr std::size_t HeapReserve = std::size_t(256) << 20;

// glibc grows its main heap with brk. Advice given to the heap's pages is not inherited by what brk adds later
// (the kernel makes the growth a mapping of its own), so the heap is grown once by the reserve, with mappings
// switched off for the moment so that the reserve comes from brk and not from a mapping of its own, and the whole
// free top of the heap is then advised. Every thread allocates from this heap (one arena).
void ReserveHugeHeap() noexcept
{
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    mallopt(M_MMAP_MAX, 0);
    void* volatile block = std::malloc(HeapReserve);
    mallopt(M_MMAP_MAX, 65536);
    std::free(block);
    const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    if (after > before)
        AdviseHugePages(reinterpret_cast<void*>(before), after - before);
}
#endif

} // namespace

void TuneAllocator() noexcept
{
#if defined(__GLIBC__) && !defined(VELMORA_OWN_ALLOCATOR)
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
#if defined(VELMORA_HUGE_HEAP)
    // The heap in huge pages: a cold catalog read writes tens of megabytes of fresh memory (the body, the
    // records, the search texts), and faulting that in 4 KiB at a time cost more than the whole parse (on a
    // virtual machine, several times more). A 2 MiB page is one fault instead of 512.
    mallopt(M_TOP_PAD, int(HeapReserve));
    ReserveHugeHeap();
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

void PrefaultInBackground(void* data, std::size_t size) noexcept
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    const auto start = reinterpret_cast<std::uintptr_t>(data) & ~(std::uintptr_t(4096) - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(data) + size;
    if (size < MinimumPrefault || end <= start)
        return;
    try {
        std::thread([start, end] {
            // A huge page at a time from the front, where the writer starts: the writer meets pages already there
            // instead of waiting for their zeroing. Populating writes nothing, so a page the writer got to first
            // keeps its contents, and memory freed meanwhile is at worst faulted in for the next allocation.
            for (std::uintptr_t at = start; at < end; at += HugePage) {
                const std::size_t length = std::min<std::uintptr_t>(HugePage, end - at);
                if (madvise(reinterpret_cast<void*>(at), length, MADV_POPULATE_WRITE) != 0)
                    return; // not offered by this system, or the memory is gone
            }
        }).detach();
    } catch (...) {
        // No thread to spare: the writer faults the pages in itself.
    }
#else
    (void)data;
    (void)size;
#endif
}

void ReturnFreeMemory() noexcept
{
#if defined(__GLIBC__) && !defined(VELMORA_OWN_ALLOCATOR)
    malloc_trim(0);
#endif
#if defined(VELMORA_HUGE_HEAP)
    // Trimming gave the heap's free top back to the system; the next reads grow into a fresh, advised reserve.
    ReserveHugeHeap();
#endif
}

} // namespace Velmora::Platform::Memory
