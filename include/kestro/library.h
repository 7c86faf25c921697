#pragma once

// What libkestro exports beside its load hook, JNI_OnLoad (which registers the Java door's
// native methods).
extern "C" {

// The version libkestro was built as; a host compares it with KESTRO_VERSION to know that the
// library it loaded matches the headers it was built with.
__attribute__((visibility("default"))) const char* kestro_library_version();
}
