/*
 * Lets native code load classes, create objects, call methods and read static fields in a running
 * JVM, mostly through Java reflection. The factory records the process's JVM, attaches the calling
 * thread and loads the shared reflection table before it builds a bridge. A bridge operation then
 * gets the thread's JNIEnv, resolves the class, makes the reflective call and turns the outcome
 * into a JavaResult. JNI allows few calls while an exception is pending, so exceptions are taken
 * and cleared after the calls that may throw, and come back as error text.
 */
#include "kestro/backends/java/jni_java_bridge.h"

#include <jni.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "kestro/backends/java/java_text.h"
#include "kestro/platform/engine/log.h"

namespace kestro::backends::java {

using platform::JavaBridge;
using platform::JavaObjectRef;
using platform::JavaResult;
using platform::JavaReturn;
using platform::JavaValue;

namespace {

constexpr jint kJniVersion = JNI_VERSION_1_6;  // the newest a phone's VM takes
constexpr jint kStaticModifier = 0x0008;       // java.lang.reflect.Modifier.STATIC

// ---- the process's JVM

struct ProcessJvm {
    JavaVM* vm = nullptr;
};

// The pointer stays null until the factory stores a JVM, and Env() returns null until then.
ProcessJvm& Jvm() {
    static ProcessJvm jvm;
    return jvm;
}

// Detaches, when a thread ends, a thread that was attached here.
struct ThreadAttachment {
    JavaVM* vm = nullptr;
    ~ThreadAttachment() {
        if (vm) vm->DetachCurrentThread();
    }
};

JNIEnv* Env() {
    JavaVM* vm = Jvm().vm;
    if (!vm) return nullptr;
    void* env = nullptr;
    // GetEnv does not attach; it reports JNI_EDETACHED for a thread the JVM does not know, and
    // only that outcome leads to an attach.
    const jint rc = vm->GetEnv(&env, kJniVersion);
    if (rc == JNI_OK) return static_cast<JNIEnv*>(env);
    if (rc != JNI_EDETACHED || vm->AttachCurrentThread(&env, nullptr) != JNI_OK) return nullptr;
    // Reached only after an attach made here, so a thread that was already attached, such as one
    // started by Java, gets no attachment object and is not detached when it ends. Later calls on
    // this thread return early through GetEnv.
    thread_local ThreadAttachment attachment;
    attachment.vm = vm;
    return static_cast<JNIEnv*>(env);
}

// A local reference deleted when it goes out of scope.
template <class T = jobject>
class Local {
public:
    // Takes over the reference. On a natively attached thread there is no return to Java that
    // would free local references, so without this class they would pile up until the thread
    // detaches.
    Local(JNIEnv* env, T ref) : env_(env), ref_(ref) {}
    Local(const Local&) = delete;
    Local& operator=(const Local&) = delete;
    // The source is left null, so its destructor does not delete the reference a second time.
    Local(Local&& other) noexcept : env_(other.env_), ref_(std::exchange(other.ref_, nullptr)) {}
    Local& operator=(Local&& other) noexcept {
        if (this != &other) {
            // The reference held so far is released first; FindMethod relies on this when a better
            // overload replaces the current best.
            if (ref_) env_->DeleteLocalRef(ref_);
            env_ = other.env_;
            ref_ = std::exchange(other.ref_, nullptr);
        }
        return *this;
    }
    ~Local() {
        if (ref_) env_->DeleteLocalRef(ref_);
    }
    T get() const { return ref_; }
    explicit operator bool() const { return ref_ != nullptr; }

private:
    JNIEnv* env_;
    T ref_;
};

// Classes and members of the Java library the bridge uses; looked up once per process.
struct Library {
    // The class fields are global references kept for the life of the process, because a local
    // reference would end with the native call or thread that made it. Method IDs are not
    // references and need no release.
    jclass string = nullptr;
    jclass object = nullptr;
    jclass invocationTarget = nullptr;
    jmethodID toString = nullptr;
    jmethodID getClass = nullptr;
    jmethodID className = nullptr;
    jmethodID getMethods = nullptr;
    jmethodID getField = nullptr;
    jmethodID getConstructor = nullptr;
    jmethodID newInstance = nullptr;
    jmethodID isPrimitive = nullptr;
    jmethodID methodName = nullptr;
    jmethodID parameterTypes = nullptr;
    jmethodID methodModifiers = nullptr;
    jmethodID invoke = nullptr;
    jmethodID fieldGet = nullptr;
    jmethodID getCause = nullptr;
};

Local<jstring> NewJavaString(JNIEnv* env, const std::string& text) {
    return Local<jstring>(env, NewJavaText(env, text));
}

// toString() of an object; a throwing toString() gives a placeholder and is cleared.
std::string Describe(JNIEnv* env, const Library& lib, jobject object) {
    if (!object) return "null";
    // The ID belongs to Object.toString(), but the call dispatches virtually, so an override in
    // the object's class runs. A null result reads as empty text.
    Local<jstring> text(env, static_cast<jstring>(env->CallObjectMethod(object, lib.toString)));
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return "<toString() failed>";
    }
    return JavaText(env, text.get());
}

// When a Java exception is pending: clears it and returns its text. A reflective call wraps
// what the host threw; the host's own exception is reported.
std::optional<std::string> TakeException(JNIEnv* env, const Library& lib) {
    if (!env->ExceptionCheck()) return std::nullopt;
    Local<jthrowable> thrown(env, env->ExceptionOccurred());
    // Must come before the calls below, which JNI does not allow with an exception pending. The
    // local reference in `thrown` keeps the exception object alive after the clear.
    env->ExceptionClear();
    // If a called method throws IllegalStateException("busy"), Method.invoke throws an
    // InvocationTargetException around it, and the text returned is
    // "java.lang.IllegalStateException: busy". A wrapper without a cause is described itself.
    if (lib.invocationTarget && env->IsInstanceOf(thrown.get(), lib.invocationTarget)) {
        Local<jobject> cause(env, env->CallObjectMethod(thrown.get(), lib.getCause));
        if (env->ExceptionCheck()) env->ExceptionClear();
        if (cause) return Describe(env, lib, cause.get());
    }
    return Describe(env, lib, thrown.get());
}

bool LoadReflection(JNIEnv* env, Library& lib, std::string* error) {
    // Each lookup is skipped once an earlier one failed, so no JNI call runs with an exception pending.
    auto find = [&](const char* name) {
        return Local<jclass>(env, env->ExceptionCheck() ? nullptr : env->FindClass(name));
    };
    auto global = [&](const char* name) {
        Local<jclass> local = find(name);
        // The local reference goes when this lambda returns, so the table needs a global one.
        return local ? static_cast<jclass>(env->NewGlobalRef(local.get())) : nullptr;
    };
    auto method = [&](jclass type, const char* name, const char* signature) {
        // A null type, left by a failed class lookup, gives a null ID instead of a JNI call on
        // null.
        return type && !env->ExceptionCheck() ? env->GetMethodID(type, name, signature) : nullptr;
    };
    lib.string = global("java/lang/String");
    lib.object = global("java/lang/Object");
    lib.invocationTarget = global("java/lang/reflect/InvocationTargetException");
    Local<jclass> classClass = find("java/lang/Class");
    Local<jclass> methodClass = find("java/lang/reflect/Method");
    Local<jclass> fieldClass = find("java/lang/reflect/Field");
    Local<jclass> throwableClass = find("java/lang/Throwable");
    Local<jclass> constructorClass = find("java/lang/reflect/Constructor");
    lib.toString = method(lib.object, "toString", "()Ljava/lang/String;");
    lib.getClass = method(lib.object, "getClass", "()Ljava/lang/Class;");
    lib.className = method(classClass.get(), "getName", "()Ljava/lang/String;");
    lib.getMethods = method(classClass.get(), "getMethods", "()[Ljava/lang/reflect/Method;");
    lib.getField = method(classClass.get(), "getField", "(Ljava/lang/String;)Ljava/lang/reflect/Field;");
    lib.getConstructor = method(classClass.get(), "getConstructor",
                                "([Ljava/lang/Class;)Ljava/lang/reflect/Constructor;");
    lib.newInstance = method(constructorClass.get(), "newInstance", "([Ljava/lang/Object;)Ljava/lang/Object;");
    lib.isPrimitive = method(classClass.get(), "isPrimitive", "()Z");
    lib.methodName = method(methodClass.get(), "getName", "()Ljava/lang/String;");
    lib.parameterTypes = method(methodClass.get(), "getParameterTypes", "()[Ljava/lang/Class;");
    lib.methodModifiers = method(methodClass.get(), "getModifiers", "()I");
    lib.invoke = method(methodClass.get(), "invoke", "(Ljava/lang/Object;[Ljava/lang/Object;)Ljava/lang/Object;");
    lib.fieldGet = method(fieldClass.get(), "get", "(Ljava/lang/Object;)Ljava/lang/Object;");
    lib.getCause = method(throwableClass.get(), "getCause", "()Ljava/lang/Throwable;");
    // One test at the end is enough for a failed lookup: its exception stays pending, makes the
    // later lookups return null and is still there. getCause is the last ID fetched, so the test
    // on it must move if another lookup is added after it.
    if (env->ExceptionCheck() || !lib.getCause) {
        env->ExceptionClear();
        if (error) *error = "the JVM lacks the core reflection classes";
        return false;
    }
    return true;
}

const Library* SharedLibrary(JNIEnv* env, std::string* error) {
    static Library lib;
    static bool loaded = false;
    // A failed load is tried again on the next call, while a successful one is kept. The table is
    // static, so the bridges and objects that hold a reference to it cannot outlive it during
    // normal running.
    if (!loaded) loaded = LoadReflection(env, lib, error);
    return loaded ? &lib : nullptr;
}

// ---- objects held across calls

class JniObject : public platform::JavaObject {
public:
    // The global reference is independent of the caller's local one, which may be deleted
    // afterwards, and it may be used from other threads.
    JniObject(JNIEnv* env, const Library& lib, jobject local) : lib_(lib), ref_(env->NewGlobalRef(local)) {}
    ~JniObject() override {
        // The last owner may let go on a thread the JVM has not seen; Env() attaches that thread
        // so that the reference can be deleted.
        if (JNIEnv* env = Env()) env->DeleteGlobalRef(ref_);
    }

