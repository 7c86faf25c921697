#pragma once

#include <jni.h>

#include <string>

namespace kestro::backends::java {

// Java strings are UTF-16, and JNI's own "UTF" functions speak a modified UTF-8 that cannot
// carry characters outside the basic plane and encodes NUL as two bytes: every text crossing
// between Java and the module goes through these instead. A lone surrogate becomes U+FFFD.
std::string JavaText(JNIEnv* env, jstring text);
// A new local reference; null when the JVM is out of memory (its exception pending).
jstring NewJavaText(JNIEnv* env, const std::string& text);

}  // namespace kestro::backends::java
