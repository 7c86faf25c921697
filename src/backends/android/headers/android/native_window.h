#pragma once
// Debian's AOSP headers include this file from native_window_jni.h without shipping it; this
// folder is on the include path only when no real one (an NDK's) is found. It declares what the
// backends use, with the NDK's signatures.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ANativeWindow ANativeWindow;

void ANativeWindow_acquire(ANativeWindow* window);
void ANativeWindow_release(ANativeWindow* window);
int32_t ANativeWindow_getWidth(ANativeWindow* window);
int32_t ANativeWindow_getHeight(ANativeWindow* window);

#ifdef __cplusplus
}
#endif
