/*
 * Finds the whole pages inside a buffer and passes them to madvise on Linux, either as a huge-page
 * hint or to drop their contents; on other systems both calls do nothing. The range is rounded
 * inward, so the advice never reaches bytes outside the buffer that share its first or last page.
 */
#include "Memory.h"

#include <cstdint>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace Velmora::Platform::Memory {

namespace {

// The whole pages of `page` bytes inside [data, data + size): where they start and how many bytes they span.
[[maybe_unused]] std::pair<void*, std::size_t> WholePages(void* data, std::size_t size, std::uintptr_t page) noexcept
{
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    // The start is rounded up to a page boundary, and the mask needs `page` to be a power of two:
    // a start of 0x1001 with a 0x1000 page gives 0x2000.
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    // The end is rounded down, so a buffer within one page gives last <= first, a size of 0, and
    // no madvise call.
    const std::uintptr_t last = (start + size) & ~(page - 1);
    return {reinterpret_cast<void*>(first), last > first ? last - first : 0};
}

} // namespace

void AdviseHugePages(void* data, std::size_t size) noexcept
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // 2 << 20 is 2 MiB, so only aligned 2 MiB spans inside the buffer are advised.
    if (const auto [pages, bytes] = WholePages(data, size, std::uintptr_t(2) << 20); bytes > 0)
        madvise(pages, bytes, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

void ReleasePages(void* data, std::size_t size) noexcept
{
#if defined(__linux__)
    // The page size is taken as 4096 bytes here, not asked of the system.
    if (const auto [pages, bytes] = WholePages(data, size, 4096); bytes > 0)
        madvise(pages, bytes, MADV_DONTNEED);
#else
    (void)data;
    (void)size;
#endif
}

} // namespace Velmora::Platform::Memory
