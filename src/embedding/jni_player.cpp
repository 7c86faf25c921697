// The native side of com.kestro.player.KestroPlayer. Every entry point checks its thread and
// turns any failure into a KestroException for the Java caller: nothing C++ crosses into Java.
#include <jni.h>

#include <exception>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "backends/java/jni_java_bridge.h"
#include "embedding/player_session.h"

namespace kestro::embedding {
namespace {

// Set once in JNI_OnLoad, before the entry points run; CurrentEnv and nativeOpen depend on it.
JavaVM* g_vm = nullptr;

// GetEnv succeeds only on a thread already attached to the JVM. Other threads get null here and
// are not attached.
JNIEnv* CurrentEnv() {
    void* env = nullptr;
    return g_vm && g_vm->GetEnv(&env, JNI_VERSION_1_8) == JNI_OK ? static_cast<JNIEnv*>(env) : nullptr;
}

// A null Java string reads as empty, so callers cannot tell the two apart. The characters are
// copied out because the JVM's buffer is gone after the release.
std::string Text(JNIEnv* env, jstring text) {
    if (!text) return {};
    const char* chars = env->GetStringUTFChars(text, nullptr);
    if (!chars) return {};
    std::string out(chars);
    env->ReleaseStringUTFChars(text, chars);
    return out;
}

// Throwing through JNI only marks the exception as pending: the C++ code runs on, so callers
// return soon after. If the class cannot be found, the error raised by FindClass stays pending
// instead.
void ThrowKestro(JNIEnv* env, const std::string& message) {
    if (env->ExceptionCheck()) return;  // the Java caller sees the first failure
    if (jclass type = env->FindClass("com/kestro/player/KestroException")) env->ThrowNew(type, message.c_str());
}

// The host's listener object, called back on the host's thread during a frame.
class JavaListener : public PlayerListener {
public:
    // The reference passed to nativeOpen is local and ends when that call returns. The callbacks
    // come in later frames, so a global one is needed.
    JavaListener(JNIEnv* env, jobject listener) : listener_(env->NewGlobalRef(listener)) {}
    ~JavaListener() override {
        if (JNIEnv* env = CurrentEnv()) env->DeleteGlobalRef(listener_);
    }
    // A copy would delete the same global reference a second time.
    JavaListener(const JavaListener&) = delete;
    JavaListener& operator=(const JavaListener&) = delete;

    void OnQuit() override { Call("onQuit", "()V"); }
    void OnOpenUrl(const std::string& url) override { Call("onOpenUrl", "(Ljava/lang/String;)V", url); }
    void OnSavedToGallery(const std::filesystem::path& file) override {
        Call("onSavedToGallery", "(Ljava/lang/String;)V", file.string());
    }
    void OnShare(const std::filesystem::path& file, const std::string& mimeType) override {
        Call("onShare", "(Ljava/lang/String;Ljava/lang/String;)V", file.string(), mimeType);
    }

private:
    // Finds the listener's method by name and signature on each call and passes every text as a
    // new Java string. The signature must take as many strings as there are texts, and the
    // branches below cover none, one or two.
    template <class... Texts>
    void Call(const char* method, const char* signature, const Texts&... texts) {
        JNIEnv* env = CurrentEnv();
        // A listener that threw already: its exception reaches the caller of frame().
        if (!env || env->ExceptionCheck()) return;
        jclass type = env->GetObjectClass(listener_);
        jmethodID id = env->GetMethodID(type, method, signature);
        env->DeleteLocalRef(type);
        // GetMethodID has left a NoSuchMethodError pending, which the Java caller sees once the
        // entry point returns.
        if (!id) return;
        // The closing null keeps the array from having length zero when there are no texts; the
        // clean-up loop skips it.
        jstring args[] = {env->NewStringUTF(texts.c_str())..., nullptr};
        if constexpr (sizeof...(Texts) == 0) env->CallVoidMethod(listener_, id);
        else if constexpr (sizeof...(Texts) == 1) env->CallVoidMethod(listener_, id, args[0]);
        else env->CallVoidMethod(listener_, id, args[0], args[1]);
        // One frame can deliver many callbacks, and local references would otherwise pile up until
        // the native call returns. Deleting them is allowed even while the listener's exception is
        // pending.
        for (jstring arg : args)
            if (arg) env->DeleteLocalRef(arg);
    }

