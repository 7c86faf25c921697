#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kestro::fuzz {

// A broken property is a finding like a crash: libFuzzer keeps the input that caused it.
inline void Require(bool holds, const std::string& what) {
    if (holds) return;
    std::fprintf(stderr, "property broken: %s\n", what.c_str());
    std::abort();
}

}  // namespace kestro::fuzz
