#pragma once

#include <ostream>
#include <string>

namespace kestro::host {

// Lists the names of a scene's controls (objects with a button), as `press` events name them.
int PrintControls(const std::string& scene, std::ostream& out, std::ostream& err);

}  // namespace kestro::host
