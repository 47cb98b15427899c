#pragma once

#include <cstddef>

// Advice on large buffers of our own. The allocator itself is glibc's, with its default settings.
namespace Velmora::Platform::Memory {

// Asks the system to back the whole huge pages inside [data, data + size) with huge pages where it offers them
// (transparent huge pages on request): a large buffer that is filled once, such as a document's body or a parser's
// buffers, then takes one page fault per 2 MiB instead of one per 4 KiB. Only a hint: nothing changes where it is
// not offered.
void AdviseHugePages(void* data, std::size_t size) noexcept;

// Hands the whole pages inside [data, data + size) back to the system: a buffer of our own whose part already read
// will not be read again (a large document walked once from start to end). The pages read as zeros if touched
// again; the buffer stays ours and is freed as usual.
void ReleasePages(void* data, std::size_t size) noexcept;

} // namespace Velmora::Platform::Memory
