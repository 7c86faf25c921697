// The native side of com.kestro.player.KestroPlayer, registered by JNI_OnLoad.
#include <jni.h>

#include <map>

#include "kestro/backends/java/java_text.h"
#include "kestro/backends/java/jni_java_bridge.h"
#include "kestro/embedding/java_door_names.h"
#include "kestro/embedding/jni_door.h"

namespace kestro::embedding {

// Reverses the casts at the end of Open. Handle 0 becomes null, which Guarded reports as a closed
// player; any other value must come from Open and not have gone through Close.
Player* FromHandle(jlong handle) { return reinterpret_cast<Player*>(static_cast<std::intptr_t>(handle)); }

void Throw(JNIEnv* env, const Refusal& refusal) {
    // A refusal that tests false throws nothing, so callers can wrap a session call directly in
    // Throw. Throw only leaves the exception pending: the C++ code after it still runs until the
    // entry point returns.
    if (!refusal || env->ExceptionCheck()) return;
    const char* type = refusal.kind == Refusal::Kind::BadArgument ? "java/lang/IllegalArgumentException"
                                                                  : "java/lang/IllegalStateException";
    // Not ThrowNew: it reads modified UTF-8, which a name from outside the basic plane is not.
    jclass found = env->FindClass(type);
    // Each step runs only if the one before it succeeded. When a JNI lookup fails, the exception
    // it raised itself stays pending and reaches Java instead.
    jmethodID withMessage = found ? env->GetMethodID(found, "<init>", "(Ljava/lang/String;)V") : nullptr;
    jstring message = withMessage ? backends::java::NewJavaText(env, refusal.message) : nullptr;
    if (message) {
        if (auto thrown = static_cast<jthrowable>(env->NewObject(found, withMessage, message))) {
            env->Throw(thrown);
            env->DeleteLocalRef(thrown);
        }
        env->DeleteLocalRef(message);
    }
    if (found) env->DeleteLocalRef(found);
}

namespace {

using backends::java::JavaText;

// Builds a Player and returns its address as the handle, or 0 with an exception pending. It cannot
// go through Guarded, which needs a live player, so it catches exceptions itself.
jlong Open(JNIEnv* env, jclass, jstring dataDirectory, jstring packagedDirectory) {
    try {
        std::string error;
        auto player = std::make_unique<Player>();
        player->java = backends::java::MakeJniJavaBridgeInRunningJvm(LoadedVm(), &error);
        // The session takes references to the bridge and the listener, so both must exist first.
        // Without a bridge the session stays null, and both failures end in the one check below;
        // the unique_ptr then frees what was built.
        if (player->java) {
            player->events = std::make_unique<JniEvents>(LoadedVm(), env);
            player->session = PlayerSession::Open(JavaText(env, dataDirectory), JavaText(env, packagedDirectory),
                                                  *player->java, *player->events, &error);
        }
        if (!player->session) {
            Throw(env, Refusal::BadArgument("KestroPlayer: " + error));
            return 0;
        }
        // Ownership passes to the Java side here: from now on the player lives until Close deletes
        // it.
        return static_cast<jlong>(reinterpret_cast<std::intptr_t>(player.release()));
    } catch (const std::exception& e) {
        Throw(env, Refusal::Misuse(std::string("KestroPlayer: ") + e.what()));
    }
    return 0;
}

void SetEvents(JNIEnv* env, jclass, jlong handle, jobject events) {
    // The session itself is not used, but Guarded still refuses a closed player or a call from
    // another thread. The target belongs to the listener that sits beside the session in Player.
    Guarded(env, handle, "setListener", 0, [&](PlayerSession&) {
        FromHandle(handle)->events->SetTarget(env, events);
        return 0;
    });
}

void SetLaunchKeyText(JNIEnv* env, jclass, jlong handle, jstring name, jstring value) {
    Guarded(env, handle, "setLaunchKey", 0, [&](PlayerSession& s) {
        s.SetLaunchKey(JavaText(env, name), JavaText(env, value));
        return 0;
    });
}

void SetLaunchKeyNumber(JNIEnv* env, jclass, jlong handle, jstring name, jint value) {
    Guarded(env, handle, "setLaunchKey", 0, [&](PlayerSession& s) {
        // Passed on as an int, not turned into text as in SetLaunchKeyText.
        s.SetLaunchKey(JavaText(env, name), static_cast<int>(value));
        return 0;
    });
}

// Names and values are parallel arrays: entry i of one belongs to entry i of the other, so values
// must be at least as long as names. Null names mean no settings. A repeated name keeps its last
// value: names a, a with values 1, 2 leave a = 2.
void Start(JNIEnv* env, jclass, jlong handle, jobjectArray names, jobjectArray values, jint width, jint height) {
    Guarded(env, handle, "start", 0, [&](PlayerSession& s) {
        std::map<std::string, std::string> settings;
        const jsize count = names ? env->GetArrayLength(names) : 0;
        for (jsize i = 0; i < count; ++i) {
            auto name = static_cast<jstring>(env->GetObjectArrayElement(names, i));
            auto value = static_cast<jstring>(env->GetObjectArrayElement(values, i));
            settings[JavaText(env, name)] = JavaText(env, value);
            // Released in each round, so the number of live local references does not grow with
            // the number of settings.
            env->DeleteLocalRef(name);
            env->DeleteLocalRef(value);
        }
        Throw(env, s.Start(settings, width, height));
        return 0;
    });
}

void SurfaceCreated(JNIEnv* env, jclass, jlong handle, jobject surface, jint width, jint height) {
    Guarded(env, handle, "surfaceCreated", 0, [&](PlayerSession& s) {
        // The surface is a local reference, valid only during this call, so it travels with its
        // env; anything that keeps it longer needs a global reference.
        Throw(env, s.SurfaceCreated({env, surface}, width, height));
        return 0;
    });
}

void SurfaceChanged(JNIEnv* env, jclass, jlong handle, jint width, jint height) {
    Guarded(env, handle, "surfaceChanged", 0, [&](PlayerSession& s) {
        Throw(env, s.SurfaceChanged(width, height));
        return 0;
    });
}

void SurfaceDestroyed(JNIEnv* env, jclass, jlong handle) {
    Guarded(env, handle, "surfaceDestroyed", 0, [&](PlayerSession& s) {
        Throw(env, s.SurfaceDestroyed());
        return 0;
    });
}

void SetCameraPermission(JNIEnv* env, jclass, jlong handle, jboolean granted) {
    Guarded(env, handle, "setCameraPermission", 0, [&](PlayerSession& s) {
        Throw(env, s.SetCameraPermission(granted == JNI_TRUE));
        return 0;
    });
}

jboolean Frame(JNIEnv* env, jclass, jlong handle, jdouble seconds) {
    return Guarded(env, handle, "frame", jboolean(JNI_FALSE), [&](PlayerSession& s) {
        // Tells Java whether the frame ran. It starts false, so a refusal that leaves it untouched
        // returns JNI_FALSE with the exception.
        bool ran = false;
        Throw(env, s.Frame(seconds, &ran));
        return ran ? jboolean(JNI_TRUE) : jboolean(JNI_FALSE);
    });
}

void Touch(JNIEnv* env, jclass, jlong handle, jint action, jint pointerId, jfloat x, jfloat y) {
    Guarded(env, handle, "touch", 0, [&](PlayerSession& s) {
        Throw(env, s.Touch(action, pointerId, {x, y}));
        return 0;
    });
}

void Back(JNIEnv* env, jclass, jlong handle) {
    Guarded(env, handle, "back", 0, [&](PlayerSession& s) {
        Throw(env, s.Back());
        return 0;
    });
}

void Pause(JNIEnv* env, jclass, jlong handle) {
    // Pause and Resume hand back no refusal, so an exception can come only from Guarded's own
    // checks or from something thrown inside.
    Guarded(env, handle, "pause", 0, [](PlayerSession& s) {
        s.Pause();
        return 0;
    });
}

void Resume(JNIEnv* env, jclass, jlong handle) {
    Guarded(env, handle, "resume", 0, [](PlayerSession& s) {
        s.Resume();
        return 0;
    });
}

jint Scene(JNIEnv* env, jclass, jlong handle) {
    // The -1 comes with a pending exception when Guarded refuses the call, so Java sees the
    // exception and not the number.
    return Guarded(env, handle, "scene", jint(-1), [](PlayerSession& s) { return jint(s.scene()); });
}

// Stops the session under Guarded's checks and deletes the player only if that succeeded. After a
// call from another thread, or a Stop that threw, the player stays alive and the handle stays
// valid.
void Close(JNIEnv* env, jclass, jlong handle) {
    const bool closed = Guarded(env, handle, "close", false, [](PlayerSession& s) {
        s.Stop();
        return true;
    });
    // Done outside Guarded, whose body still works on the session inside this player. Members go
    // in reverse order of declaration, so the session is destroyed while the listener and bridge
    // it refers to still exist. The handle dangles afterwards: Java must pass 0 from then on to
    // get the closed-player exception.
    if (closed) delete FromHandle(handle);
}

}  // namespace

bool RegisterPlayerNatives(JNIEnv* env) {
    // Each signature must match both the Java declaration and the function's parameters after
    // JNIEnv and jclass: "(JIIFF)V" for Touch is the handle, two ints and two floats. A name or
    // signature the class lacks makes the registration fail, and with it JNI_OnLoad.
    const JNINativeMethod methods[] = {
        Native("nativeOpen", "(Ljava/lang/String;Ljava/lang/String;)J", Open),
        Native("nativeSetEvents", "(JLcom/kestro/player/NativeEvents;)V", SetEvents),
        Native("nativeSetLaunchKeyText", "(JLjava/lang/String;Ljava/lang/String;)V", SetLaunchKeyText),
        Native("nativeSetLaunchKeyNumber", "(JLjava/lang/String;I)V", SetLaunchKeyNumber),
        Native("nativeStart", "(J[Ljava/lang/String;[Ljava/lang/String;II)V", Start),
        Native("nativeSurfaceCreated", "(JLjava/lang/Object;II)V", SurfaceCreated),
        Native("nativeSurfaceChanged", "(JII)V", SurfaceChanged),
        Native("nativeSurfaceDestroyed", "(J)V", SurfaceDestroyed),
        Native("nativeSetCameraPermission", "(JZ)V", SetCameraPermission),
        Native("nativeFrame", "(JD)Z", Frame),
        Native("nativeTouch", "(JIIFF)V", Touch),
        Native("nativeBack", "(J)V", Back),
        Native("nativePause", "(J)V", Pause),
        Native("nativeResume", "(J)V", Resume),
        Native("nativeScene", "(J)I", Scene),
        Native("nativeClose", "(J)V", Close),
    };
    jclass type = env->FindClass(kPlayerClass);
    // Unlike the simulation's class, this one is required: the exception stays pending and the
    // library fails to load.
    if (!type) return false;
    const bool registered = env->RegisterNatives(type, methods, std::size(methods)) == JNI_OK;
    env->DeleteLocalRef(type);
    return registered;
}

}  // namespace kestro::embedding