    std::string className() const override {
        JNIEnv* env = Env();
        if (!env) return {};
        // Asks the object for its runtime class and then that class for its name, in dotted form
        // such as "java.util.ArrayList". A failure at either step is cleared and gives an empty
        // name.
        Local<jobject> type(env, env->CallObjectMethod(ref_, lib_.getClass));
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
            return {};
        }
        Local<jstring> name(env, static_cast<jstring>(env->CallObjectMethod(type.get(), lib_.className)));
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
            return {};
        }
        return JavaText(env, name.get());
    }

    std::string describe() const override {
        JNIEnv* env = Env();
        return env ? Describe(env, lib_, ref_) : std::string();
    }

    jobject ref() const { return ref_; }

private:
    const Library& lib_;
    jobject ref_;
};

// JNI wants "java/util/ArrayList" where callers write "java.util.ArrayList". The "$" of a nested
// class is left as it is.
std::string Slashed(std::string className) {
    std::replace(className.begin(), className.end(), '.', '/');
    return className;
}

// Keeps no JNIEnv, since one is valid only on its own thread; operations fetch it anew through
// Env().
class JniJavaBridge : public JavaBridge {
public:
    explicit JniJavaBridge(const Library& lib) : lib_(lib) {}

    JavaResult FindClass(const std::string& className) override {
        const std::string what = "FindClass " + className;
        JNIEnv* env = Env();
        if (!env) return Fail(what, "this thread cannot reach the JVM");
        Local<jclass> type = LoadClass(env, className);
        if (!type) return Fail(what, Pending(env));
        return {};
    }