    jobject listener_;
};

// The member order matters: destruction runs in reverse, so the session goes first, while the
// bridge and the listener it refers to still exist.
struct Player {
    std::unique_ptr<engine::JavaBridge> java;
    std::unique_ptr<JavaListener> listener;
    std::unique_ptr<PlayerSession> session;
};

// Undoes the cast made at the end of nativeOpen. A handle of 0 becomes null, which Guarded reports
// as a closed player; any other value must come from nativeOpen and not have been closed yet.
Player* FromHandle(jlong handle) { return reinterpret_cast<Player*>(static_cast<std::intptr_t>(handle)); }

// Runs one entry point: a live player, its own thread, and no exception escaping.
template <class Result, class Body>
Result Guarded(JNIEnv* env, jlong handle, const char* entry, Result fallback, Body body) {
    Player* player = FromHandle(handle);
    if (!player) {
        ThrowKestro(env, std::string("KestroPlayer.") + entry + ": the player has been closed");
        return fallback;
    }
    // The session has no locks of its own, so a call from a second thread is refused before the
    // body can touch any state.
    if (!player->session->CalledOnOwnThread()) {
        ThrowKestro(env, std::string("KestroPlayer.") + entry +
                             " was called on another thread than the one that created the player: "
                             "call every method from the host's render thread");
        return fallback;
    }
    // A C++ exception must not unwind into the JVM, so both handlers turn it into a Java one and
    // go on to return the fallback. If a Java exception is already pending, ThrowKestro keeps that
    // one.
    try {
        return body(*player->session);
    } catch (const std::exception& e) {
        ThrowKestro(env, std::string("KestroPlayer.") + entry + " failed: " + e.what());
    } catch (...) {
        ThrowKestro(env, std::string("KestroPlayer.") + entry + " failed");
    }
    return fallback;
}

// A null array, or one with fewer than three values, gives the zero vector; values after the third
// are ignored. The copy writes three floats starting at x, relying on x, y and z lying next to
// each other.
glm::vec3 Vector(JNIEnv* env, jfloatArray values) {
    glm::vec3 out{0.0f};
    if (values && env->GetArrayLength(values) >= 3) env->GetFloatArrayRegion(values, 0, 3, &out.x);
    return out;
}

}  // namespace
}  // namespace kestro::embedding

// The entry points stay global for the JVM to find them.
using namespace kestro;
using embedding::Guarded;
using embedding::PlayerSession;

extern "C" {

JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
    embedding::g_vm = vm;
    // Tells the JVM which JNI version this library needs; the load fails if the JVM does not
    // support it.
    return JNI_VERSION_1_8;
}

// Builds the player in the order its parts need each other: bridge, listener, session. On success
// Java owns it as a number until nativeClose. On failure the result is 0 with an exception
// pending, and the unique_ptr frees whatever was built.
JNIEXPORT jlong JNICALL Java_com_kestro_player_KestroPlayer_nativeOpen(JNIEnv* env, jclass, jstring dataDirectory,
                                                                        jstring packagedDirectory, jobject listener) {
    try {
        std::string error;
        auto player = std::make_unique<embedding::Player>();
        player->java = engine::MakeJniJavaBridgeInRunningJvm(embedding::g_vm, &error);
        if (player->java) {
            player->listener = std::make_unique<embedding::JavaListener>(env, listener);
            // The session records the current thread as its owner, so the thread that opens the
            // player is the one Guarded demands later.
            player->session = PlayerSession::Open(embedding::Text(env, dataDirectory),
                                                  embedding::Text(env, packagedDirectory), *player->java,
                                                  *player->listener, &error);
        }
        // Reached with a null session in two cases: the bridge could not be made, so Open was
        // never tried, or Open itself failed.
        if (!player->session) {
            embedding::ThrowKestro(env, "KestroPlayer: " + error);
            return 0;
        }
        // Released only here, after everything has succeeded, so no earlier exit can leak the
        // player.
        return static_cast<jlong>(reinterpret_cast<std::intptr_t>(player.release()));
    } catch (const std::exception& e) {
        embedding::ThrowKestro(env, std::string("KestroPlayer: ") + e.what());
    }
    return 0;
}

