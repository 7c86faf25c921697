# The installed package as an outside project sees it, one step per ctest test:
#   -DSTEP=install    installs the build BUILD into a fresh prefix under WORK
#   -DSTEP=cmake      configures, builds and runs this folder's project against that prefix
#   -DSTEP=pkgconfig  builds and runs library_version.cpp with pkg-config's flags for kestro
#   -DSTEP=links      builds links/, a program per exported library linking it alone
#   -DSTEP=symbols    reads the symbols each installed static library leaves visible: of the
#                     module's own, only those of the classes the public headers mark KESTRO_EXPORT
#   -DSTEP=headers    compiles each public header alone against the public folder only, and
#                     counts the lines it preprocesses to (at most MAX_LINES)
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
elseif(STEP STREQUAL "symbols")
  file(GLOB _public ${_prefix}/include/kestro/*.h)
  set(_exported "")
  foreach(_header IN LISTS _public)
    file(STRINGS ${_header} _lines REGEX "class KESTRO_EXPORT [A-Za-z_]+")
    foreach(_line IN LISTS _lines)
      string(REGEX REPLACE ".*class KESTRO_EXPORT ([A-Za-z_]+).*" "\\1" _class "${_line}")
      list(APPEND _exported ${_class})
    endforeach()
  endforeach()
  list(JOIN _exported "|" _exported)
  message(STATUS "exported classes: ${_exported}")
  find_program(_readelf readelf REQUIRED)
  find_program(_cxxfilt c++filt REQUIRED)
  file(GLOB _archives ${_prefix}/${LIBDIR}/libkestro_*.a)
  set(_leaks "")
  foreach(_archive IN LISTS _archives)
    # Defined, global or weak, default visibility: what a shared library made of it would export.
    execute_process(COMMAND ${_readelf} -sW ${_archive}
      COMMAND awk "($5==\"GLOBAL\"||$5==\"WEAK\") && $6==\"DEFAULT\" && $7!=\"UND\" {print $8}"
      COMMAND ${_cxxfilt} OUTPUT_VARIABLE _symbols COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" _symbols "${_symbols}")
    foreach(_symbol IN LISTS _symbols)
      # The standard library's templates over the module's types are the standard library's.
      string(REGEX REPLACE "^(vtable|typeinfo|typeinfo name|VTT|guard variable) for " "" _owner "${_symbol}")
      if(_owner MATCHES "^kestro::" AND NOT _owner MATCHES "^kestro::(${_exported})(::|$)")
        get_filename_component(_name ${_archive} NAME)
        list(APPEND _leaks "${_name}: ${_symbol}")
      endif()
    endforeach()
  endforeach()
  if(_leaks)
    list(JOIN _leaks "\n" _message)
    message(FATAL_ERROR "visible beyond the public headers:\n${_message}")
  endif()
elseif(STEP STREQUAL "headers")
  set(_include ${_prefix}/include)
  file(GLOB _headers RELATIVE ${_include} ${_include}/kestro/*.h)
  if(NOT _headers)
    message(FATAL_ERROR "no public header in ${_include}/kestro")
  endif()
  set(_failed "")
  foreach(_header IN LISTS _headers)
    set(_source ${WORK}/headers/${_header}.cpp)
    file(WRITE ${_source} "#include <${_header}>\n")
    execute_process(COMMAND ${CXX} -std=c++20 ${_flags} -fsyntax-only -Wall -Wextra -Werror -I${_include} ${_source}
      RESULT_VARIABLE _compiled ERROR_VARIABLE _errors)
    execute_process(COMMAND ${CXX} -std=c++20 -E -P -I${_include} ${_source} OUTPUT_VARIABLE _preprocessed)
    execute_process(COMMAND ${CXX} -std=c++20 -MM -I${_include} ${_source} OUTPUT_VARIABLE _included)
    string(REGEX MATCHALL "\n" _newlines "${_preprocessed}")
    list(LENGTH _newlines _lines)
    message(STATUS "${_header}: ${_lines} lines")
    if(NOT _compiled EQUAL 0)
      list(APPEND _failed "${_header} does not compile alone:\n${_errors}")
    elseif(_included MATCHES "${_include}/kestro/[^ /]+/")
      list(APPEND _failed "${_header} includes an internal header: ${_included}")
    elseif(_lines GREATER MAX_LINES)
      list(APPEND _failed "${_header} preprocesses to ${_lines} lines, more than ${MAX_LINES}")
    endif()
  endforeach()
  if(_failed)
    list(JOIN _failed "\n" _message)
    message(FATAL_ERROR "${_message}")
  endif()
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