    JavaResult NewObject(const std::string& className) override {
        const std::string what = "NewObject " + className;
        JNIEnv* env = Env();
        if (!env) return Fail(what, "this thread cannot reach the JVM");
        Local<jclass> type = LoadClass(env, className);
        if (!type) return Fail(what, Pending(env));
        // Reflection, unlike GetMethodID, finds public constructors only. A null parameter list
        // stands for none.
        Local<jobject> constructor(env, env->CallObjectMethod(type.get(), lib_.getConstructor, nullptr));
        // A missing constructor shows up as an exception and not as a null result, so this check
        // must pass before `constructor` is used.
        if (auto thrown = TakeException(env, lib_)) return Fail(what, *thrown);
        Local<jobject> object(env, env->CallObjectMethod(constructor.get(), lib_.newInstance, nullptr));
        // An exception thrown by the constructor itself arrives wrapped, and TakeException reports
        // the inner one.
        if (auto thrown = TakeException(env, lib_)) return Fail(what, *thrown);
        return Value(env, object.get());
    }

    JavaResult CallStatic(const std::string& className, const std::string& method, const std::vector<JavaValue>& args,
                          JavaReturn returns) override {
        const std::string what = "CallStatic " + className + "." + method;
        JNIEnv* env = Env();
        if (!env) return Fail(what, "this thread cannot reach the JVM");
        Local<jclass> type = LoadClass(env, className);
        if (!type) return Fail(what, Pending(env));
        // The null target marks the call as static, both for the method search and for
        // Method.invoke.
        return Invoke(env, what, type.get(), nullptr, className, method, args, returns);
    }

