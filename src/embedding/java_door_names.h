#pragma once

#include <array>

namespace kestro::embedding {

// Every Java class and member the native side finds by name. The Android package's keep rules
// must keep each of them (its test reads this list), or a shrunk app fails at load time.
struct JavaMember {
    const char* name;
    const char* signature;
};

inline constexpr const char* kPlayerClass = "com/kestro/player/KestroPlayer";
inline constexpr const char* kEventsClass = "com/kestro/player/NativeEvents";
// Desktop hosts and tests only: absent from the Android package, so its natives are registered
// only when the class is there.
inline constexpr const char* kSimulationClass = "com/kestro/player/DesktopSimulation";

inline constexpr JavaMember kQuitEvent{"quit", "()V"};
inline constexpr JavaMember kOpenUrlEvent{"openUrl", "(Ljava/lang/String;)V"};
inline constexpr JavaMember kSavedEvent{"savedToGallery", "(Ljava/lang/String;)V"};
inline constexpr JavaMember kShareEvent{"share", "(Ljava/lang/String;Ljava/lang/String;)V"};
inline constexpr JavaMember kCameraPermissionEvent{"cameraPermissionNeeded", "()V"};
inline constexpr JavaMember kLogEvent{"log", "(ILjava/lang/String;)V"};
inline constexpr std::array kEventMethods{kQuitEvent,  kOpenUrlEvent,          kSavedEvent,
                                          kShareEvent, kCameraPermissionEvent, kLogEvent};

}  // namespace kestro::embedding
