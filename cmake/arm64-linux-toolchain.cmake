# Cross-builds for the phone's processor (aarch64) with Debian's cross toolchain against the arm64
# packages unpacked by scripts/bootstrap-arm64; tests and build-time tools run under qemu user
# emulation. KESTRO_ARM64_SYSROOT overrides where the sysroot lies.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

if(NOT KESTRO_ARM64_SYSROOT)
  set(KESTRO_ARM64_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/../.sysroot-arm64)
endif()
get_filename_component(KESTRO_ARM64_SYSROOT ${KESTRO_ARM64_SYSROOT} ABSOLUTE)
# try_compile projects read the toolchain file again: the sysroot goes along with them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KESTRO_ARM64_SYSROOT)
set(CMAKE_SYSROOT ${KESTRO_ARM64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH ${KESTRO_ARM64_SYSROOT})
# Programs (javac, help2man, valgrind) are the machine's own; libraries and headers the sysroot's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${KESTRO_ARM64_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR} ${KESTRO_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${KESTRO_ARM64_SYSROOT}/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# The JDK's own libjvm for arm64 (linked by the Java bridge), not the machine's.
set(JAVA_HOME_ARM64 ${KESTRO_ARM64_SYSROOT}/usr/lib/jvm/java-17-openjdk-arm64)
set(JAVA_JVM_LIBRARY ${JAVA_HOME_ARM64}/lib/server/libjvm.so CACHE FILEPATH "")
set(JAVA_INCLUDE_PATH ${JAVA_HOME_ARM64}/include CACHE PATH "")
set(JAVA_INCLUDE_PATH2 ${JAVA_HOME_ARM64}/include/linux CACHE PATH "")
set(JAVA_AWT_INCLUDE_PATH ${JAVA_HOME_ARM64}/include CACHE PATH "")

# Every test and build-time run of a built program goes through qemu, with the sysroot as the
# root that absolute library paths are looked up in first.
find_program(KESTRO_QEMU_AARCH64 qemu-aarch64-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KESTRO_QEMU_AARCH64};-L;${KESTRO_ARM64_SYSROOT})