    JavaResult CallInstance(const JavaObjectRef& object, const std::string& method, const std::vector<JavaValue>& args,
                            JavaReturn returns) override {
        std::string what = "CallInstance " + method;
        JNIEnv* env = Env();
        if (!env) return Fail(what, "this thread cannot reach the JVM");
        if (!object) return Fail(what, "java.lang.NullPointerException: cannot call " + method + " on null");
        // Only a JniObject carries a JNI reference, so another JavaObject implementation cannot
        // serve as the target.
        const auto* target = dynamic_cast<const JniObject*>(object.get());
        if (!target) return Fail(what, "the target object was not made by this bridge");
        const std::string className = target->className();
        what = "CallInstance " + className + "." + method;
        // The search runs over the object's runtime class, so methods that a subclass adds are
        // found too.
        Local<jobject> type(env, env->CallObjectMethod(target->ref(), lib_.getClass));
        if (auto thrown = TakeException(env, lib_)) return Fail(what, *thrown);
        return Invoke(env, what, static_cast<jclass>(type.get()), target->ref(), className, method, args, returns);
    }

    JavaResult GetStaticField(const std::string& className, const std::string& field) override {
        const std::string what = "GetStaticField " + className + "." + field;
        JNIEnv* env = Env();
        if (!env) return Fail(what, "this thread cannot reach the JVM");
        Local<jclass> type = LoadClass(env, className);
        if (!type) return Fail(what, Pending(env));
        Local<jstring> name = NewJavaString(env, field);
        if (auto thrown = TakeException(env, lib_)) return Fail(what, *thrown);
        // Class.getField finds public fields only, including inherited ones, and throws when there
        // is none.
        Local<jobject> reflected(env, env->CallObjectMethod(type.get(), lib_.getField, name.get()));
        if (auto thrown = TakeException(env, lib_)) return Fail(what, *thrown);
        // Field.get ignores its null argument for a static field. For an instance field it throws
        // NullPointerException, which is reported as a failure. A primitive value arrives boxed,
        // so an int field yields a held Integer.
        Local<jobject> value(env, env->CallObjectMethod(reflected.get(), lib_.fieldGet, nullptr));
        if (auto thrown = TakeException(env, lib_)) return Fail(what, *thrown);
        return Value(env, value.get());
    }

private:
    Local<jclass> LoadClass(JNIEnv* env, const std::string& className) {
        // On failure the exception is left pending, so the caller must go straight to Pending().
        // With no Java frame on the stack, as on a thread attached by Env(), JNI uses the system
        // class loader for the lookup.
        return Local<jclass>(env, env->FindClass(Slashed(className).c_str()));
    }

    // Clears the exception as it reads it. The fixed text covers a null result that came without
    // an exception.
    std::string Pending(JNIEnv* env) {
        auto thrown = TakeException(env, lib_);
        return thrown ? *thrown : "unknown JNI failure";
    }

    // The log line names the operation, while the result carries the error alone.
    static JavaResult Fail(const std::string& what, const std::string& error) {
        engine::LogError("[JavaBridge] " + what + ": " + error);
        JavaResult result;
        result.ok = false;
        result.error = error;
        return result;
    }

    // A result of object kind: null, a text for a java.lang.String, or a held object.
    JavaResult Value(JNIEnv* env, jobject object) {
        JavaResult result;
        if (!object) return result;
        if (env->IsInstanceOf(object, lib_.string)) result.value = JavaText(env, static_cast<jstring>(object));
        else result.value = std::make_shared<JniObject>(env, lib_, object);
        return result;
    }