JNIEXPORT void JNICALL Java_com_kestro_player_KestroPlayer_nativeSetLaunchKeyText(JNIEnv* env, jclass, jlong handle,
                                                                                jstring name, jstring value) {
    // The 0 only gives Guarded a result type to work with, here and in the other entry points that
    // return nothing to Java.
    Guarded(env, handle, "setLaunchKey", 0, [&](PlayerSession& s) {
        s.SetLaunchKey(embedding::Text(env, name), embedding::Text(env, value));
        return 0;
    });
}

JNIEXPORT void JNICALL Java_com_kestro_player_KestroPlayer_nativeSetLaunchKeyNumber(JNIEnv* env, jclass, jlong handle,
                                                                                  jstring name, jint value) {
    Guarded(env, handle, "setLaunchKey", 0, [&](PlayerSession& s) {
        // The int argument picks the overload that stores a number with SetInt, not text with
        // SetString.
        s.SetLaunchKey(embedding::Text(env, name), static_cast<int>(value));
        return 0;
    });
}

JNIEXPORT void JNICALL Java_com_kestro_player_KestroPlayer_nativeStart(JNIEnv* env, jclass, jlong handle,
                                                                    jobjectArray names, jobjectArray values,
                                                                    jint width, jint height) {
    // Names and values are parallel arrays, paired by index, so values needs at least as many
    // entries as names. Null names means no settings, and a repeated name keeps its last value.
    Guarded(env, handle, "start", 0, [&](PlayerSession& s) {
        std::map<std::string, std::string> settings;
        const jsize count = names ? env->GetArrayLength(names) : 0;
        for (jsize i = 0; i < count; ++i) {
            auto name = static_cast<jstring>(env->GetObjectArrayElement(names, i));
            auto value = static_cast<jstring>(env->GetObjectArrayElement(values, i));
            settings[embedding::Text(env, name)] = embedding::Text(env, value);
            // Freed in each round, so the number of live local references does not grow with the
            // number of settings.
            env->DeleteLocalRef(name);
            env->DeleteLocalRef(value);
        }
        std::string error;
        // Start reports a refusal through its result, not by throwing, so Guarded would not notice
        // it.
        if (!s.Start(settings, width, height, &error)) embedding::ThrowKestro(env, "KestroPlayer.start: " + error);
        return 0;
    });
}

JNIEXPORT jboolean JNICALL Java_com_kestro_player_KestroPlayer_nativeFrame(JNIEnv* env, jclass, jlong handle,
                                                                        jdouble seconds) {
    // False means either that the session ran no frame or that the call failed; only the second
    // leaves an exception pending.
    return Guarded(env, handle, "frame", jboolean(JNI_FALSE),
                   [&](PlayerSession& s) { return s.Frame(seconds) ? jboolean(JNI_TRUE) : jboolean(JNI_FALSE); });
}

JNIEXPORT void JNICALL Java_com_kestro_player_KestroPlayer_nativeTouch(JNIEnv* env, jclass, jlong handle, jint phase,
                                                                    jint pointerId, jfloat x, jfloat y) {
    Guarded(env, handle, "touch", 0, [&](PlayerSession& s) {
        // The numbers follow the order of TouchPhase: 0 is Down, 1 is Move, 2 is Up. The check
        // comes before the cast, which would accept a value that matches no phase. Reordering the
        // enum would change what Java's numbers mean.
        if (phase < 0 || phase > 2) {
            embedding::ThrowKestro(env, "KestroPlayer.touch: phase must be TOUCH_DOWN, TOUCH_MOVE or TOUCH_UP");
            return 0;
        }
        s.Touch(static_cast<embedding::TouchPhase>(phase), pointerId, {x, y});
        return 0;
    });
}

JNIEXPORT void JNICALL Java_com_kestro_player_KestroPlayer_nativeBack(JNIEnv* env, jclass, jlong handle) {
    Guarded(env, handle, "back", 0, [](PlayerSession& s) {
        s.Back();
        return 0;
    });
}

JNIEXPORT void JNICALL Java_com_kestro_player_KestroPlayer_nativeSurfaceChanged(JNIEnv* env, jclass, jlong handle,
                                                                             jint width, jint height) {
    Guarded(env, handle, "surfaceChanged", 0, [&](PlayerSession& s) {
        // Checked here because the session passes the size on to the platform as it is.
        if (width <= 0 || height <= 0) {
            embedding::ThrowKestro(env, "KestroPlayer.surfaceChanged: the size must be positive");
            return 0;
        }
        s.SurfaceChanged(width, height);
        return 0;
    });
}

