/*
 * Builds a column as a zeroed vector and, on Linux, advises huge pages between reserving the
 * memory and filling it. The advice has to precede resize, whose zeroing is the first touch.
 */
#include "compute/columnstorage.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <cstdint>

std::vector<double> NewColumn(qsizetype n)
{
    std::vector<double> column;
    if (n <= 0)
        return column;
#if defined(__linux__)
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    if (static_cast<std::uintptr_t>(n) * sizeof(double) >= 4 * kHuge) {
        column.reserve(static_cast<std::size_t>(n));  // mapped, not yet touched
        const auto start = reinterpret_cast<std::uintptr_t>(column.data());
        // Rounded inward to whole 2 MiB pages, so memory outside the column is not advised.
        const std::uintptr_t first = (start + kHuge - 1) & ~(kHuge - 1);
        const std::uintptr_t last = (start + static_cast<std::uintptr_t>(n) * sizeof(double)) & ~(kHuge - 1);
        if (last > first)
            madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);  // a hint: failure is fine
    }
#endif
    column.resize(static_cast<std::size_t>(n));
    return column;
}
