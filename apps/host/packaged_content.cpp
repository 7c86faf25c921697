/*
 * Builds the packaged directory's path from the running executable's folder, or from the working
 * directory when /proc/self/exe cannot be read.
 */
#include "host/packaged_content.h"

#include <system_error>

namespace kestro::host {

std::filesystem::path InstalledPackagedDirectory() {
    std::error_code ec;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    const auto base = ec ? std::filesystem::current_path(ec) : program.parent_path();
    return (base / KESTRO_PACKAGED_FROM_PROGRAM).lexically_normal();
}

}  // namespace kestro::host
