#pragma once

// What libkestro exports beside the Java front door's native methods.
extern "C" {

// The version libkestro was built as; a host compares it with KESTRO_VERSION to know that the
// library it loaded matches the headers it was built with.
const char* kestro_library_version();

}
