/*
 * Finds the executable segments of the loaded module that holds this code and walks them page by
 * page, either reading a byte of each page or asking the kernel whether it is present. Both public
 * functions reach the segments through forEachCodeSegment, which passes a search record through
 * dl_iterate_phdr and gets each page range back in a callback. Outside Linux the walk is compiled
 * out.
 */
#include "synth/CodePages.h"

#include <cstdint>
#include <functional>
#include <mutex>

#if defined(__linux__)
#include <fcntl.h>
#include <link.h>
#include <unistd.h>
#endif

namespace
{
#if defined(__linux__)
// The executable segments of the loaded module that holds `self`, each as its
// first page and its end, for `visit`.
struct CodeSegmentsSearch
{
    std::uintptr_t self;
    std::function<void (std::uintptr_t firstPage, std::uintptr_t end)> visit;
};

int visitCodeSegmentsOfModule (dl_phdr_info* info, size_t, void* data)
{
    auto& search = *static_cast<CodeSegmentsSearch*> (data);
    bool holds = false;
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const auto& segment = info->dlpi_phdr[i];
        const auto start = (std::uintptr_t) (info->dlpi_addr + segment.p_vaddr);
        holds = holds || (segment.p_type == PT_LOAD && search.self >= start && search.self < start + segment.p_memsz);
    }
    // 0 lets dl_iterate_phdr go on to the next module; the 1 at the end stops it once the right
    // one was visited.
    if (! holds)
        return 0;

    const auto pageSize = (std::uintptr_t) sysconf (_SC_PAGESIZE);
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const auto& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0)
            continue;
        const auto start = (std::uintptr_t) (info->dlpi_addr + segment.p_vaddr);
        // With 4096-byte pages a start of 0x1234 becomes 0x1000, so callers step on page
        // boundaries; the end needs no rounding, as a last partial page still begins below it.
        search.visit (start & ~(pageSize - 1), start + segment.p_memsz);
    }
    return 1;
}

void forEachCodeSegment (const std::function<void (std::uintptr_t, std::uintptr_t)>& visit)
{
    CodeSegmentsSearch search { reinterpret_cast<std::uintptr_t> (&CodePages::mapPluginCode), visit };
    dl_iterate_phdr (visitCodeSegmentsOfModule, &search);
}
#endif
} // namespace

void CodePages::mapPluginCode() noexcept
{
#if defined(__linux__)
    static std::once_flag mapped;
    std::call_once (mapped, []
    {
        const auto pageSize = (std::uintptr_t) sysconf (_SC_PAGESIZE);
        forEachCodeSegment ([pageSize] (std::uintptr_t firstPage, std::uintptr_t end)
        {
            // The volatile read keeps the compiler from dropping a load whose value nobody uses.
            for (auto page = firstPage; page < end; page += pageSize)
                (void) *reinterpret_cast<const volatile unsigned char*> (page);
        });
    });
#endif
}

int CodePages::countUnmappedPluginCodePages()
{
    int unmapped = 0;
#if defined(__linux__)
    // /proc/self/pagemap holds one 64-bit entry a page; its top bit says the
    // page is present.
    const auto pagemap = open ("/proc/self/pagemap", O_RDONLY);
    if (pagemap < 0)
        return 0;
    const auto pageSize = (std::uintptr_t) sysconf (_SC_PAGESIZE);
    forEachCodeSegment ([&] (std::uintptr_t firstPage, std::uintptr_t end)
    {
        for (auto page = firstPage; page < end; page += pageSize)
        {
            std::uint64_t entry = 0;
            // Entries are indexed by virtual page number: address 0x3000 with 4096-byte pages is
            // entry 3, at byte 24.
            const auto offset = (off_t) (page / pageSize * sizeof (entry));
            if (pread (pagemap, &entry, sizeof (entry), offset) == (ssize_t) sizeof (entry) && (entry >> 63) == 0)
                ++unmapped;
        }
    });
    close (pagemap);
#endif
    return unmapped;
}
