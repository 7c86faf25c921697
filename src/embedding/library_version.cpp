/*
 * Reports the version that was compiled in as KESTRO_VERSION.
 */
#include "kestro/library.h"

#include "kestro/version.h"

const char* kestro_library_version() { return KESTRO_VERSION; }
