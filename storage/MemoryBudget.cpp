/*
 * Bounds the memory for held samples by two Linux figures, the kernel's MemAvailable and the
 * address-space soft limit minus this process's current size. Either one gives UINT64_MAX when
 * unknown; the smaller one is taken, and half of it is the budget.
 */
#include "MemoryBudget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace {

// MemAvailable of /proc/meminfo: what can be taken without swapping; UINT64_MAX when unknown.
std::uint64_t AvailableBytes()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    std::string unit;
    while (meminfo >> key >> kib >> unit)
        if (key == "MemAvailable:")
            return kib * 1024;
    return UINT64_MAX;
}

// What the address-space limit leaves to this process; UINT64_MAX without a limit.
std::uint64_t AddressSpaceLeft()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return UINT64_MAX;
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    // The first field of statm is the process's total size in pages; if it cannot be read, pages
    // stays 0.
    statm >> pages;
    const std::uint64_t used = pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
}

}  // namespace

std::uint64_t MemoryForSamples()
{
    const std::uint64_t free = std::min(AvailableBytes(), AddressSpaceLeft());
    // UINT64_MAX means no bound and is kept whole; 8 GiB free gives 4 GiB.
    return free == UINT64_MAX ? free : free / 2;
}

std::string MemoryRefusal(std::uint64_t bytes, std::uint64_t budget)
{
    // The bytes round up to whole MiB and the budget rounds down: 1.5 MiB against 1.9 MiB reads "2
    // ... 1".
    const auto mib = [](std::uint64_t b) { return std::to_string((b + (1 << 20) - 1) >> 20); };
    return "the samples take " + mib(bytes) + " MiB, more than the " + std::to_string(budget >> 20) +
           " MiB of memory free for them now";
}