// Pausing only sets a flag that makes Frame return false; touches and Back still reach the
// engine's input meanwhile.
JNIEXPORT void JNICALL Java_com_kestro_player_KestroPlayer_nativePause(JNIEnv* env, jclass, jlong handle) {
    Guarded(env, handle, "pause", 0, [](PlayerSession& s) {
        s.Pause();
        return 0;
    });
}

JNIEXPORT void JNICALL Java_com_kestro_player_KestroPlayer_nativeResume(JNIEnv* env, jclass, jlong handle) {
    Guarded(env, handle, "resume", 0, [](PlayerSession& s) {
        s.Resume();
        return 0;
    });
}

JNIEXPORT jint JNICALL Java_com_kestro_player_KestroPlayer_nativeScene(JNIEnv* env, jclass, jlong handle) {
    // The result is -1 both for a failed call, which also leaves an exception pending, and for a
    // session that has no module running.
    return Guarded(env, handle, "scene", jint(-1), [](PlayerSession& s) { return jint(s.scene()); });
}

JNIEXPORT void JNICALL Java_com_kestro_player_KestroPlayer_nativeClose(JNIEnv* env, jclass, jlong handle) {
    // Stopping inside Guarded turns a failure into a Java exception. The delete waits until
    // Guarded has returned, because the body works on the session being destroyed, and it is
    // skipped after a null handle, a wrong thread or a failed stop. The session's destructor stops
    // again, which then finds nothing to do.
    const bool closed = Guarded(env, handle, "close", false, [](PlayerSession& s) {
        s.Stop();
        return true;
    });
    // The handle dangles from here on. The Java side must replace it with 0 for later calls to get
    // the message about a closed player.
    if (closed) delete embedding::FromHandle(handle);
}

JNIEXPORT void JNICALL Java_com_kestro_player_DesktopSimulation_nativePlanes(JNIEnv* env, jclass, jlong handle,
                                                                          jint count) {
    // Takes the same handle as the player's own entry points, so the same thread and closed-player
    // checks apply.
    Guarded(env, handle, "desktopSimulation().planesFound", 0, [&](PlayerSession& s) {
        s.SimulatePlanes(count);
        return 0;
    });
}

JNIEXPORT void JNICALL Java_com_kestro_player_DesktopSimulation_nativeHit(JNIEnv* env, jclass, jlong handle,
                                                                       jfloatArray position, jfloatArray euler) {
    Guarded(env, handle, "desktopSimulation().hitTestsReturn", 0, [&](PlayerSession& s) {
        // A null or short array counts as zeros, so leaving out both gives a hit at the origin
        // with no rotation.
        s.SimulateHit(embedding::Vector(env, position), embedding::Vector(env, euler));
        return 0;
    });
}

JNIEXPORT void JNICALL Java_com_kestro_player_DesktopSimulation_nativeCamera(JNIEnv* env, jclass, jlong handle,
                                                                          jfloatArray position, jfloatArray euler) {
    Guarded(env, handle, "desktopSimulation().placeCamera", 0, [&](PlayerSession& s) {
        s.SimulateCameraPose(embedding::Vector(env, position), embedding::Vector(env, euler));
        return 0;
    });
}

JNIEXPORT void JNICALL Java_com_kestro_player_DesktopSimulation_nativeCameraPicture(JNIEnv* env, jclass, jlong handle,
                                                                                 jstring picture) {
    Guarded(env, handle, "desktopSimulation().cameraPicture", 0, [&](PlayerSession& s) {
        std::string error;
        // An unreadable picture comes back as false with a reason, which becomes the exception's
        // message.
        if (!s.SimulateCameraPicture(embedding::Text(env, picture), &error))
            embedding::ThrowKestro(env, "KestroPlayer.desktopSimulation().cameraPicture: " + error);
        return 0;
    });
}

JNIEXPORT jstring JNICALL Java_com_kestro_player_DesktopSimulation_nativePress(JNIEnv* env, jclass, jlong handle,
                                                                            jstring objectName) {
    return Guarded(env, handle, "desktopSimulation().press", jstring(nullptr), [&](PlayerSession& s) {
        // The outcome, including why a press did not happen, is returned as text; a null result
        // means the call itself failed and an exception is pending.
        return env->NewStringUTF(s.SimulatePress(embedding::Text(env, objectName)).c_str());
    });
}

}  // extern "C"
