#pragma once

#include <jni.h>

#include "kestro/embedding/player_session.h"

namespace kestro::embedding {

// The session's listener as the Java side's NativeEvents object, which posts each call to the
// host's executor. Called on the render thread; texts go over as proper UTF-16.
class JniEvents : public PlayerListener {
public:
    JniEvents(JavaVM* vm, JNIEnv* env);
    ~JniEvents() override;
    JniEvents(const JniEvents&) = delete;
    JniEvents& operator=(const JniEvents&) = delete;

    // The NativeEvents object to call from now on; null lets callbacks fall silent.
    void SetTarget(JNIEnv* env, jobject events);

    void OnQuit() override;
    void OnOpenUrl(const std::string& url) override;
    void OnSavedToGallery(const std::filesystem::path& file) override;
    void OnShare(const std::filesystem::path& file, const std::string& mimeType) override;
    void OnCameraPermissionNeeded() override;
    void OnLog(const engine::LogLine& line) override;

private:
    JNIEnv* Env() const;
    template <class... Texts>
    void CallWithTexts(jmethodID method, const Texts&... texts);

    JavaVM* vm_;
    jobject target_ = nullptr;
    jmethodID quit_, openUrl_, saved_, share_, camera_, log_;
};

}  // namespace kestro::embedding
