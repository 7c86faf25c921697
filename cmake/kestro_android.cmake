# Android's native interfaces, from Debian's AOSP headers (android-platform-frameworks-native-headers,
# android-liblog-dev). The log backend links Debian's liblog, built for this machine too, so it runs
# here. The others need libandroid, libEGL and libGLESv3 from an NDK, which this machine has not:
# they are compiled (an object library in the default build), never linked here.
find_path(KESTRO_ANDROID_INCLUDE_DIR android/asset_manager.h PATH_SUFFIXES android REQUIRED)
find_library(KESTRO_ANDROID_LOG_LIBRARY log PATH_SUFFIXES android REQUIRED)
set(_android ${CMAKE_SOURCE_DIR}/src/backends/android)
# The oldest Android the backends call into (the choreographer's native interface came in 24).
set(KESTRO_ANDROID_MIN_API 24)

add_library(kestro_backend_android_log STATIC ${_android}/platform_log.cpp)
target_include_directories(kestro_backend_android_log PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_include_directories(kestro_backend_android_log SYSTEM PRIVATE ${KESTRO_ANDROID_INCLUDE_DIR})
target_link_libraries(kestro_backend_android_log PUBLIC kestro_engine ${KESTRO_ANDROID_LOG_LIBRARY})

add_library(kestro_backend_android OBJECT ${_android}/asset_packaged_files.cpp ${_android}/frame_pacer.cpp
  ${_android}/native_window_surface.cpp)
target_link_libraries(kestro_backend_android PRIVATE kestro_platform)
target_include_directories(kestro_backend_android SYSTEM PRIVATE ${KESTRO_ANDROID_INCLUDE_DIR} ${JNI_INCLUDE_DIRS})
if(NOT ANDROID)
  # Bionic's <sys/cdefs.h> gives the API-level markers; glibc's has none. EGL takes the native
  # window as a pointer, as on Android, rather than as an X11 window.
  # (Function-like macros cannot be compile definitions.)
  target_compile_options(kestro_backend_android PRIVATE "-D__INTRODUCED_IN(level)=" "-D__DEPRECATED_IN(level)=")
  target_compile_definitions(kestro_backend_android PRIVATE __ANDROID_API__=${KESTRO_ANDROID_MIN_API} EGL_NO_X11)
endif()
if(NOT EXISTS ${KESTRO_ANDROID_INCLUDE_DIR}/android/native_window.h)
  target_include_directories(kestro_backend_android SYSTEM PRIVATE ${_android}/headers)
endif()
