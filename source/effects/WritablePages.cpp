#include "effects/WritablePages.h"

#include <cstdint>

#if defined(__linux__)
 #include <sys/mman.h>
 #include <unistd.h>
#endif

namespace writablepages
{
bool prefault (const void* data, std::size_t bytes) noexcept
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    if (data == nullptr || bytes == 0)
        return true;

    static const auto pageSize = (std::uintptr_t) sysconf (_SC_PAGESIZE);
    const auto begin = (std::uintptr_t) data & ~(pageSize - 1);
    const auto end = (std::uintptr_t) data + bytes;
    // (the kernel faults each page in as a write would, without writing)
    return madvise ((void*) begin, end - begin, MADV_POPULATE_WRITE) == 0;
#else
    (void) data;
    (void) bytes;
    return false;
#endif
}
} // namespace writablepages
