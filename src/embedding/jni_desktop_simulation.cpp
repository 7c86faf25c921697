// The native side of com.kestro.player.DesktopSimulation, registered when that class is there.
#include <jni.h>

#include "kestro/backends/java/java_text.h"
#include "kestro/embedding/java_door_names.h"
#include "kestro/embedding/jni_door.h"

namespace kestro::embedding {
namespace {

using backends::java::JavaText;

// Reads the first three floats into x, y and z, which lie one after another in a glm::vec3. A null
// array or one shorter than three gives the zero vector; further elements are ignored.
glm::vec3 Vector(JNIEnv* env, jfloatArray values) {
    glm::vec3 out{0.0f};
    if (values && env->GetArrayLength(values) >= 3) env->GetFloatArrayRegion(values, 0, 3, &out.x);
    return out;
}

void Planes(JNIEnv* env, jclass, jlong handle, jint count) {
    // Guarded has to return a value, so entry points that are void in Java pass 0 as the fallback,
    // return 0 and drop the result. Throw turns a refusal from the session into a pending Java
    // exception.
    Guarded(env, handle, "planesFound", 0, [&](PlayerSession& s) {
        Throw(env, s.SimulatePlanes(count));
        return 0;
    });
}

void Hit(JNIEnv* env, jclass, jlong handle, jfloatArray position, jfloatArray euler) {
    Guarded(env, handle, "hitTestsReturn", 0, [&](PlayerSession& s) {
        Throw(env, s.SimulateHit(Vector(env, position), Vector(env, euler)));
        return 0;
    });
}

void Camera(JNIEnv* env, jclass, jlong handle, jfloatArray position, jfloatArray euler) {
    Guarded(env, handle, "placeCamera", 0, [&](PlayerSession& s) {
        Throw(env, s.SimulateCameraPose(Vector(env, position), Vector(env, euler)));
        return 0;
    });
}

void CameraPicture(JNIEnv* env, jclass, jlong handle, jstring picture) {
    Guarded(env, handle, "cameraPicture", 0, [&](PlayerSession& s) {
        Throw(env, s.SimulateCameraPicture(JavaText(env, picture)));
        return 0;
    });
}

// The fallback is written as a typed jstring because Guarded deduces its result type from it; a
// plain nullptr would deduce another type. Java gets null, with an exception pending, when Guarded
// refuses the call.
jstring Press(JNIEnv* env, jclass, jlong handle, jstring objectName) {
    return Guarded(env, handle, "press", jstring(nullptr), [&](PlayerSession& s) {
        return backends::java::NewJavaText(env, s.SimulatePress(JavaText(env, objectName)));
    });
}

jboolean SaveDrawnFrame(JNIEnv* env, jclass, jlong handle, jstring file) {
    return Guarded(env, handle, "saveDrawnFrame", jboolean(JNI_FALSE), [&](PlayerSession& s) {
        // Starts false, so a refusal that leaves it untouched returns JNI_FALSE along with the
        // exception.
        bool saved = false;
        Throw(env, s.SaveDrawnFrame(JavaText(env, file), &saved));
        return saved ? jboolean(JNI_TRUE) : jboolean(JNI_FALSE);
    });
}

}  // namespace

bool RegisterSimulationNatives(JNIEnv* env) {
    jclass type = env->FindClass(kSimulationClass);
    if (!type) {
        // A failed FindClass leaves an exception pending. It has to be cleared, or it would get in
        // the way of the rest of the library's loading, although a missing class is normal here.
        env->ExceptionClear();
        return true;
    }
    // Native casts the function types away, so the compiler cannot check these signatures against
    // the functions. In "(J[F[F)V" J is the handle and each [F a float array; the JNIEnv and
    // jclass parameters are not part of it.
    const JNINativeMethod methods[] = {
        Native("nativePlanes", "(JI)V", Planes),
        Native("nativeHit", "(J[F[F)V", Hit),
        Native("nativeCamera", "(J[F[F)V", Camera),
        Native("nativeCameraPicture", "(JLjava/lang/String;)V", CameraPicture),
        Native("nativePress", "(JLjava/lang/String;)Ljava/lang/String;", Press),
        Native("nativeSaveDrawnFrame", "(JLjava/lang/String;)Z", SaveDrawnFrame),
    };
    const bool registered = env->RegisterNatives(type, methods, std::size(methods)) == JNI_OK;
    // The methods stay bound to the class; only this local reference goes.
    env->DeleteLocalRef(type);
    return registered;
}

}  // namespace kestro::embedding
