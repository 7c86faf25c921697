// The library's load hook: the VM comes from the host's process (a phone's app has one already)
// and every native method is registered here, so nothing but this hook and the C functions of
// kestro/library.h is exported.
#include <jni.h>

#include "kestro/embedding/jni_door.h"

namespace kestro::embedding {
namespace {

JavaVM* g_vm = nullptr;

}  // namespace

JavaVM* LoadedVm() { return g_vm; }

}  // namespace kestro::embedding

extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
    void* env = nullptr;
    if (vm->GetEnv(&env, JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
    kestro::embedding::g_vm = vm;
    auto* jni = static_cast<JNIEnv*>(env);
    if (!kestro::embedding::RegisterPlayerNatives(jni) || !kestro::embedding::RegisterSimulationNatives(jni))
        return JNI_ERR;
    return JNI_VERSION_1_6;
}
