# The install: the libraries as kestro:: targets with a config file and its version, the public
# headers in include/kestro/ (which include nothing else), the headers of src/ under
# include/kestro/<room>/ as the component "internal" (for a new platform or backend), a
# pkg-config file for libkestro and the Java front door's jar.
include(CMakePackageConfigHelpers)

set(KESTRO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/kestro)
set(KESTRO_JAVA_DIR ${CMAKE_INSTALL_DATADIR}/java)

get_property(_libraries GLOBAL PROPERTY KESTRO_LIBRARIES)
install(TARGETS ${_libraries} kestro_desktop_platform kestro_backends kestro kestro_desktop EXPORT kestroTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT kestroTargets NAMESPACE kestro:: DESTINATION ${KESTRO_CMAKE_DIR})

file(GLOB KESTRO_PUBLIC_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/include/kestro/*.h)
install(FILES ${KESTRO_PUBLIC_HEADERS} ${CMAKE_BINARY_DIR}/include/kestro/version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kestro)
# libkestro's own bridge (src/embedding) is compiled into it and the Android backends (src/backends/android)
# need Android's headers: neither is included from outside.
file(GLOB_RECURSE _internal_headers RELATIVE ${CMAKE_SOURCE_DIR}/src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.h)
list(FILTER _internal_headers EXCLUDE REGEX "^(embedding|backends/android)/")
foreach(_header IN LISTS _internal_headers)
  get_filename_component(_folder ${_header} DIRECTORY)
  install(FILES ${CMAKE_SOURCE_DIR}/src/${_header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kestro/${_folder}
    COMPONENT internal)
endforeach()

set(KESTRO_JAVA_HOME $ENV{JAVA_HOME})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/kestroConfig.cmake.in
  ${CMAKE_BINARY_DIR}/kestroConfig.cmake
  INSTALL_DESTINATION ${KESTRO_CMAKE_DIR}
  PATH_VARS KESTRO_JAVA_DIR)
# Within 0.x a minor version may break the interface.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/kestroConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/kestroConfig.cmake ${CMAKE_BINARY_DIR}/kestroConfigVersion.cmake
  DESTINATION ${KESTRO_CMAKE_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/cmake/kestro_dependencies.cmake DESTINATION ${KESTRO_CMAKE_DIR}
  RENAME kestroDependencies.cmake)

# The pkg-config file finds its prefix from where it lies, so the installed tree can move.
file(RELATIVE_PATH KESTRO_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" KESTRO_PC_TO_PREFIX ${KESTRO_PC_TO_PREFIX})
configure_file(${CMAKE_SOURCE_DIR}/cmake/kestro.pc.in ${CMAKE_BINARY_DIR}/kestro.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/kestro.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(FILES ${KESTRO_PLAYER_JAR} ${KESTRO_SIMULATION_JAR} DESTINATION ${KESTRO_JAVA_DIR})
