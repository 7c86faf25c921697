# The installed package as an outside project sees it, one step per ctest test:
#   -DSTEP=install    installs the build BUILD into a fresh prefix under WORK
#   -DSTEP=cmake      configures, builds and runs this folder's project against that prefix
#   -DSTEP=pkgconfig  builds and runs library_version.cpp with pkg-config's flags for kestro
#   -DSTEP=links      builds links/, a program per exported library linking it alone
# CXX, LAUNCHER and FLAGS (extra compile and link flags, the sanitizers') are the build's own.
set(_prefix ${WORK}/prefix)
separate_arguments(_flags UNIX_COMMAND "${FLAGS}")

if(STEP STREQUAL "install")
  file(REMOVE_RECURSE ${WORK})
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${_prefix}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
elseif(STEP STREQUAL "cmake")
  set(_build ${WORK}/outside)
  file(REMOVE_RECURSE ${_build} ${WORK}/data)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${_build}
      -DCMAKE_PREFIX_PATH=${_prefix} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER}
      "-DCMAKE_CXX_FLAGS=${FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}"
    COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${_build} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${_build}/start_module ${WORK}/data COMMAND_ERROR_IS_FATAL ANY)
elseif(STEP STREQUAL "links")
  set(_build ${WORK}/links)
  file(REMOVE_RECURSE ${_build})
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/links -B ${_build}
      -DCMAKE_PREFIX_PATH=${_prefix} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER}
      "-DCMAKE_CXX_FLAGS=${FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}"
    COMMAND_ERROR_IS_FATAL ANY)
  # -k: every program that does not link is named, not only the first.
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${_build} -j4 -- -k COMMAND_ERROR_IS_FATAL ANY)
elseif(STEP STREQUAL "pkgconfig")
  find_program(_pkg_config pkg-config REQUIRED)
  set(ENV{PKG_CONFIG_PATH} ${_prefix}/${LIBDIR}/pkgconfig)
  execute_process(COMMAND ${_pkg_config} --cflags --libs kestro
    OUTPUT_VARIABLE _pc_flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${_pkg_config} --variable=libdir kestro
    OUTPUT_VARIABLE _libdir OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  message(STATUS "pkg-config --cflags --libs kestro: ${_pc_flags}")
  separate_arguments(_pc_flags UNIX_COMMAND "${_pc_flags}")
  execute_process(COMMAND ${CXX} -std=c++20 ${_flags} ${CMAKE_CURRENT_LIST_DIR}/library_version.cpp
      -o ${WORK}/library_version ${_pc_flags} -Wl,-rpath,${_libdir}
    COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${WORK}/library_version COMMAND_ERROR_IS_FATAL ANY)
else()
  message(FATAL_ERROR "unknown STEP '${STEP}'")
endif()