    // Whether a parameter of the given type takes the argument.
    bool Accepts(JNIEnv* env, jclass parameter, const JavaValue& arg) {
        // Text fits a String parameter and also its supertypes, such as CharSequence or Object.
        if (std::holds_alternative<std::string>(arg)) return env->IsAssignableFrom(lib_.string, parameter);
        // A null object reference does not enter this branch; it falls through to the test for
        // null arguments below.
        if (const auto* object = std::get_if<JavaObjectRef>(&arg); object && *object) {
            const auto* held = dynamic_cast<const JniObject*>(object->get());
            return held && env->IsInstanceOf(held->ref(), parameter);
        }
        // What remains is passed as null, which fits a reference type but not a primitive such as
        // int. The exception check comes before the answer is used, as a failed call gives no
        // meaningful value.
        const bool primitive = env->CallBooleanMethod(parameter, lib_.isPrimitive);
        return !env->ExceptionCheck() && !primitive;
    }

    // Whether every parameter type of `a` converts to the one of `b` at the same place.
    static bool MoreSpecific(JNIEnv* env, jobjectArray a, jobjectArray b) {
        // Both lists must have the same length, which holds because FindMethod compares only
        // candidates with the arity of the call. (String) is more specific than (Object), but not
        // the reverse; two equal lists count as more specific either way.
        const jsize count = env->GetArrayLength(a);
        for (jsize k = 0; k < count; ++k) {
            Local<jclass> pa(env, static_cast<jclass>(env->GetObjectArrayElement(a, k)));
            Local<jclass> pb(env, static_cast<jclass>(env->GetObjectArrayElement(b, k)));
            if (!env->IsAssignableFrom(pa.get(), pb.get())) return false;
        }
        return true;
    }

    // The public method of the class with this name, kind and arity that takes the arguments;
    // among overloads that all take them, the most specific. Null with the reason when none.
    Local<jobject> FindMethod(JNIEnv* env, jclass type, bool wantStatic, const std::string& method,
                              const std::vector<JavaValue>& args, std::string& reason) {
        // Class.getMethods lists public methods only, inherited ones included.
        Local<jobjectArray> methods(env, static_cast<jobjectArray>(env->CallObjectMethod(type, lib_.getMethods)));
        if (auto thrown = TakeException(env, lib_)) {
            reason = *thrown;
            return Local<jobject>(env, nullptr);
        }
        bool sameArity = false;
        Local<jobject> best(env, nullptr);
        Local<jobjectArray> bestParameters(env, nullptr);
        const jsize count = env->GetArrayLength(methods.get());
        // Every reflective call is checked before the next JNI call; a pending exception ends
        // the scan and is reported below.
        for (jsize i = 0; i < count && !env->ExceptionCheck(); ++i) {
            Local<jobject> candidate(env, env->GetObjectArrayElement(methods.get(), i));
            if (env->ExceptionCheck()) break;
            Local<jstring> name(env, static_cast<jstring>(env->CallObjectMethod(candidate.get(), lib_.methodName)));
            // With an exception pending, `continue` leads to the loop condition, which ends the
            // scan. The same holds for the checks below.
            if (env->ExceptionCheck() || JavaText(env, name.get()) != method) continue;
            const jint modifiers = env->CallIntMethod(candidate.get(), lib_.methodModifiers);
            // A public static method has modifiers 0x0009, and masking with 0x0008 leaves a
            // nonzero value; a plain public one has 0x0001 and gives zero. A static method is
            // therefore not found through an instance call.
            if (env->ExceptionCheck() || ((modifiers & kStaticModifier) != 0) != wantStatic) continue;
            Local<jobjectArray> parameters(
                env, static_cast<jobjectArray>(env->CallObjectMethod(candidate.get(), lib_.parameterTypes)));
            if (env->ExceptionCheck() || env->GetArrayLength(parameters.get()) != static_cast<jsize>(args.size()))
                continue;
            // Affects only the error text: it tells a wrong argument type from a wrong name, kind
            // or argument count.
            sameArity = true;
            bool accepted = true;
            for (std::size_t k = 0; k < args.size() && accepted; ++k) {
                Local<jclass> parameter(
                    env, static_cast<jclass>(env->GetObjectArrayElement(parameters.get(), static_cast<jsize>(k))));
                accepted = !env->ExceptionCheck() && Accepts(env, parameter.get(), args[k]);
            }
            if (!accepted || env->ExceptionCheck()) continue;
            // For a text argument, f(Object) followed by f(String) ends with f(String), and the
            // reverse order keeps it. When neither list converts to the other, the one found first
            // stays.
            if (best && !MoreSpecific(env, parameters.get(), bestParameters.get())) continue;
            // The method and its parameter list must move together, because the next comparison
            // reads bestParameters on behalf of `best`.
            best = std::move(candidate);
            bestParameters = std::move(parameters);
        }
        if (auto thrown = TakeException(env, lib_)) {
            reason = *thrown;
            return Local<jobject>(env, nullptr);
        }
        if (!best) {
            reason = std::string("java.lang.NoSuchMethodError: ") + (wantStatic ? "no static method " : "no method ") +
                     method + " with " + std::to_string(args.size()) + " argument" + (args.size() == 1 ? "" : "s") +
                     (sameArity ? " of these types" : "");
        }
        return best;
    }

