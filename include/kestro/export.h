#pragma once

// The module's libraries are built with hidden symbols; what the public headers declare is
// marked with this, so it stays reachable where the libraries go into a shared library.
#define KESTRO_EXPORT __attribute__((visibility("default")))
