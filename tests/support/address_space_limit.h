#pragma once

#include <cstddef>

namespace kestro::test {

// Whether this build can run under an address-space limit (a sanitizer's shadow memory cannot).
bool AddressSpaceLimitsWork();

// Limits the calling process's address space to what it maps now plus `margin` bytes: enough
// for small allocations, too little for a new thread's stack. For a child process only.
void LimitAddressSpaceToCurrentUse(std::size_t margin);

}  // namespace kestro::test
