/*
 * Carries the session's callbacks over to a Java object. The constructor looks up the method ids
 * once, SetTarget chooses the object that receives the calls, and the callbacks go through
 * CallWithTexts, except for OnLog, which also passes a number. A call is dropped, not queued, when
 * the thread is not attached to the VM, no target is set, the method id is null or a Java
 * exception is already pending.
 */
#include "kestro/embedding/jni_events.h"

#include "kestro/backends/java/java_text.h"
#include "kestro/embedding/java_door_names.h"

namespace kestro::embedding {
namespace {

// android.util.Log's priorities.
constexpr jint kInfoPriority = 4;
constexpr jint kWarnPriority = 5;
constexpr jint kErrorPriority = 6;

jint Priority(engine::LogLevel level) {
    switch (level) {
        case engine::LogLevel::Info: return kInfoPriority;
        case engine::LogLevel::Warning: return kWarnPriority;
        case engine::LogLevel::Error: return kErrorPriority;
    }
    // A level not listed above is logged as info.
    return kInfoPriority;
}

// A null class gives a null id, which the callers below check before they use it.
jmethodID Method(JNIEnv* env, jclass type, const JavaMember& member) {
    return type ? env->GetMethodID(type, member.name, member.signature) : nullptr;
}

}  // namespace

JniEvents::JniEvents(JavaVM* vm, JNIEnv* env) : vm_(vm) {
    jclass type = env->FindClass(kEventsClass);
    quit_ = Method(env, type, kQuitEvent);
    openUrl_ = Method(env, type, kOpenUrlEvent);
    saved_ = Method(env, type, kSavedEvent);
    share_ = Method(env, type, kShareEvent);
    camera_ = Method(env, type, kCameraPermissionEvent);
    log_ = Method(env, type, kLogEvent);
    if (type) env->DeleteLocalRef(type);
}

JniEvents::~JniEvents() {
    // Releasing a global reference needs the JNIEnv of the current thread, so this is skipped on a
    // thread the VM does not know.
    if (JNIEnv* env = Env(); env && target_) env->DeleteGlobalRef(target_);
}

// A JNIEnv belongs to one thread, so it is asked for on each call and not stored. GetEnv does not
// attach the thread; on an unattached one the result is null.
JNIEnv* JniEvents::Env() const {
    void* env = nullptr;
    return vm_->GetEnv(&env, JNI_VERSION_1_6) == JNI_OK ? static_cast<JNIEnv*>(env) : nullptr;
}

void JniEvents::SetTarget(JNIEnv* env, jobject events) {
    if (target_) env->DeleteGlobalRef(target_);
    // The argument is a local reference that ends with the native call; the global one keeps the
    // object usable for later callbacks.
    target_ = events ? env->NewGlobalRef(events) : nullptr;
}

template <class... Texts>
void JniEvents::CallWithTexts(jmethodID method, const Texts&... texts) {
    JNIEnv* env = Env();
    // An executor that threw already: its exception reaches the caller of the entry point.
    if (!env || !target_ || !method || env->ExceptionCheck()) return;
    // The trailing null keeps the array from being empty when there are no texts. One text gives
    // {text, null}.
    jstring args[] = {backends::java::NewJavaText(env, texts)..., nullptr};
    if constexpr (sizeof...(Texts) == 0) env->CallVoidMethod(target_, method);
    else if constexpr (sizeof...(Texts) == 1) env->CallVoidMethod(target_, method, args[0]);
    else env->CallVoidMethod(target_, method, args[0], args[1]);
    // Released at once, since one entry point can raise many events before it returns to Java. JNI
    // allows DeleteLocalRef even if the call has left an exception pending.
    for (jstring arg : args)
        if (arg) env->DeleteLocalRef(arg);
}

void JniEvents::OnQuit() { CallWithTexts(quit_); }
void JniEvents::OnOpenUrl(const std::string& url) { CallWithTexts(openUrl_, url); }
void JniEvents::OnSavedToGallery(const std::filesystem::path& file) { CallWithTexts(saved_, file.string()); }
void JniEvents::OnShare(const std::filesystem::path& file, const std::string& mimeType) {
    CallWithTexts(share_, file.string(), mimeType);
}
void JniEvents::OnCameraPermissionNeeded() { CallWithTexts(camera_); }

// Has its own call because the Java method takes the priority as an int before the text, while
// CallWithTexts passes only strings.
void JniEvents::OnLog(const engine::LogLine& line) {
    JNIEnv* env = Env();
    if (!env || !target_ || !log_ || env->ExceptionCheck()) return;
    jstring text = backends::java::NewJavaText(env, line.text);
    env->CallVoidMethod(target_, log_, Priority(line.level), text);
    if (text) env->DeleteLocalRef(text);
}

}  // namespace kestro::embedding
