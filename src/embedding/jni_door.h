#pragma once

#include <jni.h>

#include <memory>
#include <string>

#include "kestro/embedding/jni_events.h"
#include "kestro/embedding/player_session.h"
#include "kestro/platform/java/java_bridge.h"

namespace kestro::embedding {

// The VM this library was loaded into, as its load hook received it.
JavaVM* LoadedVm();

// What a Java handle points at: the session with the bridge and listener it calls.
struct Player {
    std::unique_ptr<platform::JavaBridge> java;
    std::unique_ptr<JniEvents> events;
    std::unique_ptr<PlayerSession> session;
};

Player* FromHandle(jlong handle);

// IllegalStateException for misuse, IllegalArgumentException for a bad argument; the Java
// caller sees the first one when several come.
void Throw(JNIEnv* env, const Refusal& refusal);

// Runs one entry point on a live player from its own thread; no C++ exception crosses into Java.
template <class Result, class Body>
Result Guarded(JNIEnv* env, jlong handle, const char* entry, Result fallback, Body body) {
    Player* player = FromHandle(handle);
    if (!player) {
        Throw(env, Refusal::Misuse(std::string(entry) + ": the player has been closed"));
        return fallback;
    }
    if (!player->session->CalledOnOwnThread()) {
        Throw(env, Refusal::Misuse(std::string(entry) +
                                   " was called on another thread than the one that created the player: "
                                   "call every method from the host's render thread"));
        return fallback;
    }
    try {
        return body(*player->session);
    } catch (const std::exception& e) {
        Throw(env, Refusal::Misuse(std::string(entry) + " failed: " + e.what()));
    } catch (...) {
        Throw(env, Refusal::Misuse(std::string(entry) + " failed"));
    }
    return fallback;
}

// One entry of a RegisterNatives table (the desktop JDK's jni.h takes the texts as char*).
template <class F>
JNINativeMethod Native(const char* name, const char* signature, F* function) {
    return {const_cast<char*>(name), const_cast<char*>(signature), reinterpret_cast<void*>(function)};
}

// The natives of one Java class, registered by name; false with a pending exception when the
// class has none of these methods.
bool RegisterPlayerNatives(JNIEnv* env);
// The desktop simulation's natives, when its class is on the class path (never in the Android
// package); true when it is absent.
bool RegisterSimulationNatives(JNIEnv* env);

}  // namespace kestro::embedding