    JavaResult Invoke(JNIEnv* env, const std::string& what, jclass type, jobject target, const std::string& className,
                      const std::string& method, const std::vector<JavaValue>& args, JavaReturn returns) {
        std::string reason;
        Local<jobject> reflected = FindMethod(env, type, target == nullptr, method, args, reason);
        if (!reflected) return Fail(what, reason + " in " + className);

        // The slots start out null, so null arguments need no store in the loop below. With no
        // arguments this is an empty array.
        Local<jobjectArray> arguments(env, env->NewObjectArray(static_cast<jsize>(args.size()), lib_.object, nullptr));
        if (auto thrown = TakeException(env, lib_)) return Fail(what, *thrown);
        for (std::size_t i = 0; i < args.size(); ++i) {
            const auto index = static_cast<jsize>(i);
            if (const auto* text = std::get_if<std::string>(&args[i])) {
                // The local reference is dropped at the end of the branch; the array keeps the
                // string alive.
                Local<jstring> value = NewJavaString(env, *text);
                if (auto thrown = TakeException(env, lib_)) return Fail(what, *thrown);
                env->SetObjectArrayElement(arguments.get(), index, value.get());
            } else if (const auto* object = std::get_if<JavaObjectRef>(&args[i]); object && *object) {
                // The unchecked cast holds because FindMethod accepted these same arguments, and
                // Accepts() rejects a non-null object that is not a JniObject.
                env->SetObjectArrayElement(arguments.get(), index, static_cast<const JniObject*>(object->get())->ref());
            }
            if (auto thrown = TakeException(env, lib_)) return Fail(what, *thrown);
        }

        // Method.invoke returns primitives boxed, so an int result reaches the caller as a held
        // Integer.
        Local<jobject> result(env, env->CallObjectMethod(reflected.get(), lib_.invoke, target, arguments.get()));
        if (auto thrown = TakeException(env, lib_)) return Fail(what, *thrown);
        // Drops whatever the method returned, even a non-null value, when the caller asked for
        // none.
        if (returns == JavaReturn::Void) return {};
        return Value(env, result.get());
    }

    const Library& lib_;
};

// Attaches the calling thread if needed and loads the table; an `error` pointer may be null here
// and in the factory.
std::unique_ptr<JavaBridge> BridgeOnThisThread(std::string* error) {
    JNIEnv* env = Env();
    if (!env) {
        if (error) *error = "this thread cannot be attached to the JVM";
        return nullptr;
    }
    const Library* lib = SharedLibrary(env, error);
    if (!lib) return nullptr;
    return std::make_unique<JniJavaBridge>(*lib);
}

}  // namespace

std::unique_ptr<JavaBridge> MakeJniJavaBridgeInRunningJvm(void* runningJvm, std::string* error) {
    ProcessJvm& jvm = Jvm();
    // Repeated calls with the same JVM pass and give a new bridge. The table holds references that
    // belong to one JVM, so a different one is refused.
    if (jvm.vm && jvm.vm != runningJvm) {
        if (error) *error = "this process already runs another JVM";
        return nullptr;
    }
    // Must be stored before the next call, because Env() reads it to attach the thread. It stays
    // set even if building the bridge fails. A null pointer on the first call ends in the error
    // about attaching the thread.
    jvm.vm = static_cast<JavaVM*>(runningJvm);
    return BridgeOnThisThread(error);
}

}  // namespace kestro::backends::java
