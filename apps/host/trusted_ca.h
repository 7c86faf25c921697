#pragma once

#include <filesystem>
#include <string>

namespace kestro::host {

// The CA bundle a run's module trusts on top of the system store: the run's own CA (unless the
// scenario withholds it) with the author's bundle (the ca_bundle setting of the scenario or the
// environment) added, never replaced. Written as one PEM file in folder; returns its path ("" when
// there is nothing to trust). note says what went wrong with the author's bundle.
std::string TrustedCaBundle(const std::filesystem::path& runCa, const std::string& authorBundle,
                            const std::filesystem::path& folder, std::string* note);

}  // namespace kestro::host
