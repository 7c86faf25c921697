#pragma once

namespace kestro {

// Build indexes of the module's scenes; the launch number picks the experience the first
// scene hands over to.
inline constexpr int kFirstScene = 0;
inline constexpr int kPortalScene = 1;
inline constexpr int kHuntScene = 2;

}  // namespace kestro
