/*
 * Caps the calling process's address space at its present size plus a margin, and tells whether
 * the build allows that.
 */
#include "support/address_space_limit.h"

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

namespace kestro::test {

bool AddressSpaceLimitsWork() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#else
    return true;
#endif
}

void LimitAddressSpaceToCurrentUse(std::size_t margin) {
    std::size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    // statm's first field counts pages: 1000 pages of 4096 bytes with a margin of 65536 give
    // 4161536 bytes.
    const rlim_t bytes = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + margin;
    // The hard limit is lowered too, so an unprivileged process cannot raise it again.
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_AS, &limit);
}

}  // namespace kestro::test
