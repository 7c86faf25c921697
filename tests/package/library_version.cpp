// Built with nothing but the flags pkg-config gives for kestro: the headers and libkestro must be
// found, and the library must be the version of the headers.
#include <cstdio>
#include <cstring>

#include <kestro/library.h>
#include <kestro/version.h>

int main() {
    const char* library = kestro_library_version();
    std::printf("headers %s, libkestro %s\n", KESTRO_VERSION, library);
    return std::strcmp(library, KESTRO_VERSION) == 0 ? 0 : 1;
}
