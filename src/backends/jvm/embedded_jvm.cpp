/*
 * Starts a JVM in this process on the first call and passes it to MakeJniJavaBridgeInRunningJvm;
 * later calls skip the start and pass on the same JVM. The JVM and its class path live in a
 * function-local static that is filled in only after creation has succeeded. A failed start
 * therefore leaves it empty, and the next call tries again.
 */
#include "kestro/backends/jvm/embedded_jvm.h"

#include <jni.h>

#include "kestro/backends/java/jni_java_bridge.h"

namespace kestro::backends::jvm {
namespace {

// One JVM per process: a second JNI_CreateJavaVM fails, so the one started here is kept.
struct StartedJvm {
    JavaVM* vm = nullptr;
    std::string classPath;
};

}  // namespace

std::unique_ptr<platform::JavaBridge> MakeJniJavaBridge(const std::string& classPath, std::string* error) {
    static StartedJvm jvm;
    if (jvm.vm && jvm.classPath != classPath) {
        if (error) *error = "this process already runs a JVM with the class path " + jvm.classPath;
        return nullptr;
    }
    if (!jvm.vm) {
        std::string classPathOption = "-Djava.class.path=" + classPath;
        // Keeps the JVM from taking over signals such as SIGINT and SIGTERM, which stay with the
        // host process.
        std::string signalsOption = "-Xrs";
        JavaVMOption options[2];
        options[0].optionString = classPathOption.data();
        options[0].extraInfo = nullptr;
        options[1].optionString = signalsOption.data();
        options[1].extraInfo = nullptr;
        JavaVMInitArgs init{};
        init.version = JNI_VERSION_1_8;
        init.nOptions = 2;
        init.options = options;
        // An option the JVM does not recognize makes creation fail instead of being dropped.
        init.ignoreUnrecognized = JNI_FALSE;
        JavaVM* vm = nullptr;
        void* env = nullptr;
        const jint rc = JNI_CreateJavaVM(&vm, &env, &init);
        if (rc != JNI_OK) {
            if (error) {
                *error = rc == JNI_EEXIST ? "a JVM this bridge did not start already runs in this process"
                                          : "the JVM could not be started (JNI error " + std::to_string(rc) + ")";
            }
            return nullptr;
        }
        jvm.vm = vm;
        jvm.classPath = classPath;
    }
    return backends::java::MakeJniJavaBridgeInRunningJvm(jvm.vm, error);
}

}  // namespace kestro::backends::jvm
